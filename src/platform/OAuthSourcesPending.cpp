/*
 * Answers for two kinds of token source, online accounts and sign-in, with one class that holds
 * nothing but its kind and never yields a token.
 */
#include "AccessTokenSource.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

/// A source this build does not have yet: always unavailable, and a fetch says why.
class UnavailableTokenSource : public AccessTokenSource
{
public:
    explicit UnavailableTokenSource(Kind kind)
        : m_kind(kind)
    {
    }
    Kind kind() const override { return m_kind; }
    Availability availability() const override
    {
        return {false, QCoreApplication::translate("AccessTokenSource", "This token source is not available.")};
    }
    void fetch(std::chrono::milliseconds, std::function<void(const Answer&)> done) override
    {
        // The zero timer runs done from the event loop, after fetch() has returned. The lambda
        // copies done and the explanation and not this, so the source may be destroyed before it
        // fires.
        QTimer::singleShot(0, [done, why = availability().explanation] { done({{}, why, {}}); });
    }
    void forget() override {}

private:
    Kind m_kind;
};

} // namespace

std::shared_ptr<AccessTokenSource> onlineAccountsTokenSource(const Preferences&)
{
    return std::make_shared<UnavailableTokenSource>(AccessTokenSource::Kind::OnlineAccounts);
}

std::shared_ptr<AccessTokenSource> signInTokenSource(const Preferences&)
{
    return std::make_shared<UnavailableTokenSource>(AccessTokenSource::Kind::SignIn);
}

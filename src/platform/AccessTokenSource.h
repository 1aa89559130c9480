#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Preferences;

/// Where an account's OAuth2 access tokens come from: the desktop's online accounts, a command the
/// user names, or Vemko's own sign-in. Access tokens live in memory only; whatever lasts longer (a
/// refresh token) lives in the credential store, never in the preferences, the log or a journal.
class AccessTokenSource
{
public:
    enum class Kind
    {
        None,
        OnlineAccounts, ///< GNOME Online Accounts over D-Bus
        Command,        ///< a program whose first line of output is the token
        SignIn,         ///< the authorization-code flow with PKCE and a loopback redirect
    };

    /// A token, or the reason there is none (one line, in the user's words).
    struct Answer
    {
        QString accessToken;
        QString error;
        QDateTime expires; ///< invalid when the source does not say
        explicit operator bool() const { return !accessToken.isEmpty(); }
    };

    /// Whether the source can work on this desktop at all, for the set-up panel and Preferences:
    /// a source that cannot (no online-accounts service running) is shown as unavailable, not as a
    /// failure at Send.
    struct Availability
    {
        bool available = true;
        QString explanation; ///< what the user can do when it is not
    };

    virtual ~AccessTokenSource() = default;
    virtual Kind kind() const = 0;
    virtual Availability availability() const = 0;
    /// Gets a token for the account without blocking: `done` is called once, from the event loop,
    /// never from inside this call. A token the source still holds and that has not expired is
    /// given again without asking anyone.
    virtual void fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done) = 0;
    /// The server refused the token last given: the next fetch gets a fresh one.
    virtual void forget() = 0;
};

/// The desktop's online-accounts source and the built-in sign-in, for the factory.
std::shared_ptr<AccessTokenSource> onlineAccountsTokenSource(const Preferences& preferences, const QString& account);
std::shared_ptr<AccessTokenSource> signInTokenSource(const Preferences& preferences, const QString& account);

/// The source the preferences choose for their account (`oauthTokenSource`), or null for "none".
/// A run passes the kind and the account its mailing names, so that a source or a sender changed in
/// Preferences since Send (or since a resumed run began) does not sign it in another way or as
/// someone else; the source's own settings (the command, the client id) are read from the
/// preferences as the password is.
std::shared_ptr<AccessTokenSource> accessTokenSourceFor(const Preferences& preferences,
                                                        const std::optional<QString>& kind = std::nullopt,
                                                        const std::optional<QString>& account = std::nullopt);

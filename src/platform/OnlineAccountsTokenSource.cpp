/*
 * Gets an OAuth2 access token for one mail address from GNOME Online Accounts over D-Bus and keeps
 * it until it expires. A fetch() that finds no usable token joins m_waiting; findAccount() then
 * matches the address to an account's object path, and askForToken() calls that object. Both steps
 * end in m_waiting.answer(), with either a token or a text explaining the failure. The replies
 * arrive through watchers parented to the source, so its destruction drops them.
 */
#include "OnlineAccountsTokenSource.h"

#include "EmailAddress.h"
#include "Preferences.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.gnome.OnlineAccounts");
const QString managerPath = QStringLiteral("/org/gnome/OnlineAccounts");
const QString accountInterface = QStringLiteral("org.gnome.OnlineAccounts.Account");
const QString mailInterface = QStringLiteral("org.gnome.OnlineAccounts.Mail");
const QString oauth2Interface = QStringLiteral("org.gnome.OnlineAccounts.OAuth2Based");

/// Two addresses name the same mailbox when their envelope forms match, case aside.
bool sameAddress(const QString& a, const QString& b)
{
    // An address that asciiDomainForm() cannot convert is compared as it stands, so it can still
    // match an identical spelling.
    const auto ascii = [](const QString& address) { return asciiDomainForm(address.trimmed()).value_or(address); };
    return ascii(a).compare(ascii(b), Qt::CaseInsensitive) == 0;
}

int timeoutOf(std::chrono::milliseconds deadline)
{
    // QtDBus reads a timeout of -1 as its own default, so a deadline of zero or less becomes 1 ms
    // instead. A deadline too long for an int is capped, not wrapped.
    return int(std::clamp<qint64>(deadline.count(), 1, std::numeric_limits<int>::max()));
}

QString howToAddAccount(const QString& account)
{
    return OnlineAccountsTokenSource::tr("The desktop has no online account for %1. Add it in Settings ▸ Online "
                                         "Accounts, then try again.")
        .arg(account);
}

} // namespace

OnlineAccountsTokenSource::OnlineAccountsTokenSource(QString account, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_account(std::move(account))
    , m_bus(std::move(bus))
{
}

AccessTokenSource::Availability OnlineAccountsTokenSource::availability() const
{
    const QDBusConnectionInterface* bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    // A service that is not running but can be activated counts as available, because the first
    // method call on it makes the bus start it. The empty result must therefore mean available,
    // which findAccount() relies on.
    if (bus && (bus->isServiceRegistered(service) || bus->activatableServiceNames().value().contains(service)))
        return {};
    return {false, tr("The desktop's online accounts (GNOME Online Accounts) are not running here; choose another "
                      "way to sign in.")};
}

void OnlineAccountsTokenSource::forget()
{
    m_accessToken.clear();
    m_expires = QDateTime();
}

void OnlineAccountsTokenSource::findAccount(std::chrono::milliseconds deadline,
                                            std::function<void(const QString& path, const QString& problem)> done)
{
    if (const Availability a = availability(); !a.available) {
        // Reported through the event loop, so that done never runs before findAccount() returns,
        // just as with a real reply.
        QTimer::singleShot(0, this, [done = std::move(done), why = a.explanation] { done({}, why); });
        return;
    }
    // GetManagedObjects returns each object with its interfaces and their properties, so one call
    // is enough to compare the accounts' addresses.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, managerPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                       QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, timeoutOf(deadline)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    done({}, tr("The desktop's online accounts did not answer: %1").arg(w->error().message()));
                    return;
                }
                const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
                QString found;
                bool disabled = false;
                objects.beginMap();
                while (!objects.atEnd()) {
                    QDBusObjectPath path;
                    QMap<QString, QVariantMap> interfaces;
                    objects.beginMapEntry();
                    objects >> path >> interfaces;
                    objects.endMapEntry();
                    // Each entry is read to its end before it is judged, so continue leaves the
                    // iterator at the next one. Entries after a match are still read but ignored.
                    // An object without the Mail interface yields an empty address here.
                    if (!found.isEmpty() || !interfaces.contains(oauth2Interface) ||
                        !sameAddress(interfaces.value(mailInterface).value(QStringLiteral("EmailAddress")).toString(),
                                     m_account))
                        continue;
                    // A matching account with mail turned off does not stop the search: if the
                    // first match is disabled and the second is not, the second is used. The flag
                    // only selects the message when no enabled match turns up.
                    if (interfaces.value(accountInterface).value(QStringLiteral("MailDisabled")).toBool())
                        disabled = true;
                    else
                        found = path.path();
                }
                objects.endMap();
                if (!found.isEmpty())
                    done(found, {});
                else if (disabled)
                    done({}, tr("The desktop's online account for %1 has mail turned off. Turn it on in Settings ▸ "
                                "Online Accounts, then try again.")
                                 .arg(m_account));
                else
                    done({}, howToAddAccount(m_account));
            });
}

void OnlineAccountsTokenSource::fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done)
{
    // An invalid m_expires means that no lifetime is known, and such a token is reused until
    // forget() clears it.
    if (!m_accessToken.isEmpty() && (!m_expires.isValid() || QDateTime::currentDateTimeUtc() < m_expires)) {
        QTimer::singleShot(0, this,
                           [done = std::move(done), answer = Answer{m_accessToken, {}, m_expires}] { done(answer); });
        return;
    }
    // Requests share one lookup: when add() returns false, this call starts nothing and leaves its
    // done with the queue. Every path below must therefore end in m_waiting.answer(), or the
    // waiting callers would get no reply.
    if (!m_waiting.add(std::move(done)))
        return;
    findAccount(deadline, [this, deadline](const QString& path, const QString& problem) {
        if (path.isEmpty())
            m_waiting.answer({{}, problem, {}});
        else
            askForToken(path, deadline);
    });
}

void OnlineAccountsTokenSource::askForToken(const QString& path, std::chrono::milliseconds deadline)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, oauth2Interface, QStringLiteral("GetAccessToken"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, timeoutOf(deadline)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QString, int> reply = *w;
        // An empty token counts as a failure even when the call itself succeeded. The cached token
        // and its expiry are left untouched.
        if (reply.isError() || reply.argumentAt<0>().isEmpty()) {
            m_waiting.answer({{},
                              tr("The desktop's online account for %1 gave no access token: %2")
                                  .arg(m_account, reply.error().message().simplified()),
                              {}});
            return;
        }
        m_accessToken = reply.argumentAt<0>();
        const int expiresIn = reply.argumentAt<1>();
        // A lifetime of 3600 gives an expiry one hour from now, in UTC as fetch() compares it;
        // zero or less gives an invalid date, meaning unknown. Token and expiry are stored before
        // the callers are answered, so a callback that fetches again finds them cached.
        m_expires = expiresIn > 0 ? QDateTime::currentDateTimeUtc().addSecs(expiresIn) : QDateTime();
        m_waiting.answer({m_accessToken, {}, m_expires});
    });
}

std::shared_ptr<AccessTokenSource> onlineAccountsTokenSource(const Preferences&, const QString& account)
{
    return std::make_shared<OnlineAccountsTokenSource>(account);
}

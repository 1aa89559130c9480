/*
 * Builds the settings for an account's incoming mailbox from the preferences, stores them as JSON
 * and turns them into an IMAP account ready for login. The settings hold no password or token;
 * readMailboxAccount() fetches one of the two and joins it to them through account(). The
 * resulting account can be passed to testMailboxLogin(), which lists the folders and reports the
 * outcome as one text. Both functions deliver their outcome through a callback.
 */
#include "MailingMailbox.h"

#include "AccessTokenSource.h"
#include "Preferences.h"
#include "SingleLine.h"

#include <QCoreApplication>
#include <QPointer>

MailingMailbox MailingMailbox::fromPreferences(const Preferences& preferences)
{
    MailingMailbox mailbox;
    // An unset server becomes an empty string instead of an error, so a mailbox is returned even
    // when none is configured.
    mailbox.server = preferences.value(Setting::imapServerAddress).value_or(QString()).trimmed();
    mailbox.port = preferences.value(Setting::imapServerPort);
    mailbox.useSSL = preferences.value(Setting::imapUseSSL);
    mailbox.username = preferences.value(Setting::imapLoginUsername).value_or(QString());
    // The same account as the SMTP side unless said otherwise, and its address when SMTP has no login.
    if (mailbox.username.isEmpty())
        mailbox.username = preferences.textValue(PreferenceKeys::loginUsername);
    if (mailbox.username.isEmpty())
        mailbox.username = preferences.textValue(PreferenceKeys::senderEmail);
    mailbox.keepSentCopy = preferences.value(Setting::keepSentCopy);
    mailbox.checkBouncesAfterRun = preferences.value(Setting::checkBouncesAfterRun);
    return mailbox;
}

ImapAccount MailingMailbox::account(const QString& password, const std::optional<QString>& trustedCertificatesFile,
                                    const QString& bearerToken) const
{
    ImapAccount account;
    account.server = server;
    account.port = port;
    account.useSSL = useSSL;
    account.username = username;
    account.password = password;
    account.bearerToken = bearerToken;
    account.trustedCertificatesFile = trustedCertificatesFile;
    return account;
}

// The keys must stay the same as those fromJson() reads, since a renamed one would silently fall
// back to its default there.
QJsonObject MailingMailbox::toJson() const
{
    return {{QStringLiteral("server"), server},
            {QStringLiteral("port"), port},
            {QStringLiteral("useSSL"), useSSL},
            {QStringLiteral("username"), username},
            {QStringLiteral("keepSentCopy"), keepSentCopy},
            {QStringLiteral("checkBouncesAfterRun"), checkBouncesAfterRun}};
}

MailingMailbox MailingMailbox::fromJson(const QJsonObject& o)
{
    MailingMailbox mailbox;
    mailbox.server = o.value(QStringLiteral("server")).toString();
    // A record without a port or SSL entry reads as port 993 with SSL on, while the two missing
    // flags read as off. A stored port of 0 is kept as 0.
    mailbox.port = o.value(QStringLiteral("port")).toInt(993);
    mailbox.useSSL = o.value(QStringLiteral("useSSL")).toBool(true);
    mailbox.username = o.value(QStringLiteral("username")).toString();
    mailbox.keepSentCopy = o.value(QStringLiteral("keepSentCopy")).toBool();
    mailbox.checkBouncesAfterRun = o.value(QStringLiteral("checkBouncesAfterRun")).toBool();
    return mailbox;
}

// On success done gets an account and an empty error, on failure no account and the reason. The
// context must be a live object: once it is gone, done is not called at all, so a caller must not
// depend on it for cleanup.
void readMailboxAccount(const MailingMailbox& mailbox, const Preferences& preferences, QObject* context,
                        std::function<void(const std::optional<ImapAccount>& account, const QString& error)> done)
{
    const QPointer<QObject> alive(context);
    // Copied now, like the mailbox in the captures below, so the answers do not need the
    // preferences reference, which may no longer be valid when they arrive.
    const std::optional<QString> trusted = preferences.trustedCertificatesFile();
    constexpr std::chrono::seconds deadline(60);
    // Any token source other than the default one means signing in with a token; the stored
    // password is then not read.
    if (preferences.tokenSource() != defaultTokenSource()) {
        const std::shared_ptr<AccessTokenSource> source = accessTokenSourceFor(preferences);
        if (!source) {
            // Queued so that done does not run inside this call, and dropped by Qt if the context
            // is destroyed first.
            QMetaObject::invokeMethod(
                context,
                [done] {
                    done(std::nullopt,
                         QCoreApplication::translate("MailingMailbox", "The account's sign-in is not available."));
                },
                Qt::QueuedConnection);
            return;
        }
        // The source answers once; holding it in its own answer keeps it until then.
        source->fetch(deadline, [source, alive, mailbox, trusted, done](const AccessTokenSource::Answer& answer) {
            if (!alive)
                return;
            if (!answer) {
                done(std::nullopt, QCoreApplication::translate("MailingMailbox", "No access token for %1: %2")
                                       .arg(singleLine(mailbox.username), answer.error));
                return;
            }
            // The password stays empty and only the token is filled in; the password path below
            // does the reverse.
            done(mailbox.account({}, trusted, answer.accessToken), {});
        });
        return;
    }
    preferences.readPassword(
        deadline, [alive, mailbox, trusted, done](const std::optional<QString>& password, const QString& error) {
            if (!alive)
                return;
            // Tests whether there is a password, not whether it has any text: an empty but present
            // one still goes on to make an account.
            if (!password) {
                done(std::nullopt, error);
                return;
            }
            done(mailbox.account(*password, trusted), {});
        });
}

// The text passed to done is either the error or a summary such as "Logged in; 3 folders; copies
// go to Sent."; the caller gets no separate sign of success.
void testMailboxLogin(ImapAccount account, QObject* context, std::function<void(const QString& text)> done)
{
    auto* session = new ImapSession(std::move(account), context);
    session->listFolders([session, done = std::move(done)](const QList<ImapFolder>& folders, const QString& error) {
        // The session is still inside its own answer: it goes once control is back in the loop.
        session->deleteLater();
        if (!error.isEmpty()) {
            done(singleLine(error));
            return;
        }
        // A missing Sent folder is not a failed login: the summary still begins with "Logged in"
        // and says that none was found.
        const std::optional<ImapFolder> sent = sentFolder(folders);
        const QString count =
            folders.size() == 1
                ? QCoreApplication::translate("MailingMailbox", "Logged in; 1 folder;")
                : QCoreApplication::translate("MailingMailbox", "Logged in; %1 folders;").arg(folders.size());
        done(count + QLatin1Char(' ') +
             (sent
                  ? QCoreApplication::translate("MailingMailbox", "copies go to %1.").arg(singleLine(sent->displayName))
                  : QCoreApplication::translate("MailingMailbox", "no Sent folder was found.")));
    });
}

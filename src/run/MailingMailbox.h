#pragma once

#include "ImapSession.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class Preferences;

/// The account's incoming side as a mailing took it at Send: where the Sent copies go and where
/// bounces are read. No server means the account has no incoming side, and nothing is read or
/// stored there.
struct MailingMailbox
{
    QString server;
    int port = 993;
    bool useSSL = true;
    QString username;
    bool keepSentCopy = false;
    bool checkBouncesAfterRun = false;

    bool configured() const { return !server.isEmpty(); }
    bool keepsCopies() const { return configured() && keepSentCopy; }

    static MailingMailbox fromPreferences(const Preferences& preferences);
    /// How to log in, with the account's password, or with an OAuth2 access token when the account
    /// signs in with one; the extra authorities are the SMTP side's.
    ImapAccount account(const QString& password, const std::optional<QString>& trustedCertificatesFile,
                        const QString& bearerToken = {}) const;

    QJsonObject toJson() const;
    static MailingMailbox fromJson(const QJsonObject& record);

    bool operator==(const MailingMailbox&) const = default;
};

/// The account ready to log in, with the login the preferences choose: an access token from their
/// token source when the account signs in with one, else the password from the store. `done` gets
/// the account or the reason there is none, from the event loop, never when `context` has gone.
void readMailboxAccount(const MailingMailbox& mailbox, const Preferences& preferences, QObject* context,
                        std::function<void(const std::optional<ImapAccount>& account, const QString& error)> done);

/// Logs in to the account and lists its folders, for a "Test" button: `done` gets one line saying
/// how many folders there are and where the copies would go, or why the login failed. It is called
/// from the event loop, never when `context` has gone.
void testMailboxLogin(ImapAccount account, QObject* context, std::function<void(const QString& text)> done);

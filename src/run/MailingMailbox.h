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
    /// How to log in, with the account's password; the extra authorities are the SMTP side's.
    ImapAccount account(const QString& password, const std::optional<QString>& trustedCertificatesFile) const;

    QJsonObject toJson() const;
    static MailingMailbox fromJson(const QJsonObject& record);

    bool operator==(const MailingMailbox&) const = default;
};

/// Logs in to the account and lists its folders, for a "Test" button: `done` gets one line saying
/// how many folders there are and where the copies would go, or why the login failed. It is called
/// from the event loop, never when `context` has gone.
void testMailboxLogin(ImapAccount account, QObject* context, std::function<void(const QString& text)> done);

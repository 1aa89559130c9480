#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// One recipient a delivery report says was not reached (yet).
struct BouncedRecipient
{
    enum class Kind
    {
        Failed,  ///< a permanent failure (5.x.x): a hard bounce
        Delayed, ///< a temporary one (4.x.x): the server is still trying
    };
    QString address; ///< the final recipient as the report names it
    Kind kind = Kind::Failed;
    QString status;     ///< the enhanced status code ("5.1.1") or, failing that, the reply code ("550")
    QString diagnostic; ///< the remote server's words, one line
};

/// What a message in the mailbox says about mail that did not arrive: a delivery status
/// notification (RFC 3464 multipart/report), or one of the plain-text shapes mail servers send
/// instead. A message that is neither is no bounce.
struct BounceReport
{
    bool isBounce = false;
    bool standard = false;          ///< read from a message/delivery-status part
    QStringList originalMessageIds; ///< the bounced message's Message-ID, without angle brackets
    QList<BouncedRecipient> recipients;
    QString subject; ///< the message's own, decoded, bounce or not
};

BounceReport readBounce(const QByteArray& message);

/// The person and outcome a report is about, once matched to what was sent.
struct BounceMatch
{
    QString address;
    QString messageId;
    BouncedRecipient recipient;
};

/// Matches a report to one of the messages sent (Message-ID → the person's address): by the
/// original Message-ID, and where the report names recipients, by the person's address among them
/// too (domain compared case-blind). A report for a message not in `sent` matches nothing.
std::optional<BounceMatch> matchBounce(const BounceReport& report, const QHash<QString, QString>& sent);

#include "MailboxCheck.h"

namespace {

/// The server's search narrows the inbox to what may be a report, so that a busy inbox is not
/// read whole: every shape readBounce knows comes from a mail system's address or says what it is,
/// and a request made through the List-Unsubscribe link says so in its subject.
const QByteArray reportKeys = "OR OR OR OR FROM \"mailer-daemon\" FROM \"postmaster\" "
                              "HEADER \"Content-Type\" \"report\" HEADER \"Auto-Submitted\" \"auto-replied\" "
                              "SUBJECT \"unsubscribe\"";

} // namespace

MailboxCheck::MailboxCheck(ImapAccount account, QObject* parent)
    : QObject(parent)
    , m_session(std::move(account))
{
}

void MailboxCheck::checkBounces(QDate since, const QHash<QString, QString>& sent, Done done)
{
    m_session.searchSince(
        "INBOX", since,
        [this, sent, done](const QList<quint32>& uids, const QString& error) {
            auto findings = std::make_shared<MailboxFindings>();
            if (!error.isEmpty()) {
                findings->error = error;
                done(*findings);
                return;
            }
            readNext(findings, std::make_shared<QList<quint32>>(uids), sent, done);
        },
        reportKeys);
}

void MailboxCheck::readNext(std::shared_ptr<MailboxFindings> findings, std::shared_ptr<QList<quint32>> left,
                            QHash<QString, QString> sent, Done done)
{
    if (left->isEmpty()) {
        done(*findings);
        return;
    }
    const quint32 uid = left->takeFirst();
    m_session.fetch(
        "INBOX", uid, [this, findings, left, sent, done, uid](const QByteArray& message, const QString& error) {
            if (!error.isEmpty()) {
                findings->error = error;
                done(*findings);
                return;
            }
            ++findings->messagesRead;
            const BounceReport report = readBounce(message);
            if (!report.isBounce && report.subject.contains(QLatin1String("unsubscribe"), Qt::CaseInsensitive))
                findings->unsubscribeSubjects.append(report.subject);
            if (const std::optional<BounceMatch> match = matchBounce(report, sent)) {
                // Later reports (a failure after a delay) replace earlier ones about the same person.
                for (qsizetype i = 0; i < findings->bounces.size(); ++i) {
                    if (findings->bounces[i].address == match->address)
                        findings->bounces.removeAt(i--);
                }
                findings->bounces.append(*match);
                findings->matchedUids.append(uid);
            }
            readNext(findings, left, sent, done);
        });
}

void MailboxCheck::moveMatched(const QList<quint32>& uids, const QByteArray& folder, ImapSession::Done done)
{
    if (uids.isEmpty()) {
        done({});
        return;
    }
    m_session.move("INBOX", uids, folder, std::move(done));
}

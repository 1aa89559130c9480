#include "../mailbox/TestDovecot.h"
#include "../mailbox/TestImapServer.h"
#include "DoNotMailList.h"
#include "E2eSupport.h"
#include "LocalizedStrings.h"
#include "MailboxActions.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "RunHistoryWindow.h"
#include "SendJournal.h"
#include "SmtpClient.h"
#include "UnsubscribeToken.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <algorithm>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

/// A token the SMTP server takes and Dovecot does not, as when one side still honours a token
/// the other has already let expire.
const QString kStaleToken = QStringLiteral("ya29.stale-for-imap_0123456789");

QByteArrayList storedMessages(const QString& maildir)
{
    return TestDovecot::storedMessages(maildir);
}

SendJournal::Run newestRun()
{
    const QList<SendJournal::Run> runs = SendJournal::history(SendJournal::defaultFolder().value_or(QString()));
    return runs.isEmpty() ? SendJournal::Run() : runs.first();
}

/// A delivery status notification as a receiving server writes it (RFC 3464).
QByteArray statusReport(const QString& recipient, const QString& messageId, const QByteArray& status,
                        const QByteArray& action, const QByteArray& diagnostic)
{
    return "From: Mail Delivery System <MAILER-DAEMON@mx.example.net>\r\n"
           "To: me@example.org\r\nSubject: Undelivered Mail Returned to Sender\r\n"
           "Date: " +
           QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1() +
           "\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain\r\n\r\nYour message could not be delivered.\r\n"
           "--b1\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; mx.example.net\r\n\r\n"
           "Final-Recipient: rfc822; " +
           recipient.toUtf8() + "\r\nAction: " + action + "\r\nStatus: " + status + "\r\nDiagnostic-Code: smtp; " +
           diagnostic + "\r\n\r\n--b1\r\nContent-Type: text/rfc822-headers\r\n\r\nMessage-ID: <" + messageId.toUtf8() +
           ">\r\nTo: " + recipient.toUtf8() + "\r\n\r\n--b1--\r\n";
}

} // namespace

// The account's incoming side in whole runs: Sent copies in a real Dovecot, beside the test SMTP
// server that receives the messages, and bounces read back into History.
class TestMailbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (TestDovecot::program().isEmpty())
            QSKIP("Dovecot is not installed (scripts/install-deps installs dovecot-imapd)");
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshots in German.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
        QDir(qEnvironmentVariable("VEMKO_BINARY_DIR")).mkpath(QStringLiteral("screenshots"));
        // The OAuth2 runs sign in to SMTP and IMAP with the one token Dovecot knows.
        QVERIFY(m_server.start(
            {QStringLiteral("--bearer"), QLatin1String(TestDovecot::Token), QStringLiteral("--bearer"), kStaleToken}));
        SmtpClient::setDefaultTimeouts(shortTimeouts());
        QVERIFY(m_prefsDir.isValid());
        script(QStringLiteral("token"), QStringLiteral("echo '%1'").arg(QLatin1String(TestDovecot::Token)));
        // The first answer stale, every later one fresh: a helper whose cache ran out.
        script(QStringLiteral("stale"), QStringLiteral("if [ -e \"$0.used\" ]; then echo '%1'; else touch \"$0.used\"; "
                                                       "echo '%2'; fi")
                                            .arg(QLatin1String(TestDovecot::Token), kStaleToken));
        script(QStringLiteral("expired"),
               QStringLiteral("if [ -e \"$0.used\" ]; then echo '%1'; else touch \"$0.used\"; echo 'ya29.expired'; fi")
                   .arg(QLatin1String(TestDovecot::Token)));
    }

    void init()
    {
        // A fresh account and no earlier runs for each test.
        QDir(SendJournal::defaultFolder().value_or(QString())).removeRecursively();
        m_dovecot = std::make_unique<TestDovecot>();
    }

    void cleanup()
    {
        m_run.reset();
        m_dovecot.reset();
    }

    // Each accepted message is in the Sent folder as the SMTP server received it, byte for byte,
    // and the journal holds the Message-ID it went with.
    void copiesAreTheBytesSent()
    {
        startApp();
        const QStringList team{"one@example.org", "two@example.org", "three@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(QTest::qWaitFor([&] { return storedMessages(m_dovecot->maildir("Sent")).size() == 3; }, 30000),
                 qPrintable(m_run->statusLog() + m_dovecot->log()));
        QByteArrayList sent;
        for (const QString& address : team) {
            const QList<QByteArray> arrived = m_server.messagesTo(address);
            QCOMPARE(arrived.size(), 1);
            sent << arrived.first();
        }
        std::sort(sent.begin(), sent.end());
        QCOMPARE(storedMessages(m_dovecot->maildir("Sent")), sent);
        for (const QByteArray& message : sent)
            QVERIFY(!message.contains("\r\nBcc:"));

        QVERIFY(QTest::qWaitFor([] { return newestRun().countCopiesMissing() == 0 && newestRun().ended; }, 10000));
        const SendJournal::Run run = newestRun();
        const QHash<QString, QString> ids = run.sentMessageIds();
        QCOMPARE(ids.size(), 3);
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            const QList<QByteArray> arrived = m_server.messagesTo(it.value());
            QVERIFY2(arrived.first().contains(QByteArray('<' + it.key().toUtf8() + ">\r\n")), qPrintable(it.key()));
        }
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("could not be stored")));
    }

    // A copy that cannot be stored never changes a person's outcome: the run mails everyone, says
    // so once with the reason, and History counts the missing copies.
    void aFailedCopyIsReportedOnce_data()
    {
        QTest::addColumn<QStringList>("mailboxes");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no Sent folder") << QStringList{"Archive"} << QString::fromLatin1(TestDovecot::User)
                                        << "no Sent folder";
        QTest::newRow("wrong login") << QStringList() << "nobody@example.org"
                                     << "";
    }

    void aFailedCopyIsReportedOnce()
    {
        QFETCH(QStringList, mailboxes);
        QFETCH(QString, login);
        QFETCH(QString, reason);
        m_dovecot->setMailboxes(mailboxes);
        startApp();
        m_run->prefs().setValue(K::imapLoginUsername, login);
        const QStringList team{"one@example.org", "two@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("2 sent, 0 refused, 0 uncertain.")),
                 qPrintable(m_run->statusLog()));
        QVERIFY(QTest::qWaitFor([] { return newestRun().copiesMissing.size() == 2; }, 30000));
        const QStringList reports = m_run->statuses().filter(QStringLiteral("could not be stored in the Sent folder"));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(reason), qPrintable(reports.first()));
        QCOMPARE(newestRun().countCopiesMissing(), 2);
        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        QVERIFY(storedMessages(m_dovecot->maildir("Sent")).isEmpty());
    }

    // An incoming server whose certificate names another host gets no login: the run mails
    // everyone, says once why the copies are missing, and the server saw no authentication.
    void aWrongCertificateGetsNoLogin()
    {
        startApp(QStringLiteral("wronghost"));
        const QStringList team{"one@example.org", "two@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());
        QVERIFY(m_run->statusLog().contains(QStringLiteral("2 sent, 0 refused, 0 uncertain.")));
        QVERIFY(QTest::qWaitFor([] { return newestRun().copiesMissing.size() == 2; }, 30000));
        const QStringList reports = m_run->statuses().filter(QStringLiteral("could not be stored in the Sent folder"));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
                 qPrintable(reports.first()));
        QVERIFY(storedMessages(m_dovecot->maildir("Sent")).isEmpty());
        QVERIFY2(!m_dovecot->log().contains(QStringLiteral("Login: user=")), qPrintable(m_dovecot->log()));
        QTRY_VERIFY2_WITH_TIMEOUT(m_dovecot->log().contains(QStringLiteral("no auth attempts")),
                                  qPrintable(m_dovecot->log()), 10000);
    }

    // A run that stops and is taken up again copies only what the second part sends.
    void aResumeMakesNoSecondCopy()
    {
        startApp();
        QVERIFY(m_run->queueTeam({"one@example.org", "refuse-rcpt@example.org", "three@example.org"}));
        QVERIFY(m_run->sendAndWait());
        QVERIFY(m_run->statusLog().contains(QStringLiteral("1 sent, 1 refused")));
        QVERIFY(QTest::qWaitFor([&] { return storedMessages(m_dovecot->maildir("Sent")).size() == 1; }, 30000));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("2 sent, 1 refused")), qPrintable(m_run->statusLog()));
        QVERIFY(QTest::qWaitFor([&] { return storedMessages(m_dovecot->maildir("Sent")).size() >= 2; }, 30000));
        QTest::qWait(500);
        const QByteArrayList copies = storedMessages(m_dovecot->maildir("Sent"));
        QCOMPARE(copies.size(), 2);
        QVERIFY(copies.join().contains("one@example.org"));
        QVERIFY(copies.join().contains("three@example.org"));
    }

    // Reports delivered into the inbox for the Message-IDs the journal recorded mark those people
    // bounced or delayed in History, with the server's words; a report about a message Vemko did
    // not send changes nothing, and the inbox keeps every report.
    void bouncesShowInHistory()
    {
        startApp();
        m_run->prefs().setValue(K::keepSentCopy, false);
        QVERIFY(m_run->queueTeam({"one@example.org", "two@example.org", "three@example.org"}));
        QVERIFY(m_run->sendAndWait());
        const SendJournal::Run sent = newestRun();
        QCOMPARE(sent.sentMessageIds().size(), 3);
        QVERIFY(sent.copiesMissing.isEmpty());
        const QString one = sent.sentMessageIds().key(QStringLiteral("one@example.org"));
        const QString two = sent.sentMessageIds().key(QStringLiteral("two@example.org"));
        QVERIFY(m_dovecot->deliver(statusReport(QStringLiteral("one@example.org"), one, "5.1.1", "failed",
                                                "550 5.1.1 <one@example.org>: User unknown")));
        QVERIFY(m_dovecot->deliver(
            statusReport(QStringLiteral("two@example.org"), two, "4.4.1", "delayed", "451 4.4.1 try again later")));
        QVERIFY(m_dovecot->deliver(statusReport(QStringLiteral("three@example.org"), QStringLiteral("other@elsewhere"),
                                                "5.1.1", "failed", "550 unknown")));

        m_run->controller().showRunHistory(sent.path);
        RunHistoryWindow* history = m_run->controller().runHistoryWindow();
        QVERIFY(history->checkBouncesButton()->isVisibleTo(history));
        QSignalSpy checked(m_run->controller().mailboxActions(), &MailboxActions::checked);
        history->checkBouncesButton()->click();
        QVERIFY2(checked.wait(30000), qPrintable(m_run->statusLog()));
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("1 bounced, 1 delayed")), qPrintable(m_run->statusLog()));
        // The hard bounce goes on the do-not-mail list in one step, the delay does not.
        QMessageBox* hard = nullptr;
        QTRY_VERIFY((hard = history->findChild<QMessageBox*>(QStringLiteral("hardBouncesQuestion"))));
        screenshot(hard, "hard-bounces");
        clickButton(hard, QMessageBox::AcceptRole, QStringLiteral("do-not-mail list"));
        const DoNotMailList list = DoNotMailList::read(DoNotMailList::defaultPath());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.find(QStringLiteral("one@example.org"))->date, QDate::currentDate());
        // The offer to move the reports is a question, never a move.
        QMessageBox* offer = nullptr;
        QTRY_VERIFY((offer = history->findChild<QMessageBox*>(QStringLiteral("moveBouncesQuestion"))));
        for (QAbstractButton* button : offer->buttons())
            if (offer->buttonRole(button) == QMessageBox::RejectRole)
                button->click();
        QCOMPARE(storedMessages(m_dovecot->maildir(QString())).size(), 3);

        const SendJournal::Run run = newestRun();
        QCOMPARE(run.countBounces(SendJournal::Bounce::State::Bounced), 1);
        QCOMPARE(run.countBounces(SendJournal::Bounce::State::Delayed), 1);
        QCOMPARE(run.lastBounce(QStringLiteral("one@example.org"))->status, QStringLiteral("5.1.1"));
        QVERIFY(!run.lastBounce(QStringLiteral("three@example.org")));
        const QAbstractItemModel* people = history->recipientsModel();
        QCOMPARE(people->index(0, 2).data().toString(), QStringLiteral("bounced"));
        QVERIFY(people->index(0, 4).data().toString().contains(QStringLiteral("User unknown")));
        QCOMPARE(people->index(1, 2).data().toString(), QStringLiteral("delayed"));
        QCOMPARE(people->index(2, 2).data().toString(), QStringLiteral("accepted"));
        screenshot(history, "history");

        // A second check finds nothing new and records nothing twice.
        history->checkBouncesButton()->click();
        QVERIFY(checked.wait(30000));
        QCOMPARE(newestRun().bounces.size(), 2);
        QVERIFY(!visibleQuestion(history, "hardBouncesQuestion"));
    }

    // A request sent to the List-Unsubscribe address is read with the bounces: its token names the
    // person, who is recorded in the run's journal, counted in History and put on the do-not-mail
    // list with the date; a token no run made and a reply that only quotes the word change nothing.
    // With the preference on, hard bounces go on the list without a question.
    void unsubscribeRequestsAndHardBouncesJoinTheList()
    {
        startApp();
        m_run->prefs().setValue(K::keepSentCopy, false);
        m_run->prefs().setValue(K::addUnsubscribeLink, true);
        m_run->prefs().setValue(K::addHardBouncesToDoNotMail, true);
        QVERIFY(m_run->queueTeam({"one@example.org", "two@example.org", "three@example.org"}));
        QVERIFY(m_run->sendAndWait());
        const SendJournal::Run sent = newestRun();
        QVERIFY(sent.mailing && !sent.mailing->runId.isEmpty());
        const QByteArray key = UnsubscribeToken::installationKey();
        const QString token = UnsubscribeToken::make(key, sent.mailing->runId, QStringLiteral("two@example.org"));
        // The test server keeps what earlier tests sent: this run's message is the last.
        QVERIFY(m_server.messagesTo(QStringLiteral("two@example.org")).last().contains(token.toLatin1()));
        const QString stranger = UnsubscribeToken::make(key, UnsubscribeToken::newRunId(), QStringLiteral("x@y.org"));
        for (const QString& subject :
             QStringList{QStringLiteral("unsubscribe ") + token, QStringLiteral("Unsubscribe ") + stranger,
                         QStringLiteral("Re: how do I unsubscribe?")})
            QVERIFY(m_dovecot->deliver(
                "From: Two <two@example.org>\r\nTo: me@example.org\r\nSubject: " + subject.toUtf8() +
                "\r\nMessage-ID: <" + QUuid::createUuid().toByteArray() + "@example.org>\r\n\r\n\r\n"));
        const QString one = sent.sentMessageIds().key(QStringLiteral("one@example.org"));
        QVERIFY(m_dovecot->deliver(statusReport(QStringLiteral("one@example.org"), one, "5.1.1", "failed",
                                                "550 5.1.1 <one@example.org>: User unknown")));

        m_run->controller().showRunHistory(sent.path);
        RunHistoryWindow* history = m_run->controller().runHistoryWindow();
        QSignalSpy checked(m_run->controller().mailboxActions(), &MailboxActions::checked);
        history->checkBouncesButton()->click();
        QVERIFY2(checked.wait(30000), qPrintable(m_run->statusLog()));
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("1 people asked to unsubscribe")) ||
                     m_run->statusLog().contains(QStringLiteral("1 person asked to unsubscribe")),
                 qPrintable(m_run->statusLog()));
        QVERIFY(!visibleQuestion(history, "hardBouncesQuestion"));

        const DoNotMailList list = DoNotMailList::read(DoNotMailList::defaultPath());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.find(QStringLiteral("two@example.org"))->date, QDate::currentDate());
        QVERIFY(list.contains(QStringLiteral("one@example.org")));
        QCOMPARE(newestRun().unsubscribed, QStringList{QStringLiteral("two@example.org")});
        const QAbstractItemModel* runs = history->runsModel();
        int column = 0;
        while (column < runs->columnCount() &&
               runs->headerData(column, Qt::Horizontal).toString() != QStringLiteral("Unsubscribed"))
            ++column;
        QCOMPARE(runs->index(0, column).data().toString(), QStringLiteral("1"));
        QCOMPARE(history->recipientsModel()->index(1, 2).data().toString(), QStringLiteral("unsubscribed"));
        screenshot(history, "history-unsubscribed");

        history->checkBouncesButton()->click();
        QVERIFY(checked.wait(30000));
        QCOMPARE(newestRun().unsubscribed.size(), 1);
        QCOMPARE(storedMessages(m_dovecot->maildir(QString())).size(), 4);
    }

    // The plain-text shapes large providers send, delivered into the inbox as they come, mark the
    // person bounced in History with the server's words.
    void plainTextBouncesShowInHistory_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("words");
        QTest::newRow("exim") << "exim.eml"
                              << "full@example.com"
                              << "run1.person5@example.org"
                              << "Mailbox full";
        QTest::newRow("qmail") << "qmail.eml"
                               << "closed@example.com"
                               << "run1.person4@example.org"
                               << "User unknown";
        QTest::newRow("exchange") << "exchange.eml"
                                  << "moved@example.com"
                                  << "run1.person6@example.org"
                                  << "";
    }

    void plainTextBouncesShowInHistory()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, recipient);
        QFETCH(QString, messageId);
        QFETCH(QString, words);
        startApp();
        m_run->prefs().setValue(K::keepSentCopy, false);
        const QString person = QStringLiteral("pat@example.org");
        QVERIFY(m_run->queueTeam({person}));
        QVERIFY(m_run->sendAndWait());
        const SendJournal::Run sent = newestRun();
        QFile file(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/bounces/") + fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The fixture's person and message become the ones this run sent.
        const QByteArray report = file.readAll()
                                      .replace(messageId.toUtf8(), sent.sentMessageIds().key(person).toUtf8())
                                      .replace(recipient.toUtf8(), person.toUtf8());
        QVERIFY(m_dovecot->deliver(report));

        m_run->controller().showRunHistory(sent.path);
        RunHistoryWindow* history = m_run->controller().runHistoryWindow();
        QSignalSpy checked(m_run->controller().mailboxActions(), &MailboxActions::checked);
        history->checkBouncesButton()->click();
        QVERIFY2(checked.wait(30000), qPrintable(m_run->statusLog()));
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("1 bounced")), qPrintable(m_run->statusLog()));
        QCOMPARE(history->recipientsModel()->index(0, 2).data().toString(), QStringLiteral("bounced"));
        QVERIFY(history->recipientsModel()->index(0, 4).data().toString().contains(words));
    }

    // A connection lost in the middle of an append changes no one's outcome: that copy is missing
    // in History and reported once, and the copies after it go over a fresh connection.
    void aConnectionLostMidAppendMissesOneCopy()
    {
        TestImapServer imap;
        QVERIFY(imap.start(QFileInfo(m_server.caFile()).absolutePath(), {2}));
        m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf")));
        Preferences& prefs = m_run->prefs();
        prefs.setValue(K::imapServerAddress, QStringLiteral("localhost"));
        prefs.setValue(K::imapServerPort, imap.implicitPort());
        prefs.setValue(K::imapLoginUsername, QString::fromLatin1(TestImapServer::User));
        prefs.setValue(K::loginPassword, QString::fromLatin1(TestImapServer::Password));
        // Addresses of their own: earlier tests put some on the do-not-mail list.
        const QStringList team{"lost-1@example.org", "lost-2@example.org", "lost-3@example.org"};
        QVERIFY(m_run->queueTeam(team));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("3 sent, 0 refused, 0 uncertain.")),
                 qPrintable(m_run->statusLog()));
        QVERIFY(QTest::qWaitFor([] { return newestRun().copiesMissing.size() == 1 && newestRun().ended; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return imap.stored().size() == 2; }, 30000));
        QCOMPARE(newestRun().copiesMissing, QStringList{QStringLiteral("lost-2@example.org")});
        QCOMPARE(m_run->controller().sentRecipients().entries(), team);
        const QStringList reports = m_run->statuses().filter(QStringLiteral("could not be stored in the Sent folder"));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(QStringLiteral("was lost")), qPrintable(reports.first()));
        QCOMPARE(imap.stored(),
                 (QByteArrayList{m_server.messagesTo(team[0]).last(), m_server.messagesTo(team[2]).last()}));
        QCOMPARE(imap.events().filter(QStringLiteral("connect ")).size(), 2);
    }

    // An account that signs in with OAuth2 mails through SMTP and stores the copies in the mailbox
    // with the same token; a token that expires during the run is replaced on both sides.
    void oauthRunsKeepCopiesWithTheToken_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("smtpRenews"); ///< the SMTP server refuses the first token
        QTest::addColumn<int>("imapLoginsRefused");
        QTest::newRow("one token") << "token" << false << 0;
        // The copies log in after the messages: with the token the SMTP side renewed, not the first.
        QTest::newRow("renewed by the SMTP side") << "expired" << true << 0;
        // Refused by IMAP alone: the copy is tried once more with a fresh token.
        QTest::newRow("refused by IMAP alone") << "stale" << false << 1;
    }

    void oauthRunsKeepCopiesWithTheToken()
    {
        QFETCH(QString, command);
        QFETCH(bool, smtpRenews);
        QFETCH(int, imapLoginsRefused);
        QFile::remove(scriptPath(command) + QStringLiteral(".used"));
        startApp();
        m_run->usePort(QStringLiteral("oauth"));
        m_run->useAuthentication(0, kUser, QString());
        m_run->prefs().setValue(K::oauthTokenSource, QStringLiteral("command"));
        m_run->prefs().setValue(K::oauthTokenCommand, QStringLiteral("\"%1\"").arg(scriptPath(command)));
        m_run->prefs().setValue(K::imapLoginUsername, QString::fromLatin1(TestDovecot::TokenUser));
        m_run->controller().run().setTokenDeadline(std::chrono::seconds(5));
        const QString to = QStringLiteral("oauth-%1@example.org").arg(command);
        QVERIFY(m_run->queueTeam({to}));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("1 sent, 0 refused, 0 uncertain.")),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_run->statusLog().contains(QStringLiteral("The server refused the access token")), smtpRenews);
        const QString sent = m_dovecot->maildir(QStringLiteral("Sent"), QString::fromLatin1(TestDovecot::TokenUser));
        QVERIFY2(QTest::qWaitFor([&] { return storedMessages(sent).size() == 1; }, 30000),
                 qPrintable(m_run->statusLog() + m_dovecot->log()));
        QCOMPARE(storedMessages(sent).first(), m_server.messagesTo(to).last());
        QVERIFY(QTest::qWaitFor([] { return newestRun().ended; }, 10000));
        QCOMPARE(newestRun().countCopiesMissing(), 0);
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("could not be stored")));
        QTRY_VERIFY_WITH_TIMEOUT(m_dovecot->log().contains(QStringLiteral("Login: user=<grace@example.org>")), 10000);
        const QString log = m_dovecot->log();
        QCOMPARE(log.count(QStringLiteral("auth failed")), imapLoginsRefused);
        QVERIFY(!log.contains(QLatin1String(TestDovecot::Token)));
    }

    // Preferences ▸ Incoming Mail ▸ Test logs in and names the folder copies go to, or says why not.
    void preferencesTestLogsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right password") << QString::fromLatin1(TestDovecot::Password)
                                        << "Logged in; 2 folders; copies go to Sent.";
        QTest::newRow("wrong password") << "not it"
                                        << "";
    }

    void preferencesTestLogsIn()
    {
        QFETCH(QString, password);
        QFETCH(QString, expected);
        startApp();
        m_run->prefs().setValue(K::loginPassword, password);
        PreferencesWindow window(std::shared_ptr<Preferences>(&m_run->prefs(), [](Preferences*) {}));
        window.findChild<QPushButton*>(QStringLiteral("imapTestButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.mailboxTestResult().isEmpty(), 30000);
        if (expected.isEmpty())
            QVERIFY2(!window.mailboxTestResult().startsWith(QStringLiteral("Logged in")),
                     qPrintable(window.mailboxTestResult()));
        else
            QCOMPARE(window.mailboxTestResult(), expected);
        window.focusSetting(K::imapServerAddress);
        screenshot(&window, QTest::currentDataTag());
    }

private:
    static bool visibleQuestion(QWidget* window, const char* name)
    {
        const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QLatin1String(name));
        return std::any_of(boxes.cbegin(), boxes.cend(), [](const QMessageBox* box) { return box->isVisible(); });
    }

    static void clickButton(QMessageBox* box, QMessageBox::ButtonRole role, const QString& text)
    {
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == role && button->text().contains(text)) {
                button->click();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button ") + text));
    }

    static void screenshot(QWidget* window, const char* name)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->grab().save(qEnvironmentVariable("VEMKO_BINARY_DIR") + QStringLiteral("/screenshots/mailbox-") +
                                    QLatin1String(name).toString().replace(QLatin1Char(' '), QLatin1Char('-')) +
                                    QLocale().name() + QStringLiteral(".png")));
    }

    QString scriptPath(const QString& name) const { return m_prefsDir.filePath(name + QStringLiteral(".sh")); }

    void script(const QString& name, const QString& body)
    {
        QFile file(scriptPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void startApp(const QString& certificate = QStringLiteral("good"))
    {
        QVERIFY2(m_dovecot->start(QFileInfo(m_server.caFile()).absolutePath(), certificate),
                 qPrintable(m_dovecot->error()));
        m_run = std::make_unique<MailingApp>(m_server, m_prefsDir.filePath(QStringLiteral("vemko.conf")));
        Preferences& prefs = m_run->prefs();
        prefs.setValue(K::imapServerAddress, QStringLiteral("localhost"));
        prefs.setValue(K::imapServerPort, m_dovecot->implicitPort());
        prefs.setValue(K::imapLoginUsername, QString::fromLatin1(TestDovecot::User));
        // The SMTP side needs no login here; the copies log in with the account's password.
        prefs.setValue(K::loginPassword, QString::fromLatin1(TestDovecot::Password));
    }

    TestServer m_server;
    std::unique_ptr<TestDovecot> m_dovecot;
    QTemporaryDir m_prefsDir;
    std::unique_ptr<MailingApp> m_run;
};

QTEST_MAIN(TestMailbox)
#include "tst_mailbox.moc"

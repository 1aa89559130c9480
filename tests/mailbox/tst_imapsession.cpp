/*
 * These tests run ImapSession against a real Dovecot server and compare what the session reports
 * with the maildir files and log lines the server leaves behind. One server, started in
 * initTestCase, serves nearly all the tests, so its mailboxes and log carry over from one test to
 * the next; the certificate test starts a second one. Session calls answer through callbacks, so
 * each test stores the answer in a local and spins the event loop until it is set. An empty error
 * string means success throughout.
 */
#include "ImapSession.h"
#include "TestDovecot.h"

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The answer of one listFolders call. The flag is separate because an empty folder list with an
// empty error is also a valid answer and could not be told from no answer yet.
struct Listed
{
    QList<ImapFolder> folders;
    QString error;
    bool answered = false;
};

Listed listFolders(ImapSession& session)
{
    Listed listed;
    session.listFolders([&listed](const QList<ImapFolder>& folders, const QString& error) {
        listed = {folders, error, true};
    });
    // qWaitFor runs the event loop, without which the session could make no progress. After 30
    // seconds without an answer the error is set, so a caller that expects an empty one fails with
    // a readable text instead of hanging.
    if (!QTest::qWaitFor([&] { return listed.answered; }, 30'000))
        listed.error = QStringLiteral("no answer");
    return listed;
}

// Appends one message and waits for the outcome: empty when it was stored, otherwise the session's
// error or "no answer".
QString append(ImapSession& session, const QByteArray& folder, const QByteArray& message)
{
    // The optional keeps "not answered yet" apart from an empty error, which is the success case.
    std::optional<QString> result;
    session.append(folder, message, [&result](const QString& error) { result = error; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30'000))
        return QStringLiteral("no answer");
    return *result;
}

QByteArray contentOf(const QString& path)
{
    // A file that cannot be opened gives empty bytes, which match none of the messages the test
    // looks for.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImapSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A skip or failure here keeps the test functions from running. The certificates are made
    // before the server starts because start() is given their folder.
    void initTestCase()
    {
        if (TestDovecot::program().isEmpty())
            QSKIP("Dovecot is not installed (scripts/install-deps installs dovecot-imapd)");
        QVERIFY(m_dir.isValid());
        QVERIFY(TestDovecot::makeCertificates(certs()));
        // An entry is a mailbox name, optionally followed by its special-use attribute, so "Sent
        // \Sent" creates Sent marked \Sent while Archive has no mark.
        m_server.setMailboxes({QStringLiteral("Sent \\Sent"), QStringLiteral("Archive")});
        QVERIFY2(m_server.start(certs()), qPrintable(m_server.error()));
    }

    void foldersAreListedOverEitherKindOfTls_data()
    {
        QTest::addColumn<bool>("implicitTls");
        QTest::newRow("STARTTLS") << false;
        QTest::newRow("implicit TLS") << true;
    }

    void foldersAreListedOverEitherKindOfTls()
    {
        QFETCH(bool, implicitTls);
        ImapSession session(account(implicitTls));
        const Listed listed = listFolders(session);
        QCOMPARE(listed.error, QString());
        QStringList names;
        for (const ImapFolder& folder : listed.folders)
            names << folder.displayName;
        // Sorted so that the comparison does not depend on the order in which the server lists its
        // folders.
        names.sort();
        QCOMPARE(names, (QStringList{"Archive", "INBOX", "Sent"}));
        // The folder is looked up in the list just received, and the attribute check shows that
        // the server's \Sent mark came through the listing.
        const std::optional<ImapFolder> sent = sentFolder(listed.folders);
        QVERIFY(sent);
        QVERIFY(sent->hasAttribute(QLatin1StringView("\\Sent")));
    }

    void appendStoresTheBytesSeenOverOneConnection()
    {
        const QString sentFolder = m_server.maildir(QStringLiteral("Sent"));
        // Other tests share this mailbox, so the files already there are noted and taken out of
        // the later listing.
        const QStringList before = TestDovecot::storedFiles(sentFolder);
        // The message has what careless handling would change: raw UTF-8 bytes, a line starting
        // with a dot and an empty line at the end. The literal is split before the "e" because a
        // hex escape takes in every hex digit that follows, so "\x9fe" would be read as one
        // escape.
        const QByteArray first =
            "From: Ada <ada@example.org>\r\nTo: b@example.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="
            "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xc3\xbc\xc3\x9f"
            "e\r\n.leading dot\r\n\r\n";
        const QByteArray second = "From: ada@example.org\r\nSubject: two\r\n\r\nsecond\r\n";

        ImapSession session(account(false));
        // The log also holds the logins of earlier tests, so the check below uses the difference:
        // two appends must add exactly one login.
        const int loginsBefore = m_server.log().count(QStringLiteral("imap-login: Info: Login:"));
        QCOMPARE(append(session, "Sent", first), QString());
        QCOMPARE(append(session, "Sent", second), QString());
        // Dovecot's log process writes a moment after the fact.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.log().count(QStringLiteral("imap-login: Info: Login:")) - loginsBefore, 1,
                                  10000);

        QStringList added = TestDovecot::storedFiles(sentFolder);
        for (const QString& file : before)
            added.removeOne(file);
        QCOMPARE(added.size(), 2);
        QByteArrayList contents;
        for (const QString& file : added) {
            // A maildir name ends in its flags, as in "...:2,S". Ending in ",S" means that Seen is
            // set and no other standard flag stands before it.
            QVERIFY2(file.endsWith(QLatin1String(",S")), qPrintable(file + " is not flagged \\Seen"));
            contents << contentOf(file);
        }
        // Membership is tested, not position, so the order of the listed files does not matter.
        // Comparing whole contents catches a changed line ending or a lost byte.
        QVERIFY(contents.contains(first));
        QVERIFY(contents.contains(second));
    }

    void failuresSayWhatHappened_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("error");

        QTest::newRow("wrong password") << "wrong" << QByteArray("Sent")
                                        << "The mail server localhost refused the login for ada@example.org.";
        // The expected text stops at the colon because the server's own wording follows it; the
        // test compares only the start of the error.
        QTest::newRow("no such folder") << TestDovecot::Password << QByteArray("Nowhere")
                                        << "The mail server localhost answered:";
    }

    void failuresSayWhatHappened()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, folder);
        QFETCH(QString, error);
        ImapAccount wrong = account(false);
        wrong.password = password;
        ImapSession session(wrong);
        // The session has not logged in yet, so append has to do that first, and a refused login
        // comes back through the same callback as a refused folder.
        const QString got = append(session, folder, "Subject: x\r\n\r\nx\r\n");
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    /// An account that signs in with an access token logs in by SASL with the token and no password,
    /// on either kind of TLS; a token the server does not take is refused like a wrong password.
    void anAccessTokenLogsIn_data()
    {
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("STARTTLS") << false << QString::fromLatin1(TestDovecot::Token) << true;
        QTest::newRow("implicit TLS") << true << QString::fromLatin1(TestDovecot::Token) << true;
        QTest::newRow("refused token") << true << QStringLiteral("ya29.revoked") << false;
    }

    void anAccessTokenLogsIn()
    {
        QFETCH(bool, implicitTls);
        QFETCH(QString, token);
        QFETCH(bool, loggedIn);
        ImapAccount withToken = account(implicitTls);
        withToken.username = QString::fromLatin1(TestDovecot::TokenUser);
        // account() fills in the valid password. Without clearing it, a login by password could
        // succeed and hide a token that was not used.
        withToken.password.clear();
        withToken.bearerToken = token;
        ImapSession session(withToken);
        const Listed listed = listFolders(session);
        // Compares two booleans: an accepted token must give no error, and a refused one must give
        // some error, whatever its text.
        QCOMPARE(listed.error.isEmpty(), loggedIn);
        // Either SASL mechanism that carries a bearer token will do, so the test does not fix
        // which one is chosen.
        if (loggedIn)
            QTRY_VERIFY2_WITH_TIMEOUT(m_server.log().contains(QLatin1String("method=XOAUTH2")) ||
                                          m_server.log().contains(QLatin1String("method=OAUTHBEARER")),
                                      qPrintable(m_server.log()), 10000);
    }

    /// A server whose certificate does not name it never sees the login, on either kind of TLS.
    void aWrongCertificateGetsNoLogin()
    {
        // A server of its own has a log without the logins of the other tests, so the search for
        // login lines below is about these two attempts alone.
        TestDovecot impostor;
        QVERIFY2(impostor.start(certs(), QStringLiteral("wronghost")), qPrintable(impostor.error()));
        for (const bool implicitTls : {false, true}) {
            ImapAccount target = account(implicitTls);
            // Only the port changes. The name localhost, the user, the password and the CA file
            // stay valid, which leaves the certificate's name as the reason for the refusal.
            target.port = implicitTls ? impostor.implicitPort() : impostor.starttlsPort();
            ImapSession session(target);
            const Listed listed = listFolders(session);
            QVERIFY2(listed.error.contains(QLatin1String("certificate")), qPrintable(listed.error));
        }
        const QString log = impostor.log();
        // Both a successful login and a failed one are looked for, since either would mean that
        // credentials had reached the server.
        QVERIFY2(!log.contains(QLatin1String("Login:")) && !log.contains(QLatin1String("auth failed")),
                 qPrintable(log));
    }

    /// What arrived since a day is found by UID, read without being marked read, and moved only
    /// when asked; a UID still names its message after an earlier one has gone.
    void arrivedMailIsSearchedReadAndMoved()
    {
        const QByteArrayList messages = {"Subject: one\r\n\r\n1\r\n", "Subject: two\r\n\r\n2\r\n",
                                         "Subject: three\r\n\r\n3\r\n"};
        for (const QByteArray& message : messages)
            QVERIFY(m_server.deliver(message));
        ImapSession session(account(false));

        std::optional<QList<quint32>> uids;
        // A QCOMPARE that fails inside the lambda returns from the lambda only. On an error uids
        // therefore stays unset and the wait below fails as well.
        session.searchSince("INBOX", QDate::currentDate(), [&](const QList<quint32>& found, const QString& error) {
            QCOMPARE(error, QString());
            uids = found;
        });
        QVERIFY(QTest::qWaitFor([&] { return uids.has_value(); }, 30'000));
        // The count holds because no other test here delivers to INBOX; one that did so earlier
        // would have to be allowed for.
        QCOMPARE(uids->size(), 3);
        std::optional<QList<quint32>> none;
        // Nothing has arrived since tomorrow, so the answer must be an empty list. The optional
        // tells that answer from no answer.
        session.searchSince("INBOX", QDate::currentDate().addDays(1),
                            [&](const QList<quint32>& found, const QString&) { none = found; });
        QVERIFY(QTest::qWaitFor([&] { return none.has_value(); }, 30'000));
        QCOMPARE(*none, QList<quint32>());

        std::optional<QString> moved;
        session.move("INBOX", {uids->first()}, "Archive", [&](const QString& error) { moved = error; });
        QVERIFY(QTest::qWaitFor([&] { return moved.has_value(); }, 30'000));
        QCOMPARE(*moved, QString());
        QCOMPARE(TestDovecot::storedFiles(m_server.maildir(QStringLiteral("Archive"))).size(), 1);

        std::optional<QByteArray> read;
        // The last message is fetched after the first has left. With UIDs 1, 2 and 3, the third
        // message is now number 2 in the mailbox but still has UID 3, so mixing up the two kinds
        // of number would show here.
        session.fetch("INBOX", uids->last(), [&](const QByteArray& message, const QString& error) {
            QCOMPARE(error, QString());
            read = message;
        });
        QVERIFY(QTest::qWaitFor([&] { return read.has_value(); }, 30'000));
        // Only the end is compared, which allows for header lines added in front during delivery.
        QVERIFY2(read->endsWith(messages.last()), read->constData());
        // An empty name stands for the inbox. The part after the last colon holds the flags, "2,S"
        // for a read message; the rest of the name is cut off because it may contain an S of its
        // own.
        for (const QString& file : TestDovecot::storedFiles(m_server.maildir(QString())))
            QVERIFY2(!file.section(QLatin1Char(':'), -1).contains(QLatin1Char('S')),
                     qPrintable(file + " was marked read"));
    }

    void destroyingASessionDropsItsAnswers()
    {
        bool answered = false;
        {
            // The event loop does not run inside this block, so the request is still unanswered
            // when the session is destroyed. The wait afterwards gives a late callback the chance
            // to show itself.
            ImapSession session(account(false));
            session.listFolders([&answered](const QList<ImapFolder>&, const QString&) { answered = true; });
        }
        QTest::qWait(200);
        QVERIFY(!answered);
    }

private:
    // Valid credentials for the shared server; tests change single fields to provoke a failure.
    // The port and useSSL must agree: true goes with the implicit TLS port, false with the
    // STARTTLS port.
    ImapAccount account(bool implicitTls) const
    {
        ImapAccount account;
        account.server = QStringLiteral("localhost");
        account.port = implicitTls ? m_server.implicitPort() : m_server.starttlsPort();
        account.useSSL = implicitTls;
        account.username = QLatin1String(TestDovecot::User);
        account.password = QLatin1String(TestDovecot::Password);
        // The server's certificate is made for the test, so the session needs the matching CA file
        // to accept it.
        account.trustedCertificatesFile = certs() + QStringLiteral("/ca.pem");
        return account;
    }

    QString certs() const { return m_dir.filePath(QStringLiteral("certs")); }

    // Declared before the server so that it is destroyed after it: members go in reverse order,
    // and the server was started with files from this folder.
    QTemporaryDir m_dir;
    TestDovecot m_server;
};

// The guiless main provides the event loop the waits need without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestImapSession)
#include "tst_imapsession.moc"

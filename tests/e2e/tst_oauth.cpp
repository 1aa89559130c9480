#include "E2eSupport.h"
#include "LogFile.h"
#include "Preferences.h"
#include "RunController.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace e2e;
namespace K = PreferenceKeys;

namespace {

const QString kWrongToken = QStringLiteral("ya29.expired-Token_fedcba9876543210");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Every file under the folder, as one text.
QByteArray everythingUnder(const QString& folder)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all += readAll(it.next());
    return all;
}

} // namespace

// An account that signs in with an OAuth2 access token from a command: the token on the AUTH line
// and nowhere else, a refused one asked for again once, and what the command says when it fails.
class TestOAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QVERIFY(m_server.start());
        SmtpClient::setDefaultTimeouts(shortTimeouts());
        startLogging();
        // Whatever the program writes to standard error goes to a file the test reads; it stays in
        // the working folder, so that a sanitizer's report is still there after an abort.
        fflush(stderr);
        m_savedStderr = dup(STDERR_FILENO);
        const int captured = ::open(qPrintable(stderrPath()), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(captured >= 0 && dup2(captured, STDERR_FILENO) >= 0);
        ::close(captured);

        script(QStringLiteral("prints"), QStringLiteral("echo '%1'").arg(kBearer));
        script(QStringLiteral("fails"), QStringLiteral("echo 'helper: the refresh token was revoked' >&2\necho "
                                                       "'second line' >&2\nexit 3"));
        script(QStringLiteral("hangs"), QStringLiteral("exec sleep 60"));
        script(QStringLiteral("wrong"), QStringLiteral("echo '%1'").arg(kWrongToken));
        // A stale token first, then the good one: as a helper whose cache ran out.
        script(QStringLiteral("stale"), QStringLiteral("if [ -e \"$0.used\" ]; then echo '%1'; else touch \"$0.used\"; "
                                                       "echo '%2'; fi")
                                            .arg(kBearer, kWrongToken));
    }

    void init()
    {
        m_run = std::make_unique<MailingApp>(m_server, m_dir.filePath(QStringLiteral("vemko.conf")));
        m_run->usePort(QStringLiteral("oauth"));
        m_run->useAuthentication(0, kUser, QString());
        m_run->prefs().setValue(K::oauthTokenSource, QStringLiteral("command"));
        m_run->controller().run().setTokenDeadline(std::chrono::seconds(2));
        QFile::remove(m_dir.filePath(QStringLiteral("stale.used")));
    }

    // Nothing secret in the log, the journals, the preferences file, standard error or the status lines.
    void cleanup()
    {
        m_run->prefs().synchronize();
        fflush(stderr);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // The places searched are the ones the program wrote to.
        QVERIFY(!readAll(data + QStringLiteral("/Corvane Software/Vemko/Vemko.log")).isEmpty());
        const QByteArray everywhere =
            m_run->statusLog().toUtf8() +
            everythingUnder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
            readAll(m_dir.filePath(QStringLiteral("vemko.conf"))) + readAll(m_dir.filePath(QStringLiteral("stderr")));
        for (const QString& secret : {kBearer, kWrongToken})
            QVERIFY2(!everywhere.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY(!everywhere.contains(QByteArray("auth=Bearer").toBase64().left(12)));
        m_run.reset();
    }

    void cleanupTestCase()
    {
        fflush(stderr);
        dup2(m_savedStderr, STDERR_FILENO);
        ::close(m_savedStderr);
        const QByteArray written = readAll(stderrPath());
        fwrite(written.constData(), 1, size_t(written.size()), stderr);
        stopLogging();
        QVERIFY(!m_server.allTranscripts().contains(kBearer.toUtf8()));
    }

    // OAUTHBEARER where the server offers it, XOAUTH2 when chosen by name; each message with a
    // token of its own connection, the sender's name as typed.
    void mailsAGroupWithTheCommandsToken_data()
    {
        QTest::addColumn<int>("mechanism");
        QTest::addColumn<QString>("listener");
        QTest::addColumn<QByteArray>("authLine");
        QTest::newRow("OAUTHBEARER, offered") << 0 << "oauth" << QByteArray("C: AUTH OAUTHBEARER <credentials>");
        QTest::newRow("XOAUTH2, chosen") << int(LoginMechanism::XOAuth2) << "oauth"
                                         << QByteArray("C: AUTH XOAUTH2 <credentials>");
        QTest::newRow("OAUTHBEARER after STARTTLS")
            << int(LoginMechanism::OAuthBearer) << "starttls-oauth" << QByteArray("CT: AUTH OAUTHBEARER <credentials>");
    }

    void mailsAGroupWithTheCommandsToken()
    {
        QFETCH(int, mechanism);
        QFETCH(QString, listener);
        QFETCH(QByteArray, authLine);
        m_run->prefs().setValue(K::selectedAuthentication, mechanism);
        m_run->prefs().setValue(K::useSSL, listener.startsWith(QLatin1String("starttls")));
        m_run->usePort(listener);
        useCommand(QStringLiteral("prints"));
        const QString first = QStringLiteral("first-%1@example.org").arg(QString::number(mechanism) + listener);
        const QString second = QStringLiteral("second-%1@example.org").arg(QString::number(mechanism) + listener);
        const QStringList before = m_server.transcriptNames();
        QVERIFY(m_run->queueTeam({first, second}));
        m_run->prefs().setValue(K::confirmGroupSend, false);

        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statuses().contains(QStringLiteral("2 sent, 0 refused, 0 uncertain.")),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_server.messagesTo(first).size(), 1);
        QCOMPARE(m_server.messagesTo(second).size(), 1);
        const QList<QByteArrayList> transcripts = m_server.newTranscripts(listener, before);
        QCOMPARE(transcripts.size(), 2);
        for (const QByteArrayList& lines : transcripts) {
            QVERIFY2(lines.contains(authLine), lines.join('\n').constData());
            QVERIFY(lines.contains("S: 235 2.7.0 Authentication successful") ||
                    lines.contains("ST: 235 2.7.0 Authentication successful"));
        }
    }

    // A refused token is forgotten and fetched once more for the same connection; a second
    // refusal ends the run with the server's reason, naming the account.
    void aRefusedTokenIsFetchedOnceMore()
    {
        useCommand(QStringLiteral("stale"));
        const QString to = QStringLiteral("after-stale@example.org");
        m_run->setRecipient(to, QStringLiteral("Stale"));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(
                     QStringLiteral("The server refused the access token for ann; asking for a new one.")),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_server.messagesTo(to).size(), 1);
    }

    void aSecondRefusalEndsTheRun()
    {
        useCommand(QStringLiteral("wrong"));
        const QString to = QStringLiteral("never-wrong@example.org");
        m_run->setRecipient(to, QStringLiteral("Never"));
        QVERIFY(m_run->sendAndWait());
        const QString log = m_run->statusLog();
        QCOMPARE(log.count(QStringLiteral("The server refused the access token for ann:")), 2);
        QVERIFY2(
            log.contains(QStringLiteral("The server refused the access token for ann: the access token has expired "
                                        "or was revoked (invalid_token); it asks for the scope "
                                        "https://mail.google.com/. (535 5.7.8 Authentication credentials "
                                        "invalid)")),
            qPrintable(log));
        QCOMPARE(m_run->statuses().last(), QStringLiteral("0 sent, 0 refused, 0 uncertain."));
        QVERIFY(m_server.messagesTo(to).isEmpty());
    }

    // The command's failures stop the run before any connection, with one line that says why.
    void commandFailures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fails, with its standard error")
            << "fails"
            << "No access token for ann: The token command %1 failed (exit status 3). helper: the refresh token "
               "was revoked";
        QTest::newRow("hangs past the deadline")
            << "hangs"
            << "No access token for ann: The token command %1 gave no access token within 2 seconds.";
        QTest::newRow("not there") << "missing"
                                   << "No access token for ann: The token command %1 could not be started: ";
    }

    void commandFailures()
    {
        QFETCH(QString, command);
        QFETCH(QString, reason);
        useCommand(command);
        const QStringList before = m_server.transcriptNames();
        m_run->setRecipient(QStringLiteral("never@example.org"), QStringLiteral("Never"));
        QVERIFY(m_run->sendAndWait());
        const QString expected = reason.arg(scriptPath(command));
        QVERIFY2(m_run->statusLog().contains(expected), qPrintable(m_run->statusLog()));
        QVERIFY(!m_run->statusLog().contains(QStringLiteral("second line")));
        QCOMPARE(m_run->controller().run().state(), RunController::RunState::Idle);
        QCOMPARE(m_server.transcriptNames(), before); // no connection was opened
    }

    // A server that offers neither mechanism: the password mechanism when the account has a
    // password, else the run fails with the reason.
    void aServerWithoutOAuth()
    {
        useCommand(QStringLiteral("prints"));
        m_run->usePort(QStringLiteral("plain"));
        const QString to = QStringLiteral("no-oauth@example.org");
        m_run->setRecipient(to, QStringLiteral("No OAuth"));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statusLog().contains(QStringLiteral("localhost offers neither OAUTHBEARER nor XOAUTH2, and the "
                                                            "account ann has no password to sign in with instead.")),
                 qPrintable(m_run->statusLog()));
        QVERIFY(m_server.messagesTo(to).isEmpty());

        m_run->useAuthentication(int(LoginMechanism::Plain));
        QVERIFY(m_run->sendAndWait());
        QVERIFY2(m_run->statuses().contains(QStringLiteral("1 sent, 0 refused, 0 uncertain.")),
                 qPrintable(m_run->statusLog()));
        QCOMPARE(m_server.messagesTo(to).size(), 1);
    }

    // The test e-mail signs in the same way, from the sender's name as typed.
    void theTestEmailSignsInWithAToken()
    {
        useCommand(QStringLiteral("prints"));
        const qsizetype before = m_server.messagesTo(QStringLiteral("me@example.org")).size();
        m_run->controller().testEmail();
        QVERIFY2(m_run->waitForStatus(QStringLiteral("The test email was accepted by localhost.")),
                 qPrintable(m_run->statusLog()));
        const QList<QByteArray> messages = m_server.messagesTo(QStringLiteral("me@example.org"));
        QCOMPARE(messages.size(), before + 1);
        const QJsonObject from = parseMessage(messages.last())[QStringLiteral("from")].toArray().at(0).toObject();
        QCOMPARE(from[QStringLiteral("name")].toString(), QStringLiteral("Mé Myself"));
    }

private:
    static QString stderrPath() { return QDir::current().filePath(QStringLiteral("tst_oauth.stderr")); }

    QString scriptPath(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".sh")); }

    void script(const QString& name, const QString& body)
    {
        QFile file(scriptPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void useCommand(const QString& name)
    {
        // Split as a shell would: the quotes keep the path one word.
        m_run->prefs().setValue(K::oauthTokenCommand, QStringLiteral("\"%1\" --account ann").arg(scriptPath(name)));
    }

    TestServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<MailingApp> m_run;
    int m_savedStderr = -1;
};

QTEST_MAIN(TestOAuth)
#include "tst_oauth.moc"

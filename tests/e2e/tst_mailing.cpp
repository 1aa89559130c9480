#include "ContactsWindow.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SMTP.h"
#include "SmtpClient.h"
#include "VemkoController.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

namespace {

QByteArray teamCards(const QStringList& addresses)
{
    QByteArray cards;
    int n = 0;
    for (const QString& address : addresses) {
        ++n;
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Member" + QByteArray::number(n) +
                 ";Person;;;\r\nCATEGORIES:Team\r\n"
                 "EMAIL:" +
                 address.toUtf8() + "\r\nEND:VCARD\r\n";
    }
    return cards;
}

} // namespace

// Whole runs: the controller, the delivery objects and the SMTP client against a real server.
class TestMailing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
        QCOMPARE(
            QProcess::execute(scripts + QStringLiteral("make-test-certs"), {m_dir.path() + QStringLiteral("/certs")}),
            0);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(scripts + QStringLiteral("smtp-test-server"),
                       {QStringLiteral("--certs"), m_dir.path() + QStringLiteral("/certs"), QStringLiteral("--out"),
                        m_dir.path() + QStringLiteral("/out"), QStringLiteral("--user"), QStringLiteral("ann"),
                        QStringLiteral("--password"), QStringLiteral("s3cret-word")});
        QVERIFY(m_server.waitForStarted());
        QVERIFY(m_server.waitForReadyRead(30000));
        const QJsonObject info = QJsonDocument::fromJson(m_server.readLine()).object();
        m_ports = info[QStringLiteral("ports")].toObject();
        QVERIFY(m_ports.contains(QStringLiteral("plain")));
        SmtpTimeouts timeouts = SmtpClient::defaultTimeouts();
        timeouts.command = std::chrono::milliseconds(3000);
        timeouts.dataEnd = std::chrono::milliseconds(3000);
        SmtpClient::setDefaultTimeouts(timeouts);
    }

    void cleanupTestCase()
    {
        m_server.closeWriteChannel();
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    void init()
    {
        const QString file =
            m_dir.path() + QStringLiteral("/") + QTest::currentTestFunction() + QStringLiteral(".conf");
        QFile::remove(file);
        m_prefs = std::make_shared<Preferences>(file, nullptr);
        m_prefs->setValue(K::senderEmail, QStringLiteral("me@example.org"));
        m_prefs->setValue(K::senderName, QStringLiteral("Mé Myself"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("localhost"));
        m_prefs->setValue(K::trustedCertificatesFile, QString(m_dir.path() + QStringLiteral("/certs/ca.pem")));
        m_controller = std::make_unique<VemkoController>(m_prefs, SMTP::factory());
        m_controller->awakeFromNib();
        m_statuses.clear();
        connect(m_controller.get(), &VemkoController::statusShown, this,
                [this](const QString& text) { m_statuses << text; });
    }

    void cleanup() { m_controller.reset(); }

    void groupRunOverPlainSmtp()
    {
        usePort("plain");
        m_controller->mainWindow()->ui().message->setPlainText(QStringLiteral("Dear {toName}"));
        queueTeam({"one@example.org", "two@example.org", "three@example.org"});
        m_controller->send();
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isRunning(), 30000);
        QCOMPARE(m_controller->sentRecipients().entries(),
                 QStringList({"one@example.org", "two@example.org", "three@example.org"}));
        QCOMPARE(m_statuses.count(QStringLiteral("Message sent. Closing the connection.")), 3);
        QVERIFY(m_statuses.last().startsWith(QStringLiteral("[Mailing completed at ")));
        const int first = static_cast<int>(m_statuses.indexOf(QStringLiteral("Sending mail.")));
        QVERIFY(m_statuses.at(first + 1).startsWith(QStringLiteral("[Mailing started at ")));
        QVERIFY(m_statuses.at(first + 2).endsWith(QStringLiteral(" Mail to: Person Member1 <one@example.org>")));
        QCOMPARE(m_statuses.at(first + 3), QStringLiteral("Connecting to the localhost server."));
        QCOMPARE(m_statuses.at(first + 4), QStringLiteral("Connected to the localhost server."));
        QCOMPARE(m_statuses.at(first + 5), QStringLiteral("Sending the message."));
        QVERIFY(arrivedFor(QStringLiteral("two@example.org")).contains("Dear Person Member2"));
    }

    void starttlsWithLogin()
    {
        usePort("starttls");
        m_prefs->setValue(K::useSSL, true);
        m_prefs->setValue(K::selectedAuthentication, 2);
        m_prefs->setValue(K::loginUsername, QStringLiteral("ann"));
        m_prefs->setValue(K::loginPassword, QStringLiteral("s3cret-word"));
        singleRunTo(QStringLiteral("tls@example.org"));
        QVERIFY(m_statuses.contains(QStringLiteral("SSL handshaking...")));
        QVERIFY2(m_statuses.contains(QStringLiteral("Authentication completed. Sending the message.")),
                 qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QCOMPARE(m_controller->sentRecipients().entries(), QStringList{"tls@example.org"});
        for (const QString& line : std::as_const(m_statuses))
            QVERIFY(!line.contains(QStringLiteral("s3cret-word")));
    }

    void refusedMessageStopsTheRun()
    {
        usePort("plain");
        queueTeam({"one@example.org", "refuse-data@example.org", "three@example.org"});
        m_controller->send();
        QTRY_VERIFY2_WITH_TIMEOUT(m_controller->openExchanges() == 0 && !m_controller->isRunning(),
                                  qPrintable(m_statuses.join(QLatin1Char('\n'))), 30000);
        QCOMPARE(m_controller->sentRecipients().entries(), QStringList{"one@example.org"});
        const auto refusal = std::find_if(m_statuses.begin(), m_statuses.end(), [](const QString& s) {
            return s.startsWith(QStringLiteral("Message not sent: 554"));
        });
        QVERIFY2(refusal != m_statuses.end(), qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QVERIFY(!m_statuses.join(QLatin1Char('\n')).contains(QStringLiteral("three@example.org")));
    }

    void missingServerStopsBeforeConnecting()
    {
        m_prefs->setValue(K::serverAddress, QString());
        m_prefs->setValue(K::serverPort, 25);
        singleRunTo(QStringLiteral("x@example.org"));
        QCOMPARE(m_statuses.last(),
                 QStringLiteral("Error (NoServer): The outgoing SMTP server 'Address:' preference value has not "
                                "been specified."));
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Send"));
        QCOMPARE(m_controller->openExchanges(), 0);
    }

private:
    void usePort(const char* listener) { m_prefs->setValue(K::serverPort, m_ports[QLatin1String(listener)].toInt()); }

    void queueTeam(const QStringList& members)
    {
        m_prefs->setValue(K::wholeGroup, true);
        ContactsWindow* picker = m_controller->peoplePickerWindow();
        picker->setAddressBook(AddressBook::fromData(teamCards(members), QStringLiteral("test")),
                               QStringLiteral("test"));
        QVERIFY(picker->selectGroup(QStringLiteral("Team")));
        QVERIFY(m_controller->getPeople());
    }

    void singleRunTo(const QString& address)
    {
        m_controller->mainWindow()->ui().to->setText(address);
        m_controller->mainWindow()->ui().name->setText(QStringLiteral("Single"));
        m_controller->send();
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isRunning() && m_controller->openExchanges() == 0, 30000);
    }

    QByteArray arrivedFor(const QString& address)
    {
        QDir messages(m_dir.path() + QStringLiteral("/out/messages"));
        for (const QString& name : messages.entryList({QStringLiteral("*.eml")})) {
            QFile file(messages.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (bytes.contains("To: Person") && bytes.contains(address.toUtf8()))
                    return bytes;
            }
        }
        return {};
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    QJsonObject m_ports;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
    QStringList m_statuses;
};

QTEST_MAIN(TestMailing)
#include "tst_mailing.moc"

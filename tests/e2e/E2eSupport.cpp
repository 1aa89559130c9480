#include "E2eSupport.h"

#include "ContactsWindow.h"
#include "MainWindow.h"
#include "MethodDelivery.h"
#include "Preferences.h"
#include "SmtpClient.h"
#include "SmtpDelivery.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>

namespace K = PreferenceKeys;

namespace e2e {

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

// Reads a message the way a receiving mail program would.
const char* kParser = R"PY(
import sys, json, email
from email import policy
raw = sys.stdin.buffer.read()
m = email.message_from_bytes(raw, policy=policy.default)
def mailboxes(header):
    if header is None:
        return []
    return [{"name": a.display_name, "address": a.addr_spec} for a in header.addresses]
parts = []
if m.is_multipart():
    bodies = list(m.iter_parts())
else:
    bodies = [] if m.get_content_maintype() == "multipart" else [m]
for p in bodies:
    d = {"type": p.get_content_type(), "charset": p.get_param("charset"),
         "cte": p.get("Content-Transfer-Encoding"), "filename": p.get_filename()}
    payload = p.get_payload(decode=True) or b""
    d["bytes"] = payload.hex()
    if p.get_content_maintype() == "text" and p.get_param("charset"):
        d["text"] = payload.decode(p.get_param("charset"))
    parts.append(d)
print(json.dumps({"subject": str(m["subject"]), "from": mailboxes(m["from"]), "to": mailboxes(m["to"]),
    "type": m.get_content_type(), "multipart": m.is_multipart(),
    "date": m["date"] is not None, "id": m["message-id"] is not None, "mime": m["mime-version"],
    "parts": parts, "defects": [type(d).__name__ for d in m.defects],
    "longest": max(len(l) for l in raw.split(b"\r\n")), "bare_lf": raw.replace(b"\r\n", b"").count(b"\n"),
    "headers": [k for k in m.keys()]}))
)PY";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SmtpTimeouts shortTimeouts()
{
    SmtpTimeouts timeouts = SmtpClient::defaultTimeouts();
    timeouts.greeting = std::chrono::milliseconds(3000);
    timeouts.command = std::chrono::milliseconds(3000);
    timeouts.dataEnd = std::chrono::milliseconds(3000);
    timeouts.exchange = std::chrono::milliseconds(20000);
    return timeouts;
}

// ---- TestServer --------------------------------------------------------------------------------

TestServer::~TestServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel(); // the server ends when its stdin closes
        if (!m_process.waitForFinished(5000)) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
}

bool TestServer::start(const QStringList& options)
{
    const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
    const QString certs = m_dir.path() + QStringLiteral("/certs");
    if (QProcess::execute(scripts + QStringLiteral("make-test-certs"), {certs}) != 0) {
        qWarning("make-test-certs failed");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(scripts + QStringLiteral("smtp-test-server"),
                    QStringList{QStringLiteral("--certs"), certs, QStringLiteral("--out"), out(),
                                QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword,
                                QStringLiteral("--bearer"), kBearer} +
                        options);
    if (!m_process.waitForStarted() || !m_process.waitForReadyRead(30000)) {
        qWarning("the test SMTP server did not start");
        return false;
    }
    m_ports = QJsonDocument::fromJson(m_process.readLine()).object()[QStringLiteral("ports")].toObject();
    return m_ports.contains(QStringLiteral("plain"));
}

int TestServer::port(const QString& listener) const
{
    return m_ports[listener].toInt();
}

QString TestServer::caFile() const
{
    return m_dir.path() + QStringLiteral("/certs/ca.pem");
}

QString TestServer::out() const
{
    return m_dir.path() + QStringLiteral("/out");
}

QList<QByteArray> TestServer::messagesTo(const QString& address) const
{
    QList<QByteArray> found;
    const QDir messages(out() + QStringLiteral("/messages"));
    for (const QString& name : messages.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        const QString base = messages.filePath(name.chopped(4));
        const QJsonObject envelope = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
        if (envelope[QStringLiteral("rcpt_tos")].toArray().contains(address))
            found.append(readFile(base + QStringLiteral(".eml")));
    }
    return found;
}

QJsonObject TestServer::envelopeTo(const QString& address) const
{
    QJsonObject latest;
    const QDir messages(out() + QStringLiteral("/messages"));
    for (const QString& name : messages.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject envelope = QJsonDocument::fromJson(readFile(messages.filePath(name))).object();
        if (envelope[QStringLiteral("rcpt_tos")].toArray().contains(address))
            latest = envelope;
    }
    return latest;
}

QStringList TestServer::transcriptNames() const
{
    return QDir(out() + QStringLiteral("/transcripts")).entryList(QDir::Files, QDir::Name);
}

QList<QByteArrayList> TestServer::newTranscripts(const QString& listener, const QStringList& before) const
{
    const QDir dir(out() + QStringLiteral("/transcripts"));
    QList<QByteArrayList> result;
    QDeadlineTimer deadline(10000);
    do {
        result.clear();
        bool allClosed = true;
        for (const QString& name : transcriptNames()) {
            if (before.contains(name) || !name.startsWith(listener + QLatin1Char('-')) ||
                name.mid(listener.size() + 1).contains(QLatin1Char('-')))
                continue;
            QByteArray text = readFile(dir.filePath(name));
            allClosed = allClosed && text.endsWith("-- closed\n");
            if (text.endsWith('\n'))
                text.chop(1);
            result.append(text.split('\n'));
        }
        if (allClosed && !result.isEmpty())
            return result;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return result;
}

QByteArray TestServer::allTranscripts() const
{
    const QDir dir(out() + QStringLiteral("/transcripts"));
    QByteArray all;
    for (const QString& name : transcriptNames())
        all += readFile(dir.filePath(name));
    return all;
}

// ---- MailingApp -----------------------------------------------------------------------------------

MailingApp::MailingApp(TestServer& server, const QString& preferencesFile, std::shared_ptr<CredentialStore> credentials)
    : m_server(server)
{
    QFile::remove(preferencesFile);
    m_prefs = std::make_shared<Preferences>(preferencesFile, std::move(credentials));
    m_prefs->setValue(K::senderEmail, QStringLiteral("me@example.org"));
    m_prefs->setValue(K::senderName, QStringLiteral("Mé Myself"));
    m_prefs->setValue(K::serverAddress, QStringLiteral("localhost"));
    m_prefs->setValue(K::trustedCertificatesFile, server.caFile());
    m_prefs->setValue(K::selectedContentType, 1);
    usePort(QStringLiteral("plain"));
    m_controller = std::make_unique<RecordingController>(m_prefs, mailDeliveries());
    m_controller->setUpFields();
    QObject::connect(m_controller.get(), &VemkoController::statusShown,
                     [this](const QString& text) { m_statuses << text; });
}

MailingApp::~MailingApp()
{
    // A stalled exchange may still be open: its delivery object must not outlive the controller.
    if (m_controller && m_controller->openExchanges() > 0) {
        if (m_controller->isRunning())
            m_controller->send();
        if (!QTest::qWaitFor([this] { return m_controller->openExchanges() == 0; }, 30000))
            qWarning("an exchange was still open at the end of the test");
    }
    QTest::qWait(0);
    m_controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A connection kept for a next message ends with its test, as at quit.
    SmtpDelivery::releaseAll();
}

void MailingApp::usePort(const QString& listener)
{
    m_prefs->setValue(K::serverPort, m_server.port(listener));
}

void MailingApp::useAuthentication(int mechanism, const QString& user, const QString& password)
{
    m_prefs->setValue(K::selectedAuthentication, mechanism);
    m_prefs->setValue(K::loginUsername, user);
    m_prefs->setValue(K::loginPassword, password);
}

bool MailingApp::queueTeam(const QStringList& addresses)
{
    m_prefs->setValue(K::wholeGroup, true);
    ContactsWindow* picker = m_controller->contactsWindow();
    picker->setAddressBook(AddressBook::fromData(teamCards(addresses), QStringLiteral("test")), QStringLiteral("test"));
    return picker->selectGroup(QStringLiteral("Team")) && m_controller->hasPeopleQueue();
}

void MailingApp::setRecipient(const QString& address, const QString& name)
{
    field<QLineEdit>("to")->setText(address);
    field<QLineEdit>("name")->setText(name);
}

void MailingApp::setMessage(const QString& plainText)
{
    field<QTextEdit>("message")->setPlainText(plainText);
}

bool MailingApp::sendAndWait(int timeoutMs)
{
    m_controller->send();
    return waitUntilIdle(timeoutMs);
}

bool MailingApp::waitUntilIdle(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_controller->isRunning() && m_controller->openExchanges() == 0; },
                           timeoutMs);
}

bool MailingApp::waitForStatus(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_statuses.contains(text); }, timeoutMs);
}

QStringList MailingApp::datelessStatuses() const
{
    static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}"));
    QStringList lines = m_statuses;
    for (QString& line : lines)
        line.replace(date, QStringLiteral("DATE"));
    return lines;
}

bool linesMatch(const QStringList& actual, const QStringList& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QString& want = expected.at(i);
        if (want.startsWith(QLatin1Char('~'))) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(want.mid(1)));
            if (!pattern.match(actual.at(i)).hasMatch())
                return false;
        } else if (actual.at(i) != want) {
            return false;
        }
    }
    return true;
}

QJsonObject parseMessage(const QByteArray& message)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kParser)});
    python.waitForStarted();
    python.write(message);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    if (python.exitCode() != 0)
        qWarning().noquote() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// ---- PortForwarder -----------------------------------------------------------------------------

PortForwarder::PortForwarder(QObject* parent)
    : QObject(parent)
{
}

bool PortForwarder::listen(quint16 port)
{
    // "localhost" may name both loopback addresses; the client tries each.
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto* server = new QTcpServer(this);
        if (server->listen(address, port)) {
            connect(server, &QTcpServer::newConnection, this, [this, server] { forward(server); });
            m_servers.append(server);
        } else {
            delete server;
        }
    }
    return !m_servers.isEmpty() && m_servers.first()->serverAddress() == QHostAddress(QHostAddress::LocalHost);
}

void PortForwarder::forward(QTcpServer* server)
{
    while (QTcpSocket* in = server->nextPendingConnection()) {
        auto* out = new QTcpSocket(in);
        connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
        connect(out, &QTcpSocket::connected, in, [in, out] {
            out->write(in->readAll());
            connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            connect(in, &QTcpSocket::disconnected, out, [out] { out->disconnectFromHost(); });
        });
        connect(out, &QTcpSocket::errorOccurred, in, [in](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                in->abort();
        });
        out->connectToHost(QHostAddress::LocalHost, m_target);
    }
}

} // namespace e2e

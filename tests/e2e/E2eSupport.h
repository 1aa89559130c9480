#pragma once

#include "MainWindow.h"
#include "SmtpClient.h"
#include "VemkoController.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

class CredentialStore;
class Preferences;

namespace e2e {

/// The credentials the test server accepts.
inline const QString kUser = QStringLiteral("ann");
inline const QString kPassword = QStringLiteral("s3cret-word");
/// The access token the server's oauth listeners accept.
inline const QString kBearer = QStringLiteral("ya29.e2e-Bearer_0123456789abcdef");

/// The client's stage limits for whole runs: a stalled server is given up on within seconds, with
/// room left for a loaded machine running the sanitizer build.
SmtpTimeouts shortTimeouts();

/// The test SMTP server of scripts/, with certificates made for this run, on ports of its own.
/// It lives as long as one test program and records every message and every dialogue.
class TestServer
{
public:
    TestServer() = default;
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer();

    /// Makes the certificates and starts the server, with any further options of the server's;
    /// false (with a warning) when that fails.
    bool start(const QStringList& options = {});
    int port(const QString& listener) const;
    QString caFile() const;

    /// Every accepted message whose envelope names the address, oldest first.
    QList<QByteArray> messagesTo(const QString& address) const;
    /// The envelope of the latest message to the address: {"mail_from", "rcpt_tos", "listener"}.
    QJsonObject envelopeTo(const QString& address) const;

    /// The names of the transcripts written so far, to tell a run's own from earlier ones.
    QStringList transcriptNames() const;
    /// The transcripts of one listener that are not in `before`, each as its lines, once every one
    /// of them is closed (waits a few seconds for the server to finish writing).
    QList<QByteArrayList> newTranscripts(const QString& listener, const QStringList& before) const;
    /// Every transcript written so far, concatenated.
    QByteArray allTranscripts() const;

private:
    QString out() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_ports;
};

/// The real controller with the two effects a test cannot let happen: the alert sound and quitting.
class RecordingController : public VemkoController
{
public:
    using VemkoController::VemkoController;
    void beep() override { ++beeps; }
    void terminate() override { ++terminations; }

    int beeps = 0;
    int terminations = 0;
};

/// One test's application: its own preferences file, the controller with the real delivery
/// objects, and every status line it shows.
class MailingApp
{
public:
    MailingApp(TestServer& server, const QString& preferencesFile,
               std::shared_ptr<CredentialStore> credentials = nullptr);
    ~MailingApp();

    Preferences& prefs() { return *m_prefs; }
    RecordingController& controller() { return *m_controller; }
    TestServer& server() { return m_server; }

    /// A field of the main window by its object name ("to", "name", "subject", "message",
    /// "webPageOrFile", "spinner"), found rather than taken from the generated form.
    template<class Widget>
    Widget* field(const char* objectName)
    {
        return m_controller->mainWindow()->findChild<Widget*>(QLatin1String(objectName));
    }

    void usePort(const QString& listener);
    void useAuthentication(int mechanism, const QString& user = kUser, const QString& password = kPassword);
    /// Queues a whole group, one member per address (names "Person Member1", "Person Member2", …).
    bool queueTeam(const QStringList& addresses);
    void setRecipient(const QString& address, const QString& name);
    void setMessage(const QString& plainText);

    /// Presses Send and waits until the run has ended and no exchange is open.
    bool sendAndWait(int timeoutMs = 30000);
    bool waitUntilIdle(int timeoutMs = 30000);
    /// Waits until the status line has shown the text.
    bool waitForStatus(const QString& text, int timeoutMs = 30000);

    const QStringList& statuses() const { return m_statuses; }
    /// The status lines with every date replaced by "DATE".
    QStringList datelessStatuses() const;
    QString statusLog() const { return m_statuses.join(QLatin1Char('\n')); }

private:
    TestServer& m_server;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<RecordingController> m_controller;
    QStringList m_statuses;
};

/// The lines as expected, where an expected line that starts with "~" is a regular expression.
bool linesMatch(const QStringList& actual, const QStringList& expected);

/// The message as Python's email package (policy default) reads it: "subject", "from", "to"
/// (lists of {"name", "address"}), "type", "headers" (names), "defects", "date", "id", "mime",
/// "longest" (octets of the longest line), "bare_lf", and "parts", each with "type", "charset",
/// "cte", "filename", "bytes" (hex of the decoded payload) and, for a text part with a charset,
/// "text".
QJsonObject parseMessage(const QByteArray& message);

/// Passes every connection on to another port: lets a test server on a port chosen at run time
/// answer on a fixed port (465, where the client speaks TLS from the first byte).
class PortForwarder : public QObject
{
public:
    explicit PortForwarder(QObject* parent = nullptr);
    bool listen(quint16 port);
    void setTarget(quint16 port) { m_target = port; }

private:
    void forward(QTcpServer* server);

    QList<QTcpServer*> m_servers;
    quint16 m_target = 0;
};

} // namespace e2e

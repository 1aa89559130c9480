#pragma once

#include "ApplicationService.h"

#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

/// The test SMTP server of scripts/, for tests that drive the built application from outside: its
/// own certificates, a port per listener, and what arrived, read from the files it writes.
class OutsideServer
{
public:
    OutsideServer() = default;
    OutsideServer(const OutsideServer&) = delete;
    OutsideServer& operator=(const OutsideServer&) = delete;
    ~OutsideServer() { stop(); }

    /// Makes the certificates and starts the server; false when either fails.
    bool start()
    {
        const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
        if (QProcess::execute(scripts + QStringLiteral("make-test-certs"), {m_dir.filePath(QStringLiteral("certs"))}) !=
            0)
            return false;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(scripts + QStringLiteral("smtp-test-server"),
                        {QStringLiteral("--certs"), m_dir.filePath(QStringLiteral("certs")), QStringLiteral("--out"),
                         m_dir.filePath(QStringLiteral("out"))});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(30000))
            return false;
        m_ports = QJsonDocument::fromJson(m_process.readLine()).object()[QStringLiteral("ports")].toObject();
        return port() > 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    int port(const QString& listener = QStringLiteral("plain")) const { return m_ports[listener].toInt(); }
    /// Where it keeps its certificates ("certs") and writes what arrives ("out").
    QString folder() const { return m_dir.path(); }

    /// Accepted messages whose envelope names the address.
    int timesMailed(const QString& address) const
    {
        int times = 0;
        const QDir messages(m_dir.filePath(QStringLiteral("out/messages")));
        for (const QString& name : messages.entryList({QStringLiteral("*.json")})) {
            QFile file(messages.filePath(name));
            if (file.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(file.readAll())
                                                      .object()[QStringLiteral("rcpt_tos")]
                                                      .toArray()
                                                      .contains(address))
                ++times;
        }
        return times;
    }

    /// Dialogues that named the address in RCPT, accepted or not.
    int connectionsFor(const QString& address) const
    {
        int times = 0;
        const QByteArray rcpt = QByteArray("RCPT TO:<") + address.toUtf8() + QByteArray(">");
        const QDir transcripts(m_dir.filePath(QStringLiteral("out/transcripts")));
        for (const QString& name : transcripts.entryList(QDir::Files)) {
            QFile file(transcripts.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(rcpt))
                ++times;
        }
        return times;
    }

    /// The preferences of a plain-text run through this server, in the test's own home.
    void writePreferences(std::initializer_list<std::pair<const char*, QVariant>> more = {}) const
    {
        QSettings prefs(QDir::homePath() + QStringLiteral("/.config/Corvane Software/Vemko.conf"),
                        QSettings::IniFormat);
        prefs.setValue(QStringLiteral("senderEmail"), QStringLiteral("me@example.org"));
        prefs.setValue(QStringLiteral("senderName"), QStringLiteral("Me"));
        prefs.setValue(QStringLiteral("serverAddress"), QStringLiteral("localhost"));
        prefs.setValue(QStringLiteral("serverPort"), port());
        prefs.setValue(QStringLiteral("selectedContentType"), 1);
        for (const auto& [key, value] : more)
            prefs.setValue(QString::fromLatin1(key), value);
        prefs.sync();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_ports;
};

/// The built application as a user's script meets it: started offscreen, driven over D-Bus, read
/// through its log.
namespace outside {

/// Starts the binary of the build (VEMKO_BINARY) on the offscreen platform.
inline bool startApplication(QProcess& process, const QStringList& arguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VEMKO_BINARY), arguments);
    return process.waitForStarted();
}

/// One action of the running application; false when it did not answer.
inline bool activateAction(const QString& name, const QString& parameter = {})
{
    QDBusInterface app(ApplicationService::applicationId, ApplicationService::objectPath,
                       QStringLiteral("org.freedesktop.Application"));
    QVariantList parameters;
    if (!parameter.isEmpty())
        parameters << QVariant::fromValue(QDBusVariant(parameter));
    return app.call(QStringLiteral("ActivateAction"), name, parameters, QVariantMap()).type() ==
           QDBusMessage::ReplyMessage;
}

inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko");
}

inline QByteArray applicationLog()
{
    QFile file(dataFolder() + QStringLiteral("/Vemko.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace outside

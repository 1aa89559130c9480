#pragma once

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

/// scripts/imap-test-server, started by the test: a small IMAP server with the test CA's
/// certificate that loses the connection in the middle of the appends it is told to, for what a
/// real server will not do on request. It ends with the test (its stdin closes).
class TestImapServer
{
public:
    static constexpr const char* User = "ada@example.org";
    static constexpr const char* Password = "imap secret";

    /// Starts the server; `drops` are the appends (counted from 1) whose connection is lost.
    bool start(const QString& certificates, const QList<int>& drops)
    {
        QStringList arguments{
            QStringLiteral("--certs"), certificates,        QStringLiteral("--out"),      m_dir.path(),
            QStringLiteral("--user"),  QLatin1String(User), QStringLiteral("--password"), QLatin1String(Password)};
        for (const int drop : drops)
            arguments << QStringLiteral("--drop-append") << QString::number(drop);
        if (drops.isEmpty())
            arguments << QStringLiteral("--drop-append") << QStringLiteral("0");
        m_process.setProgram(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/imap-test-server"));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20'000))
            return false;
        const QJsonObject ports =
            QJsonDocument::fromJson(m_process.readLine()).object()[QStringLiteral("ports")].toObject();
        m_starttlsPort = ports[QStringLiteral("starttls")].toInt();
        m_implicitPort = ports[QStringLiteral("implicit")].toInt();
        return m_starttlsPort > 0 && m_implicitPort > 0;
    }

    ~TestImapServer()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5'000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    int starttlsPort() const { return m_starttlsPort; }
    int implicitPort() const { return m_implicitPort; }

    /// What happened, one line an event ("connect starttls", "login ada@example.org",
    /// "append-dropped 1", "append-stored 2 Sent (\Seen)").
    QStringList events() const
    {
        QFile file(m_dir.filePath(QStringLiteral("events.log")));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

    /// The stored messages, byte for byte, in the order they were stored.
    QByteArrayList stored() const
    {
        QByteArrayList messages;
        for (const QString& name : QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile file(m_dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                messages << file.readAll();
        }
        return messages;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_starttlsPort = 0;
    int m_implicitPort = 0;
};

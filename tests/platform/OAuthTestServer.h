/*
 * Runs the OAuth test server script as a child process and gives a test its base address and the
 * files it writes. start() must succeed before base() is of use, since the address comes from the
 * first line the script prints. The destructor ends the process, and the output folder goes with
 * the object.
 */
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

/// scripts/oauth-test-server, started on 127.0.0.1 for one test and ended with it.
class OAuthTestServer
{
public:
    bool start(const QStringList& options)
    {
        const QString scripts = qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(scripts + QStringLiteral("oauth-test-server"),
                        QStringList{QStringLiteral("--out"), m_out.path()} + options);
        if (!m_process.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        // Waits for a whole line, since the output may arrive in pieces and half a line would not
        // parse as JSON.
        while (!m_process.canReadLine() && waited.elapsed() < 30'000)
            m_process.waitForReadyRead(1000);
        // A missing or malformed line gives an empty base, which start() reports as failure.
        m_base = QJsonDocument::fromJson(m_process.readLine()).object().value(QLatin1String("base")).toString();
        return !m_base.isEmpty();
    }
    ~OAuthTestServer()
    {
        m_process.closeWriteChannel(); // the server ends when its stdin closes
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    QString base() const { return m_base; }
    /// The lines of one of its files, oldest first: "access-tokens", "refresh-tokens" or "requests.log".
    QStringList issued(const QString& kind) const
    {
        QFile file(m_out.path() + QLatin1Char('/') + kind);
        // A file that cannot be opened, for instance because it does not exist yet, counts as
        // having no lines.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString outFolder() const { return m_out.path(); }

private:
    QTemporaryDir m_out;
    QProcess m_process;
    QString m_base;
};

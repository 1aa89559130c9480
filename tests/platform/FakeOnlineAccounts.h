#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

/// tests/platform/fake-online-accounts on the test's private session bus, with the given accounts.
class FakeOnlineAccounts
{
public:
    bool start(const QJsonArray& accounts)
    {
        QFile file(m_dir.path() + QStringLiteral("/accounts.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(accounts).toJson()) < 0)
            return false;
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(qEnvironmentVariable("VEMKO_SOURCE_DIR") +
                            QStringLiteral("/tests/platform/fake-online-accounts"),
                        {file.fileName()});
        return m_process.waitForStarted() && m_process.waitForReadyRead(30'000) &&
               m_process.readLine().trimmed() == "ready";
    }
    ~FakeOnlineAccounts()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    /// The accounts asked for a token so far, one entry per request.
    QStringList tokenRequests()
    {
        m_process.waitForReadyRead(100);
        // Only the service's own report lines: anything else a loaded machine makes it print is no request.
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine().trimmed());
            if (line.startsWith(QLatin1String("GetAccessToken ")))
                m_requests << line.section(QLatin1Char(' '), 1);
            else if (!line.isEmpty())
                qWarning("fake-online-accounts said: %s", qPrintable(line));
        }
        return m_requests;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_requests;
};

/// One account of the stand-in service.
inline QJsonObject account(const QString& id, const QString& email, const QString& token, QJsonObject more = {})
{
    more.insert(QStringLiteral("id"), id);
    more.insert(QStringLiteral("email"), email);
    more.insert(QStringLiteral("token"), token);
    return more;
}

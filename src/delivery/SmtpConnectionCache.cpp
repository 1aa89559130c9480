/*
 * Holds one SMTP client between deliveries and decides when it ends. keep() takes ownership and
 * starts the idle timer; take() hands the client back when the key matches and closes it
 * otherwise. A client told to close stays a child of the cache until one of its end signals brings
 * it to ended(), so closing clients may exist beside the kept one. closeAll() therefore goes
 * through the children, not m_kept.
 */
#include "SmtpConnectionCache.h"

#include "LocalizedStrings.h"
#include "LogFile.h"
#include "SmtpClient.h"

#include <QCoreApplication>

namespace {

SmtpConnectionCache::Limits& processLimits()
{
    static SmtpConnectionCache::Limits limits;
    return limits;
}

/// How long closeAll waits for each server's answer to QUIT.
constexpr std::chrono::milliseconds QuitWait{1000};

} // namespace

SmtpConnectionCache& SmtpConnectionCache::instance()
{
    // A Qt object of the main thread, like the clients it holds: it goes with the application
    // object, if closeAll has not emptied it before.
    static QPointer<SmtpConnectionCache> cache;
    if (!cache) {
        cache = new SmtpConnectionCache;
        qAddPostRoutine([] { delete cache.data(); });
    }
    return *cache;
}

SmtpConnectionCache::SmtpConnectionCache()
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_kept.client)
            close(m_kept.client);
    });
}

SmtpConnectionCache::~SmtpConnectionCache() = default;

void SmtpConnectionCache::setLimits(const Limits& limits)
{
    processLimits() = limits;
}

SmtpConnectionCache::Limits SmtpConnectionCache::limits()
{
    return processLimits();
}

bool SmtpConnectionCache::mayCarryAnother(int messages, std::chrono::steady_clock::time_point opened)
{
    // Both bounds are exclusive: with the default limit of 100, a count of 99 still passes and 100
    // does not.
    const Limits& limits = processLimits();
    return messages < limits.messages && std::chrono::steady_clock::now() - opened < limits.age;
}

void SmtpConnectionCache::keep(const Key& key, const Connection& connection)
{
    SmtpClient* client = connection.client;
    if (!client)
        return;
    if (m_kept.client)
        close(m_kept.client);
    client->setParent(this);
    // Connected before reset(), so that a connection ending during RSET or while idle reaches
    // ended().
    for (auto signal :
         {&SmtpClient::connectionLost, &SmtpClient::connectionTimedOut, &SmtpClient::connectionTerminated})
        connect(client, signal, this, [this, client] { ended(client); });
    m_key = key;
    m_kept = connection;
    client->reset();
    m_idle.start(processLimits().idle);
}

std::optional<SmtpConnectionCache::Connection> SmtpConnectionCache::take(const Key& key)
{
    if (!m_kept.client)
        return std::nullopt;
    if (m_key != key) {
        close(m_kept.client);
        return std::nullopt;
    }
    // Copied first, because forget() clears m_kept.
    const Connection taken = m_kept;
    forget();
    // Without this, a later loss would also run ended() and delete a client the caller now owns.
    taken.client->disconnect(this);
    taken.client->setParent(nullptr);
    return taken;
}

void SmtpConnectionCache::forget()
{
    m_idle.stop();
    m_key.reset();
    m_kept = {};
}

void SmtpConnectionCache::close(SmtpClient* client)
{
    if (client == m_kept.client)
        forget();
    client->close();
}

// May run for a client closed earlier while a newer one is kept: the comparison leaves the newer
// one and its idle timer alone.
void SmtpConnectionCache::ended(SmtpClient* client)
{
    // No message has this connection any more: the log alone says that it has ended.
    if (client == m_kept.client)
        forget();
    logStatusLine(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Connection closed. Done.")));
    client->deleteLater();
}

void SmtpConnectionCache::closeAll()
{
    forget();
    const QList<SmtpClient*> clients = findChildren<SmtpClient*>(Qt::FindDirectChildrenOnly);
    for (SmtpClient* client : clients) {
        client->closeAndWait(QuitWait);
        delete client;
    }
}

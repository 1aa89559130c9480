#include "CredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Vemko");

// QtKeychain answers asynchronously; the callers need the answer now. False when it never came.
bool runJob(QKeychain::Job& job)
{
    bool finished = false;
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // Long enough to answer an unlock prompt; a store that never answers is no store.
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

/// Whether a Secret Service or KWallet runs, or the bus can start one. Without either, a job
/// would only wait for a timeout.
bool storeReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    static const QStringList names{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                   QStringLiteral("org.kde.kwalletd5")};
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    for (const QString& name : names) {
        if (bus.interface()->isServiceRegistered(name) || (activatable.isValid() && activatable.value().contains(name)))
            return true;
    }
    return false;
}

} // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& key)
{
    if (!storeReachable())
        return {Status::Unavailable, {}};
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job))
        return {Status::Unavailable, {}};
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Found, job.textData()};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}};
    default:
        return {Status::Unavailable, {}};
    }
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret)
{
    if (!storeReachable())
        return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job) && job.error() == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key)
{
    if (!storeReachable())
        return false;
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return runJob(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

std::shared_ptr<CredentialStore> defaultCredentialStore()
{
    return std::make_shared<KeychainCredentialStore>();
}

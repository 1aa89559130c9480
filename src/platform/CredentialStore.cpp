#include "CredentialStore.h"

#include <QCoreApplication>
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

void CredentialStore::readLater(const QString& key, std::chrono::milliseconds,
                                std::function<void(const ReadResult&)> done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), result = read(key)] { done(result); },
        Qt::QueuedConnection);
}

void KeychainCredentialStore::readLater(const QString& key, std::chrono::milliseconds deadline,
                                        std::function<void(const ReadResult&)> done)
{
    if (!storeReachable()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done)] {
                done({Status::Unavailable, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(kService);
    // Deleted here, not by the job itself: the store runs its next job only once this one is gone, so
    // an answer that writes (moving a password out of the preferences) must come after the deletion,
    // and a deferred deletion would wait for the event loop that the write's own wait runs nested in.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    // Whichever comes first, the store's answer or the deadline, is the one answer.
    auto answer = std::make_shared<std::function<void(const ReadResult&)>>(std::move(done));
    auto* timer = new QTimer(job);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, QCoreApplication::instance(), [answer] {
        if (const auto then = std::exchange(*answer, nullptr))
            then({Status::Unavailable, {}});
    });
    QObject::connect(job, &QKeychain::Job::finished, QCoreApplication::instance(), [answer](QKeychain::Job* ended) {
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(ended);
        ReadResult result{Status::Unavailable, {}};
        if (read->error() == QKeychain::NoError)
            result = {Status::Found, read->textData()};
        else if (read->error() == QKeychain::EntryNotFound)
            result = {Status::NotFound, {}};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, ended, result] {
                delete ended;
                if (const auto then = std::exchange(*answer, nullptr))
                    then(result);
            },
            Qt::QueuedConnection);
    });
    // A store that never answers leaves its job behind; the timer goes with it, or when it fires.
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start(deadline);
    job->start();
}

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

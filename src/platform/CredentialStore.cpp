#include "CredentialStore.h"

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

} // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& key)
{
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
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job) && job.error() == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return runJob(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

std::shared_ptr<CredentialStore> defaultCredentialStore()
{
    return std::make_shared<KeychainCredentialStore>();
}

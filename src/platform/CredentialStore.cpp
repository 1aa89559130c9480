#include "CredentialStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Vemko");

// QtKeychain answers asynchronously; the callers need the answer now.
void runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    runJob(job);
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
    runJob(job);
    return job.error() == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    runJob(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

std::shared_ptr<CredentialStore> defaultCredentialStore()
{
    return std::make_shared<KeychainCredentialStore>();
}

#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

/// The per-user secure store of passwords, behind the little the settings need of it.
class CredentialStore
{
public:
    enum class Status
    {
        Found,
        NotFound,
        Unavailable, ///< no store is reachable, or it refused access
    };
    struct ReadResult
    {
        Status status = Status::Unavailable;
        QString secret;
    };

    virtual ~CredentialStore() = default;
    virtual ReadResult read(const QString& key) = 0;
    /// Reads without waiting: `done` is called once, from the event loop, with the answer, or
    /// with Unavailable when none came within the deadline. By default the answer of read().
    virtual void readLater(const QString& key, std::chrono::milliseconds deadline,
                           std::function<void(const ReadResult&)> done);
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual bool remove(const QString& key) = 0;
};

/// The desktop's Secret Service or KWallet through QtKeychain, under the service name "Vemko".
/// Never falls back to storing a secret in the clear.
class KeychainCredentialStore : public CredentialStore
{
public:
    ReadResult read(const QString& key) override;
    void readLater(const QString& key, std::chrono::milliseconds deadline,
                   std::function<void(const ReadResult&)> done) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;
};

std::shared_ptr<CredentialStore> defaultCredentialStore();

#pragma once

#include "CredentialStore.h"

#include <QMap>

/// An in-memory credential store that can also play an unreachable one.
class FakeCredentialStore : public CredentialStore
{
public:
    bool reachable = true;
    QMap<QString, QString> entries;
    int writes = 0;

    ReadResult read(const QString& key) override
    {
        if (!reachable)
            return {Status::Unavailable, {}};
        if (!entries.contains(key))
            return {Status::NotFound, {}};
        return {Status::Found, entries.value(key)};
    }
    bool write(const QString& key, const QString& secret) override
    {
        if (!reachable)
            return false;
        ++writes;
        entries.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override
    {
        entries.remove(key);
        return reachable;
    }
};

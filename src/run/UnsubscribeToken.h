#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

/// The token of an unsubscribe link or mail: it names the run and, through a keyed digest, the
/// person, without showing the address. "<run id>-<mac>": the run id is 8 base32 letters, the mac
/// the first 80 bits of HMAC-SHA256(key, run id + address) in base32. Only the journal of that run,
/// with this installation's key, maps it back to an address.
namespace UnsubscribeToken {

/// "unsubscribe.key" in the data folder: 32 random bytes, made 0600 the first time; empty when
/// it can be neither read nor made.
QString defaultKeyPath();
QByteArray installationKey(const QString& path = defaultKeyPath());
/// A fresh run id.
QString newRunId();
QString make(const QByteArray& key, const QString& runId, const QString& address);

struct Parts
{
    QString runId;
    QString mac;
};
/// Every token in a text (a subject, a pasted message), each once, in lower case.
QStringList findIn(const QString& text);
std::optional<Parts> parse(const QString& token);
/// Whether the token was made for this address in this run with this key.
bool matches(const QByteArray& key, const QString& token, const QString& address);
/// The same for a token parsed once, to try against each person of a run.
bool matches(const QByteArray& key, const Parts& token, const QString& address);

} // namespace UnsubscribeToken

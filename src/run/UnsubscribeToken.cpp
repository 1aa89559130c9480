/*
 * Makes and checks the tokens that stand for one person in one run. A token joins a random run id
 * to a shortened HMAC over that id and the address, so checking one means computing the HMAC again
 * for a candidate address and comparing. Both directions go through macFor(), and both need the
 * same key file.
 */
#include "UnsubscribeToken.h"

#include "EmailAddress.h"
#include "PrivateFiles.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kMacBytes = 10;  // 80 bits: 16 base32 letters
constexpr int kRunIdBytes = 5; // 8 base32 letters

/// RFC 4648 base32 in lower case, without padding; whole 5-byte groups only, as the token uses.
QString base32(const QByteArray& bytes)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString text;
    // Bits already written are never cleared: the mask of 31 hides them and the shifts push them
    // out at the top. At most 12 bits are pending at a time.
    quint64 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            text.append(QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    // Not reached by the token's own inputs: 5 bytes are 40 bits and 10 bytes are 80, both
    // multiples of 5.
    if (bits > 0)
        text.append(QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]));
    return text;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString macFor(const QByteArray& key, const QString& runId, const QString& address)
{
    // The address in the form every comparison uses: a reply that comes back in other letter cases
    // or with the other IDNA form still names the same person.
    const QByteArray message = runId.toLower().toUtf8() + '\n' + comparableAddress(address).toUtf8();
    // Any change to the message above, or to comparableAddress(), changes the digest, and tokens
    // already mailed would no longer match.
    return base32(QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).left(kMacBytes));
}

} // namespace

namespace UnsubscribeToken {

QString defaultKeyPath()
{
    const QString folder = PrivateFiles::dataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/unsubscribe.key");
}

QByteArray installationKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == kKeyBytes)
            return key;
    }
    if (path == defaultKeyPath())
        PrivateFiles::makeDataFolder();
    // Reached when no key of exactly 32 bytes could be read. Tokens made with another key do not
    // match under the new one.
    const QByteArray key = randomBytes(kKeyBytes);
    QSaveFile save(path);
    // The permissions are set before the key is written, so its bytes are never in a file open to
    // others. Without commit() nothing appears at the path.
    if (!save.open(QIODevice::WriteOnly) || !save.setPermissions(PrivateFiles::kFile) || save.write(key) != kKeyBytes ||
        !save.commit())
        return {};
    return key;
}

QString newRunId()
{
    return base32(randomBytes(kRunIdBytes));
}

QString make(const QByteArray& key, const QString& runId, const QString& address)
{
    return runId.toLower() + QLatin1Char('-') + macFor(key, runId, address);
}

QStringList findIn(const QString& text)
{
    // The look-around keeps a longer run of base32 characters from being cut to size: nine before
    // the dash are no run id, not one with a stray letter in front.
    static const QRegularExpression token(QStringLiteral("(?<![a-z2-7])([a-z2-7]{8})-([a-z2-7]{16})(?![a-z2-7])"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString lower = it.next().captured().toLower();
        if (!found.contains(lower))
            found.append(lower);
    }
    return found;
}

std::optional<Parts> parse(const QString& token)
{
    const QStringList found = findIn(token);
    // Only blanks may surround the token; with other text around it, the found 25 characters are
    // fewer than the trimmed input.
    if (found.size() != 1 || found.front().size() != token.trimmed().size())
        return std::nullopt;
    return Parts{found.front().left(8), found.front().mid(9)};
}

bool matches(const QByteArray& key, const QString& token, const QString& address)
{
    const std::optional<Parts> parts = parse(token);
    return parts && matches(key, *parts, address);
}

bool matches(const QByteArray& key, const Parts& token, const QString& address)
{
    // HMAC also works with an empty key, so a missing one has to be refused here. The digest is
    // compared as lower case, the form parse() returns.
    return !key.isEmpty() && macFor(key, token.runId, address) == token.mac;
}

} // namespace UnsubscribeToken

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

/// A message the SMTP dialogue writes out piece by piece, so that a large one never stands whole
/// in memory: its RFC 5322 bytes are produced again on every writeTo, the same each time.
class OutgoingMessage
{
public:
    /// Takes the next piece of the message; it may throw, and writeTo passes that on.
    using Sink = std::function<void(const char* data, qsizetype size)>;

    virtual ~OutgoingMessage() = default;
    /// Writes the whole message to the sink, in pieces of any size.
    virtual void writeTo(const Sink& sink) const = 0;
    /// Re-encodes every part whose content has 8-bit bytes to 7 bits (quoted-printable for text,
    /// base64 for anything else), for a server without 8BITMIME; headers stay as they are.
    virtual void makeSevenBit() = 0;
    /// About how many bytes writeTo gives, for time limits; need not be exact.
    virtual qint64 sizeHint() const = 0;
    /// What writeTo would give, when the message holds it whole already: a sender may take it as it
    /// stands rather than copy it piece by piece. None otherwise.
    virtual std::optional<QByteArray> heldBytes() const { return std::nullopt; }
};

/// A message that is already a byte string.
std::shared_ptr<OutgoingMessage> messageFromBytes(const QByteArray& rfc5322);

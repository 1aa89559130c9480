#pragma once

#include <QByteArray>

typedef struct _GMimeMessage GMimeMessage;

/// Makes an RFC 5322 message fit a channel without 8BITMIME (RFC 6152): its 8-bit parts are
/// re-encoded, text as quoted-printable and everything else as base64, with GMime.
namespace TransferEncoding {

/// True when a byte of the message has its eighth bit set.
bool hasEightBitBytes(const QByteArray& message);
/// The same for a piece of one; a word at a time, for whole messages.
bool hasEightBitBytes(const char* data, qsizetype size);
/// The message with every part whose content holds 8-bit bytes re-encoded to 7 bits; parts
/// already in 7 bits, quoted-printable or base64 pass unchanged, and so do the headers. Line ends
/// come out as CRLF. A message GMime cannot parse comes back as it was.
QByteArray toSevenBit(const QByteArray& message);
/// The same on a message GMime holds, in place; true when a part changed.
bool makeSevenBit(GMimeMessage* message);

} // namespace TransferEncoding

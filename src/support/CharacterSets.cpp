#include "CharacterSets.h"

#include <QStringDecoder>
#include <QStringEncoder>

std::optional<CharacterSetCodec> codecFor(CharacterSet set)
{
    switch (set) {
    case CharacterSet::Utf8:
        return CharacterSetCodec{"UTF-8", "utf-8"};
    case CharacterSet::UsAscii:
        return CharacterSetCodec{"US-ASCII", "us-ascii"};
    case CharacterSet::Latin1:
        return CharacterSetCodec{"ISO-8859-1", "iso-8859-1"};
    case CharacterSet::ShiftJis:
        return CharacterSetCodec{"Shift_JIS", "Shift_JIS"};
    }
    return std::nullopt; // a stored value no choice names
}

std::optional<QByteArray> encodeExactly(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    QStringDecoder decoder(encoding);
    if (!encoder.isValid() || !decoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    // A lossy encoder may answer without an error: only a round trip proves nothing was lost.
    const QString back = decoder.decode(bytes);
    if (decoder.hasError() || back != text)
        return std::nullopt;
    return bytes;
}

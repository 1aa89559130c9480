#include "CharacterSets.h"

#include <QStringDecoder>
#include <QStringEncoder>

std::optional<CharacterSet> characterSetForIndex(int index)
{
    switch (index) {
    case 0:
        return CharacterSet{"UTF-8", "utf-8"};
    case 1:
        return CharacterSet{"US-ASCII", "us-ascii"};
    case 2:
        return CharacterSet{"ISO-8859-1", "iso-8859-1"};
    case 3:
        return CharacterSet{"Shift_JIS", "Shift_JIS"};
    default:
        return std::nullopt;
    }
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

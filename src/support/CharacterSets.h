#pragma once

#include "MailSettings.h"

#include <QByteArray>
#include <QString>
#include <optional>

/// How a character set is written: its codec and its label.
struct CharacterSetCodec
{
    const char* encoding; ///< the codec name for QStringEncoder/QStringDecoder
    const char* label;    ///< the charset label of a body part and of an HTML document
};

/// UTF-8, US-ASCII, ISO-8859-1 or Shift_JIS; none for a value no choice names. Shift_JIS is
/// labelled by its registered name: readers do not know "shift-jis".
std::optional<CharacterSetCodec> codecFor(CharacterSet set);

/// The text in the encoding, or none when the encoding cannot carry every one of its characters.
std::optional<QByteArray> encodeExactly(const QString& text, const char* encoding);

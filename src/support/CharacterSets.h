#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// One of the character sets a message can be written in.
struct CharacterSet
{
    const char* encoding; ///< the codec name for QStringEncoder/QStringDecoder
    const char* label;    ///< the charset label of a body part and of an HTML document
};

/// By the settings index: 0 UTF-8, 1 US-ASCII, 2 ISO-8859-1, 3 Shift_JIS; none for any other.
/// Shift_JIS is labelled by its registered name: readers do not know "shift-jis".
std::optional<CharacterSet> characterSetForIndex(int index);

/// The text in the encoding, or none when the encoding cannot carry every one of its characters.
std::optional<QByteArray> encodeExactly(const QString& text, const char* encoding);

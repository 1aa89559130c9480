#pragma once

#include <QString>
#include <optional>

class QTextDocument;

/// The character sets a message can be written in, by their settings index.
struct CharacterSet
{
    const char* encoding;  ///< the codec name for QStringEncoder/QStringDecoder
    const char* htmlLabel; ///< the label declared in an HTML document
};
/// 0 UTF-8, 1 US-ASCII, 2 ISO-8859-1, 3 Shift_JIS; any other index is written as UTF-8.
CharacterSet characterSet(int index);

/// The rich text as a complete HTML document in the character set: its charset declaration names
/// the set, and characters the set cannot hold become numeric character references. The document
/// is encoded and decoded back, so the answer holds only what the set can carry; none when that
/// fails.
std::optional<QString> exportHtml(const QTextDocument& document, int characterSetIndex);

/// Replaces every character the encoding cannot hold by a numeric character reference.
QString withCharacterReferences(const QString& html, const char* encoding);

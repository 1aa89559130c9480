#pragma once

#include <QString>
#include <optional>

class QTextDocument;

/// The rich text as a complete HTML document in the character set (UTF-8 for an index outside the
/// table): its charset declaration names
/// the set, and characters the set cannot hold become numeric character references. The document
/// is encoded and decoded back, so the answer holds only what the set can carry; none when that
/// fails.
std::optional<QString> exportHtml(const QTextDocument& document, int characterSetIndex);

/// Replaces every character the encoding cannot hold by a numeric character reference.
QString withCharacterReferences(const QString& html, const char* encoding);

#pragma once

#include "MailSettings.h"

#include <QString>
#include <optional>

class QTextDocument;

/// The rich text as a complete HTML document in the character set (UTF-8 for an index outside the
/// table): its charset declaration names the set, and characters the set cannot hold become
/// numeric character references. The markup is what a mail reader understands: indents are
/// margins and no property private to the editor is left. The document is encoded and decoded
/// back, so the answer holds only what the set can carry; none when that fails.
std::optional<QString> exportHtml(const QTextDocument& document, CharacterSet characterSet);

/// The rich text as plain text for the text/plain part beside the HTML: one line per paragraph,
/// list items as "- " or "1. " (two blanks more per nested level), a link as "text <address>"
/// (just the address when that is its text).
QString plainTextRendering(const QTextDocument& document);

/// Replaces every character the encoding cannot hold by a numeric character reference.
QString withCharacterReferences(const QString& html, const char* encoding);

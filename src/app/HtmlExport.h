#pragma once

#include "InlineImage.h"
#include "MailSettings.h"

#include <QString>
#include <optional>

class QTextDocument;

/// The rich text as a complete HTML document for a mail reader, and the images it shows.
struct ExportedHtml
{
    QString html;
    /// The images placed in the editor (pasted, dropped or inserted), each named in html by
    /// "cid:" and sent beside it; images on the web stay links to the web.
    InlineImages images;
};

/// The rich text as a complete HTML document in the character set (UTF-8 for an index outside the
/// table): its charset declaration names the set, and characters the set cannot hold become
/// numeric character references. The markup is a subset every mail reader shows alike: paragraphs
/// and line breaks, bold, italic and underline, the colours, fonts and sizes the user chose, links,
/// lists, alignment and indents, images; inline styles only, nothing private to the editor, and an
/// empty line is a line break rather than an empty paragraph. An image the recipient could not
/// reach (a data: address, a file) becomes a part of the message; one that cannot be read is left
/// out. None when the document cannot be written in the set.
std::optional<ExportedHtml> exportMessageHtml(const QTextDocument& document, CharacterSet characterSet);
/// The HTML of exportMessageHtml alone.
std::optional<QString> exportHtml(const QTextDocument& document, CharacterSet characterSet);

/// The rich text as plain text for the text/plain part beside the HTML: one line per paragraph,
/// list items as "- " or "1. " (two blanks more per nested level), a link as "text <address>"
/// (just the address when that is its text).
QString plainTextRendering(const QTextDocument& document);

/// Replaces every character the encoding cannot hold by a numeric character reference.
QString withCharacterReferences(const QString& html, const char* encoding);

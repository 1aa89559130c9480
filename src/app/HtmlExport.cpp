#include "HtmlExport.h"

#include "CharacterSets.h"

#include <QTextDocument>

QString withCharacterReferences(const QString& html, const char* encoding)
{
    if (encodeExactly(html, encoding))
        return html;
    QString out;
    out.reserve(html.size());
    // Whole code points, so a surrogate pair becomes one reference.
    for (qsizetype i = 0; i < html.size();) {
        const qsizetype width = (html.at(i).isHighSurrogate() && i + 1 < html.size()) ? 2 : 1;
        const QString character = html.mid(i, width);
        if (encodeExactly(character, encoding))
            out += character;
        else
            out += QStringLiteral("&#%1;").arg(character.toUcs4().value(0));
        i += width;
    }
    return out;
}

std::optional<QString> exportHtml(const QTextDocument& document, int characterSetIndex)
{
    const CharacterSet set = characterSetForIndex(characterSetIndex).value_or(*characterSetForIndex(0));
    QString html = document.toHtml();
    html.replace(QStringLiteral("<meta charset=\"utf-8\" />"),
                 QStringLiteral("<meta charset=\"%1\" />").arg(QLatin1String(set.label)));
    html = withCharacterReferences(html, set.encoding);

    // Encoded and decoded back in the set: the round trip of encodeExactly gives the same text.
    const std::optional<QByteArray> bytes = encodeExactly(html, set.encoding);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return html;
}

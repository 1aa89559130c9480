#include "HtmlExport.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextDocument>

namespace {

bool roundTrips(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    QStringDecoder decoder(encoding);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == text;
}

} // namespace

CharacterSet characterSet(int index)
{
    switch (index) {
    case 1:
        return {"US-ASCII", "us-ascii"};
    case 2:
        return {"ISO-8859-1", "iso-8859-1"};
    case 3:
        return {"Shift_JIS", "Shift_JIS"};
    default:
        return {"UTF-8", "utf-8"};
    }
}

QString withCharacterReferences(const QString& html, const char* encoding)
{
    if (roundTrips(html, encoding))
        return html;
    QString out;
    out.reserve(html.size());
    // Whole code points, so a surrogate pair becomes one reference.
    for (qsizetype i = 0; i < html.size();) {
        const qsizetype width = (html.at(i).isHighSurrogate() && i + 1 < html.size()) ? 2 : 1;
        const QString character = html.mid(i, width);
        if (roundTrips(character, encoding))
            out += character;
        else
            out += QStringLiteral("&#%1;").arg(character.toUcs4().value(0));
        i += width;
    }
    return out;
}

std::optional<QString> exportHtml(const QTextDocument& document, int characterSetIndex)
{
    const CharacterSet set = characterSet(characterSetIndex);
    QString html = document.toHtml();
    html.replace(QStringLiteral("<meta charset=\"utf-8\" />"),
                 QStringLiteral("<meta charset=\"%1\" />").arg(QLatin1String(set.htmlLabel)));
    html = withCharacterReferences(html, set.encoding);

    QStringEncoder encoder(set.encoding);
    QStringDecoder decoder(set.encoding);
    if (!encoder.isValid() || !decoder.isValid())
        return std::nullopt;
    const QByteArray bytes = encoder.encode(html);
    if (encoder.hasError() || bytes.isEmpty())
        return std::nullopt;
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

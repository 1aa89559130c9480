#include "SingleLine.h"

#include <algorithm>

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

QString singleLine(QStringView text, qsizetype maxLength)
{
    QString line;
    line.reserve(std::min(text.size(), maxLength) + 8);
    bool inBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (line.size() >= maxLength) {
            line.append(QChar(0x2026));
            return line;
        }
        const char16_t c = text.at(i).unicode();
        if (isLineBreak(c)) {
            // CRLF, or a run of empty lines, is one break.
            if (!inBreak && !line.isEmpty())
                line.append(QLatin1String(" / "));
            inBreak = true;
            continue;
        }
        inBreak = false;
        if (c == u'\t')
            line.append(QLatin1Char(' '));
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            line.append(QLatin1String("\\x") + QString::number(unsigned(c), 16).toUpper().rightJustified(2, u'0'));
        else
            line.append(QChar(c));
    }
    if (line.endsWith(QLatin1String(" / ")))
        line.chop(3);
    return line;
}

bool removeControlCharacters(QString& text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
    };
    // Most values hold none: look before touching (and detaching) the string.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return false;
    text.removeIf(isControl);
    return true;
}

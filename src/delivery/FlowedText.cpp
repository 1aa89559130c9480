#include "FlowedText.h"

#include <QStringList>

namespace {

bool needsStuffing(QStringView line)
{
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('>')) ||
           line.startsWith(QLatin1String("From "));
}

void appendLine(QStringList& out, QStringView line)
{
    out.append(needsStuffing(line) ? QLatin1Char(' ') + line : line.toString());
}

} // namespace

QString flowedText(const QString& text, int width)
{
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    QStringList out;
    bool finalLineEnd = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line(lines.at(n));
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
            --end;
        line = line.left(end);
        if (n > 0 && n == lines.size() - 1 && line.isEmpty()) {
            finalLineEnd = true; // the text's final line end, not a line of its own
            break;
        }
        // Stuffing takes one column, so a stuffed line has one less for its text.
        const qsizetype room = width - (needsStuffing(line) ? 1 : 0);
        if (line.size() <= room || line.startsWith(QLatin1Char('>'))) {
            appendLine(out, line);
            continue;
        }
        while (!line.isEmpty()) {
            const qsizetype lineRoom = width - (needsStuffing(line) ? 1 : 0);
            if (line.size() <= lineRoom) {
                appendLine(out, line);
                break;
            }
            // The last space within the room, the space itself staying on the line; else the first
            // space after it, so that a long word goes whole.
            qsizetype cut = line.left(lineRoom).lastIndexOf(QLatin1Char(' '));
            if (cut <= 0)
                cut = line.indexOf(QLatin1Char(' '), std::max<qsizetype>(cut + 1, 1));
            if (cut < 0) {
                appendLine(out, line);
                break;
            }
            appendLine(out, line.left(cut + 1));
            line = line.mid(cut + 1);
        }
    }
    QString joined = out.join(QLatin1Char('\n'));
    if (finalLineEnd)
        joined += QLatin1Char('\n');
    return joined;
}

QString unflowedText(const QString& flowed)
{
    QString out;
    QStringList lines = flowed.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char(' ')))
            line.remove(0, 1);
        out += line;
        if (!line.endsWith(QLatin1Char(' ')) || line == QLatin1String("-- "))
            out += QLatin1Char('\n');
    }
    return out;
}

#include "SmtpReply.h"

#include <QStringDecoder>

QByteArray SmtpReply::toBytes() const
{
    const QByteArray number = QByteArray::number(code);
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            bytes += "\r\n";
        bytes += number + (i + 1 < lines.size() ? '-' : ' ') + lines[i];
    }
    if (lines.isEmpty())
        bytes = number;
    return bytes;
}

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QString decodedLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}
} // namespace

QString SmtpReply::displayText() const
{
    QString text = QString::number(code);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 || !lines[i].isEmpty())
            text += QLatin1String(i == 0 ? " " : " / ") + decodedLine(lines[i]);
    }
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n' || u == '\t')
            shown += QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            shown += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    if (shown.size() > MaxDisplayLength) {
        shown.truncate(MaxDisplayLength - 1);
        // Not half a surrogate pair before the ellipsis.
        if (shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

SmtpReplyReader::Status SmtpReplyReader::take(SmtpReply& reply)
{
    SmtpReply partial;
    qsizetype position = m_position;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', position);
        if (end < 0)
            return m_buffer.size() - position > MaxLineLength ? Status::Malformed : Status::Incomplete;
        if (end - position > MaxLineLength || partial.lines.size() >= MaxLines)
            return Status::Malformed;
        QByteArray line = m_buffer.mid(position, end - position);
        position = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // RFC 5321 4.2: three digits, then a space, a hyphen or nothing; every line the same code.
        if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]) || line[0] < '2' ||
            line[0] > '5' || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            return Status::Malformed;
        const int code = line.left(3).toInt();
        if (!partial.lines.isEmpty() && code != partial.code)
            return Status::Malformed;
        partial.code = code;
        partial.lines.append(line.mid(4));
        if (line.size() == 3 || line[3] == ' ') {
            m_position = position;
            if (m_position == m_buffer.size()) {
                m_buffer.clear();
                m_position = 0;
            }
            reply = std::move(partial);
            return Status::Reply;
        }
    }
}

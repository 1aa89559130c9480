#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

/// One reply of an SMTP server: its three-digit code and the text of each of its lines.
struct SmtpReply
{
    int code = 0;
    QByteArrayList lines; ///< each line's text after "NNN-" or "NNN ", without the line end

    bool isPositive() const { return code >= 200 && code < 300; }
    bool isIntermediate() const { return code >= 300 && code < 400; }
    /// The reply as the server wrote it, lines joined by CRLF, without the final line end.
    QByteArray toBytes() const;
    /// The reply on one line for a person to read: "<code> <first line> / <next line> …", each
    /// line decoded as UTF-8 or else Latin-1, CR, LF and TAB as blanks, other control characters
    /// as "\xNN", cut to 1,000 characters with an ellipsis.
    QString displayText() const;
    static constexpr qsizetype MaxDisplayLength = 1000;
};

/// Reassembles replies from the bytes a server sends, however they were split on the way.
/// Limits on line length and line count keep a hostile server from growing it without end.
class SmtpReplyReader
{
public:
    enum class Status
    {
        Incomplete,
        Reply,
        Malformed
    };

    static constexpr qsizetype MaxLineLength = 4096;
    static constexpr qsizetype MaxLines = 256;

    void append(const char* data, qsizetype size) { m_buffer.append(data, size); }
    /// Takes the next complete reply out of the buffer into `reply`.
    Status take(SmtpReply& reply);
    /// Bytes received after the last reply taken.
    qsizetype bufferedBytes() const { return m_buffer.size() - m_position; }

private:
    QByteArray m_buffer;
    qsizetype m_position = 0;
};

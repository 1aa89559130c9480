#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace SessionFiles {

/// The whole file, read without locking or writing anything; none when it is missing, cannot be
/// read or is larger than any session state we expect (64 MiB).
std::optional<QByteArray> read(const QString& path);

/// Of the files that exist, the one modified last; none when none exists.
std::optional<QString> newest(const QStringList& paths);

/// The sections of an INI text, each a map of its keys to their values as written.
QHash<QString, QHash<QString, QString>> readIni(const QByteArray& text);

} // namespace SessionFiles

/// A read position in a byte buffer that cannot run past its end: a read that does not fit
/// fails, leaves the position alone and makes every later read fail too.
class ByteCursor
{
public:
    explicit ByteCursor(QByteArrayView data)
        : m_data(data)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_position >= m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_position; }

    std::optional<QByteArrayView> bytes(qsizetype count);
    bool skip(qsizetype count) { return bytes(count).has_value(); }
    /// Moves on to the next multiple of the alignment, counted from the start of the buffer.
    bool align(qsizetype alignment);

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16le();
    std::optional<std::uint32_t> u32le();
    std::optional<std::int32_t> i32le();
    std::optional<std::uint32_t> u32be();
    std::optional<std::int32_t> i32be();

private:
    QByteArrayView m_data;
    qsizetype m_position = 0;
    bool m_ok = true;
};

#include "SessionFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kLargestSessionFile = 64 * 1024 * 1024;

template<typename T>
T fromBytes(QByteArrayView bytes, bool bigEndian)
{
    T value = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[bigEndian ? i : bytes.size() - 1 - i]);
        value = static_cast<T>((value << 8) | byte);
    }
    return value;
}

} // namespace

namespace SessionFiles {

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestSessionFile)
        return std::nullopt;
    QByteArray data = file.read(kLargestSessionFile + 1);
    if (data.size() > kLargestSessionFile || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

std::optional<QString> newest(const QStringList& paths)
{
    std::optional<QString> best;
    QDateTime bestTime;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const QDateTime modified = info.lastModified();
        if (!best || modified > bestTime) {
            best = path;
            bestTime = modified;
        }
    }
    return best;
}

QHash<QString, QHash<QString, QString>> readIni(const QByteArray& text)
{
    QHash<QString, QHash<QString, QString>> sections;
    QString section;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            sections[section].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

} // namespace SessionFiles

std::optional<QByteArrayView> ByteCursor::bytes(qsizetype count)
{
    if (!m_ok || count < 0 || count > remaining()) {
        m_ok = false;
        return std::nullopt;
    }
    const QByteArrayView result = m_data.sliced(m_position, count);
    m_position += count;
    return result;
}

bool ByteCursor::align(qsizetype alignment)
{
    const qsizetype over = m_position % alignment;
    return over == 0 || skip(alignment - over);
}

std::optional<std::uint8_t> ByteCursor::u8()
{
    const auto b = bytes(1);
    return b ? std::optional(fromBytes<std::uint8_t>(*b, false)) : std::nullopt;
}

std::optional<std::uint16_t> ByteCursor::u16le()
{
    const auto b = bytes(2);
    return b ? std::optional(fromBytes<std::uint16_t>(*b, false)) : std::nullopt;
}

std::optional<std::uint32_t> ByteCursor::u32le()
{
    const auto b = bytes(4);
    return b ? std::optional(fromBytes<std::uint32_t>(*b, false)) : std::nullopt;
}

std::optional<std::int32_t> ByteCursor::i32le()
{
    const auto value = u32le();
    return value ? std::optional(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<std::uint32_t> ByteCursor::u32be()
{
    const auto b = bytes(4);
    return b ? std::optional(fromBytes<std::uint32_t>(*b, true)) : std::nullopt;
}

std::optional<std::int32_t> ByteCursor::i32be()
{
    const auto value = u32be();
    return value ? std::optional(static_cast<std::int32_t>(*value)) : std::nullopt;
}

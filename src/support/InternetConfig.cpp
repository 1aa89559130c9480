/*
 * Reads mime.types-style files and fills the process-wide table from extension to MIME type.
 * loadExtensionMappings takes one CInternetConfig through Start, BeginMappings, repeated
 * NextMapping, EndMappings and Stop. It can ignore the status codes because NextMapping yields
 * nothing after a failed start or begin.
 */
#include "InternetConfig.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

constexpr int kNotFound = -43;

void readMimeTypes(QFile& file, std::vector<MappingEntry>& entries)
{
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const QList<QByteArray> words = line.simplified().split(' ');
        // Skips blank and comment-only lines, and types listed without an extension.
        if (words.size() < 2)
            continue;
        // A line "text/html html htm" gives two entries, ".html" and ".htm", both with the type
        // text/html.
        for (qsizetype i = 1; i < words.size(); ++i) {
            MappingEntry entry;
            entry.extension.assign(".");
            entry.extension.append(std::string_view(words[i].constData(), static_cast<std::size_t>(words[i].size())));
            entry.mimeType.assign(std::string_view(words[0].constData(), static_cast<std::size_t>(words[0].size())));
            entries.push_back(entry);
        }
    }
}

} // namespace

ExtensionMappingTable& extensionMappingTable()
{
    static ExtensionMappingTable table;
    return table;
}

std::uint32_t bundleSignature()
{
    constexpr char signature[] = "VMKO";
    std::uint32_t code = 0;
    // Each step shifts the earlier bytes up by eight bits, so the first character ends in the
    // highest byte. The cast keeps a negative char from sign-extending over them.
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char>(signature[i]);
    return code;
}

QStringList defaultMappingSources()
{
    return {QDir::homePath() + QStringLiteral("/.mime.types"), QStringLiteral("/etc/mime.types")};
}

void loadExtensionMappings()
{
    loadExtensionMappings(defaultMappingSources());
}

void loadExtensionMappings(const QStringList& sources)
{
    CInternetConfig config(bundleSignature(), sources);
    config.Start();
    config.BeginMappings();
    MappingEntry entry;
    ExtensionMappingTable& table = extensionMappingTable();
    // An extension met again keeps its place in the table but takes the later entry, so later
    // sources override earlier ones.
    while (config.NextMapping(entry))
        table.findOrInsert(entry.extension.view()).value = entry;
    config.EndMappings();
    config.Stop();
}

CInternetConfig::CInternetConfig(std::uint32_t creator, QStringList sources)
    : m_creator(creator)
    , m_sources(std::move(sources))
{
}

CInternetConfig::~CInternetConfig()
{
    if (m_started)
        Stop();
}

int CInternetConfig::Start()
{
    if (m_creator == 0)
        return kNotFound;
    m_started = true;
    return 0;
}

int CInternetConfig::BeginMappings()
{
    m_nextIndex = 1;
    if (!m_started)
        return -1;
    auto entries = std::make_unique<std::vector<MappingEntry>>();
    bool anyRead = false;
    for (const QString& path : std::as_const(m_sources)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        anyRead = true;
        readMimeTypes(file, *entries);
    }
    // Fails only when no source could be opened; a readable file without entries still succeeds
    // with an empty list.
    if (!anyRead)
        return kNotFound;
    m_entryCount = static_cast<std::uint32_t>(entries->size());
    m_mapping = std::move(entries);
    return 0;
}

bool CInternetConfig::NextMapping(MappingEntry& entry)
{
    if (!m_started || !m_mapping || m_nextIndex > m_entryCount)
        return false;
    // The index counts from 1, so the last entry is read when it equals m_entryCount.
    entry = (*m_mapping)[m_nextIndex - 1];
    ++m_nextIndex;
    return true;
}

int CInternetConfig::EndMappings()
{
    if (!m_started || !m_mapping)
        return -1;
    // The object stays started, so BeginMappings may be called again to reread the sources.
    m_mapping.reset();
    m_entryCount = 0;
    return 0;
}

int CInternetConfig::Stop()
{
    // Also releases mappings that were never ended; a second call does nothing.
    if (m_started) {
        m_mapping.reset();
        m_started = false;
    }
    return 0;
}

#pragma once

#include "FixedString.h"
#include "FixedStringMap.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

/// One file-name mapping: an extension with its leading "." and the MIME type it maps to.
struct MappingEntry
{
    FixedString extension;
    FixedString mimeType;
};

using ExtensionMappingTable = FixedStringMap<MappingEntry>;

/// The process-wide extension mapping table: empty until `loadExtensionMappings`, read-only after.
ExtensionMappingTable& extensionMappingTable();

/// The application's four-character signature "VMKO" as a big-endian code.
std::uint32_t bundleSignature();

/// Where the user's file-name mappings come from, in reading order: ~/.mime.types, then
/// /etc/mime.types.
QStringList defaultMappingSources();

/// Fills the extension mapping table once at launch. Every failure is silent.
void loadExtensionMappings();
void loadExtensionMappings(const QStringList& sources);

/// A read-only enumeration of the file-name mappings held in mime.types-style tables
/// ("type ext ext ..." lines, "#" comments). The status codes are 0 for success.
class CInternetConfig
{
public:
    explicit CInternetConfig(std::uint32_t creator, QStringList sources = defaultMappingSources());
    virtual ~CInternetConfig();

    CInternetConfig(const CInternetConfig&) = delete;
    CInternetConfig& operator=(const CInternetConfig&) = delete;

    /// 0 when a creator is given; the sources are read only when the mappings are begun.
    int Start();
    /// 0 on success, -1 when not started, else a non-zero code (no readable source).
    int BeginMappings();
    /// Reads the next entry into `entry`; false when none is left.
    bool NextMapping(MappingEntry& entry);
    /// -1 when not started or no mappings are held, else 0.
    int EndMappings();
    int Stop();

private:
    std::uint32_t m_creator;
    QStringList m_sources;
    bool m_started = false;
    std::unique_ptr<std::vector<MappingEntry>> m_mapping;
    std::uint32_t m_entryCount = 0;
    std::uint32_t m_nextIndex = 0;
};

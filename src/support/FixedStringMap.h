#pragma once

#include "FixedString.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <string_view>

/// A map keyed by texts of at most 255 bytes that walks its entries in insertion order.
/// A new entry starts with the map's default value; a key is never inserted twice, so a key
/// written again keeps its first place and takes the last value.
template<class Value>
class FixedStringMap
{
public:
    struct Entry
    {
        FixedString key;
        Value value;
    };

    explicit FixedStringMap(const Value& defaultValue = Value{})
        : m_default(defaultValue)
    {
    }

    // The index points into the entries, so a map is not copied.
    FixedStringMap(const FixedStringMap&) = delete;
    FixedStringMap& operator=(const FixedStringMap&) = delete;

    const Entry* find(std::string_view key) const
    {
        const auto it = m_index.find(cut(key));
        return it == m_index.end() ? nullptr : it->second;
    }

    Entry& findOrInsert(std::string_view key)
    {
        FixedString k;
        k.assign(key);
        const auto it = m_index.find(k.view());
        if (it != m_index.end())
            return *it->second;
        Entry& entry = m_entries.emplace_back(Entry{k, m_default});
        m_index.emplace(entry.key.view(), &entry);
        return entry;
    }

    std::size_t count() const { return m_entries.size(); }
    void clear()
    {
        m_index.clear();
        m_entries.clear();
    }

    /// Insertion order.
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    static std::string_view cut(std::string_view key)
    {
        key = key.substr(0, std::min(key.find('\0'), key.size()));
        return key.substr(0, std::min(key.size(), FixedString::kCapacity));
    }

    Value m_default;
    std::deque<Entry> m_entries;                // stable addresses, insertion order
    std::map<std::string_view, Entry*> m_index; // keys view into m_entries, byte order
};

#pragma once

#include "FixedString.h"

#include <cstddef>
#include <string_view>
#include <vector>

/// An ordered list that keeps duplicates; the shape shared by the text list and the relinker's
/// attribute table.
template<class Item>
class OrderedList
{
public:
    void append(const Item& item) { m_items.push_back(item); }
    std::size_t count() const { return m_items.size(); }
    void clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.empty(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    const Item& at(std::size_t index) const { return m_items.at(index); }

private:
    std::vector<Item> m_items;
};

/// An ordered list of texts of at most 255 bytes each.
class FixedStringList : public OrderedList<FixedString>
{
public:
    using OrderedList<FixedString>::append;
    void append(const char* text) { append(FixedString(text)); }
    void append(std::string_view text)
    {
        FixedString item;
        item.assign(text);
        append(item);
    }
};

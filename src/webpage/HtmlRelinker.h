#pragma once

#include "FixedString.h"
#include "FixedStringList.h"
#include "FixedStringMap.h"
#include "GrowableText.h"
#include "InternetConfig.h"

#include <functional>
#include <string_view>

/// References as written in a page, mapped to their absolute addresses, in first-insertion order.
using LinkTable = FixedStringMap<FixedString>;

/// Rewrites, in place, every relative reference of the page that stands between double quotes,
/// single quotes or parentheses into an absolute address resolved against `pageAddress`.
///
/// The page is taken as bytes and is not parsed as HTML: references are collected from dot-words
/// that end in a file-name extension and from HREF, SRC and background attributes, then applied
/// entry by entry. A page ends at its first NUL byte, as the page loader hands it over.
/// The extension table defaults to the process-wide one loaded at launch.
void relinkPage(const FixedString& pageAddress, GrowableText& pageText);
void relinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions);
/// The same for a page held elsewhere, which stays as it is: the relinked page goes to `write`
/// in blocks, in order, and is never held whole.
void relinkPage(const FixedString& pageAddress, std::string_view page, const ExtensionMappingTable& extensions,
                const std::function<void(std::string_view)>& write);

/// Words around a "." that look like file references, in the order found, duplicates kept.
FixedStringList findDotLinks(const GrowableText& text);
FixedStringList findDotLinks(const GrowableText& text, const ExtensionMappingTable& extensions);

/// Adds the values of the link attributes of the page, resolved, to the table.
void findAttributeLinks(const FixedString& pageAddress, int schemeCode, const GrowableText& pageText, LinkTable& table);

/// Replaces each key of the table that stands in the page between a pair of quotes or
/// parentheses by its value, entry by entry in table order, ignoring ASCII case.
void applyLinkTable(GrowableText& pageText, const LinkTable& table);

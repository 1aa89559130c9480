#pragma once

#include "FixedString.h"
#include "FixedStringList.h"
#include "GrowableText.h"
#include "HtmlRelinker.h"
#include "InternetConfig.h"

/// The relinker's passes written the plain way, straight from their rules and on the text
/// buffers' own operations, one search over the whole page after another. Slow on large pages;
/// the fast passes of the library must give the same bytes.
namespace reference {

FixedStringList findDotLinks(const GrowableText& text, const ExtensionMappingTable& extensions);
void findAttributeLinks(const FixedString& pageAddress, int schemeCode, const GrowableText& pageText, LinkTable& table);
void applyLinkTable(GrowableText& pageText, const LinkTable& table);
void relinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions);

} // namespace reference

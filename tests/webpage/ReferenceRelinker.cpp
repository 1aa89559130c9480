/*
 * Turns relative addresses in a page into absolute ones by going over the whole text again for
 * each step. relinkPage cuts the page at its first NUL, fills one LinkTable with dot words and
 * then with attribute values, and rewrites the page from that table. Dot words are found by
 * walking outwards from each '.', attribute values by cutting marked stretches out of a copy.
 * Table order matters, because entries are applied one after another and a later one can rewrite
 * text that an earlier one put in.
 */
#include "ReferenceRelinker.h"

#include "UrlResolution.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace reference {
namespace {

// A blank is no stop, so "see a.gif" is collected whole and then refused by allUrlCharacters.
bool isStop(char c)
{
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == '<' || c == '>' || c == 10 || c == 13;
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUrlCharacter(char c)
{
    return isLetter(c) || isDigit(c) || std::string_view("$-_.+!*'(),;/?:@&=\"#%<>").find(c) != std::string_view::npos;
}

bool allUrlCharacters(const GrowableText& text)
{
    const std::string_view bytes = text.view();
    return std::all_of(bytes.begin(), bytes.end(), isUrlCharacter);
}

// Takes an ending when "." plus its lower-case form is in the table. Otherwise it may have at most
// four bytes, and those after the first must be letters or digits with at least one letter: "1b"
// passes, "b1", "123" and "c" do not. An empty ending passes here and is dropped later by
// findDotLinks.
bool extensionTest(const GrowableText& ending, const ExtensionMappingTable& extensions)
{
    if (ending.length() == 0)
        return true;
    GrowableText lowered(ending);
    lowered.toLower();
    FixedString key;
    key.assign(".");
    key.append(lowered.view());
    if (extensions.find(key.view()))
        return true;
    const std::string_view a = ending.view();
    if (a.size() > 4)
        return false;
    bool letter = false;
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (!isLetter(a[i]) && !isDigit(a[i]))
            return false;
        letter = letter || isLetter(a[i]);
    }
    return letter;
}

struct Row
{
    const char* start;
    const char* end;
};

// Row order sets table order. For each attribute the quoted rows come before the bare ones; the
// other way round, HREF= up to > would take quoted values together with their quotes.
const Row kRows[] = {
    {"HREF=\"", "\""}, {"SRC=\"", "\""},        {"HREF='", "'"},       {"SRC='", "'"},
    {"SRC=", " "},     {"background=\"", "\""}, {"background='", "'"}, {"HREF=", ">"},
    {"SRC=", ">"},     {"background=", ">"},    {"HREF=", " "},        {"background=", " "},
};

} // namespace

FixedStringList findDotLinks(const GrowableText& text, const ExtensionMappingTable& extensions)
{
    const GrowableText copy(text);
    const std::string_view s = copy.view();
    const auto n = static_cast<std::int32_t>(s.size());
    FixedStringList candidates;
    for (std::int32_t position = 0;;) {
        std::int32_t d = -1;
        for (std::int32_t i = position; i < n; ++i) {
            if (s[static_cast<std::size_t>(i)] == '.') {
                d = i;
                break;
            }
        }
        if (d < 0)
            break;
        position = d + 1;

        GrowableText forward;
        forward.assign("");
        std::int32_t i = d + 1;
        while (i < n && !isStop(s[static_cast<std::size_t>(i)]))
            forward.appendChar(s[static_cast<std::size_t>(i++)]);
        // The text ended before a stop, so a word at the very end is not taken.
        if (i >= n)
            continue;
        if (!extensionTest(forward, extensions))
            continue;

        // Index 0 is never read, so ab.gif" gives b.gif. The bytes are gathered back to front and
        // reversed below.
        GrowableText backward;
        backward.assign("");
        for (std::int32_t j = d - 1; j >= 1 && !isStop(s[static_cast<std::size_t>(j)]); --j)
            backward.appendChar(s[static_cast<std::size_t>(j)]);

        if (forward.length() == 0 || backward.length() == 0 || !allUrlCharacters(forward) ||
            !allUrlCharacters(backward))
            continue;

        std::string word(backward.view());
        std::reverse(word.begin(), word.end());
        word += '.';
        word += forward.view();
        FixedString candidate;
        candidate.assign(word);
        if (candidate.startsWithNoCase("#") || hasScheme(candidate.view()))
            continue;
        candidates.append(candidate);
    }
    return candidates;
}

void findAttributeLinks(const FixedString& pageAddress, int schemeCode, const GrowableText& pageText, LinkTable& table)
{
    GrowableText copy(pageText);
    for (const Row& row : kRows) {
        GrowableText value;
        // Each match leaves the copy, skipped ones too, so the loop ends and the bytes around a
        // cut can join into a new mark.
        while (copy.cutBetweenNoCase(row.start, row.end, value)) {
            FixedString key;
            key.assign(value.view());
            if (key.startsWithNoCase("#") || hasScheme(key.view()))
                continue;
            table.findOrInsert(key.view()).value = resolveReference(pageAddress, schemeCode, key);
        }
    }
}

void applyLinkTable(GrowableText& pageText, const LinkTable& table)
{
    static const char* const kPairs[3][2] = {{"\"", "\""}, {"'", "'"}, {"(", ")"}};
    for (const auto& entry : table) {
        // Looks at the page as rewritten so far, so text put in by earlier entries counts.
        if (pageText.findNoCase(entry.key.text()) < 0)
            continue;
        for (const auto& pair : kPairs) {
            GrowableText target;
            target.assign(entry.key.text());
            target.prepend(pair[0]);
            target.append(pair[1]);
            GrowableText replacement;
            replacement.assign(entry.value.text());
            replacement.prepend(pair[0]);
            replacement.append(pair[1]);
            pageText.replaceAllNoCase(target.text(), replacement.text());
        }
    }
}

void relinkPage(const FixedString& pageAddress, GrowableText& pageText, const ExtensionMappingTable& extensions)
{
    // The page ends at its first NUL, as a C string would.
    const std::string_view bytes = pageText.view();
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        pageText.deleteRange(static_cast<std::int32_t>(nul), pageText.length() - 1);

    const int schemeCode = ParsedUrl(pageAddress).schemeCode();
    LinkTable table;
    for (const FixedString& candidate : reference::findDotLinks(pageText, extensions))
        table.findOrInsert(candidate.view()).value = resolveReference(pageAddress, schemeCode, candidate);
    ::findAttributeLinks(pageAddress, schemeCode, pageText, table);
    reference::applyLinkTable(pageText, table);
}

} // namespace reference

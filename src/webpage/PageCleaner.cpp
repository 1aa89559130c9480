#include "PageCleaner.h"

#include <QSet>
#include <QUrl>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Why the output cannot grow active content when a mail client parses it again: it holds no
// comment and no raw text but stylesheets, and a stylesheet holds no "<"; every other text and
// every attribute value is escaped, every name checked. A reader that puts an element in another
// namespace than we did can only turn markup into text, never text into markup.

namespace {

/// Gumbo's memory for one parse, freed at once at the end: gumbo frees its tree node by node and
/// recursively, which a page of a million nested elements would take the stack for. Small blocks
/// come from chunks and are never freed one by one; large ones (growing buffers) are.
class ParseArena
{
public:
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena()
    {
        for (Large* block = m_large; block;) {
            Large* next = block->next;
            std::free(block);
            block = next;
        }
    }

    static void* allocate(void* arena, std::size_t size) { return static_cast<ParseArena*>(arena)->take(size); }
    static void deallocate(void* arena, void* pointer) { static_cast<ParseArena*>(arena)->release(pointer); }

private:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    static constexpr std::size_t kLargeFrom = 4096;
    static constexpr unsigned kSmallMark = 0x534d4c4cU;
    static constexpr unsigned kLargeMark = 0x4c524745U;

    struct alignas(kAlign) Large
    {
        Large* previous;
        Large* next;
        unsigned padding;
        unsigned mark; // the last bytes before the block, as for a small one
    };

    void* take(std::size_t size)
    {
        if (size >= kLargeFrom) {
            auto* block = static_cast<Large*>(std::malloc(sizeof(Large) + size));
            if (!block)
                std::abort();
            block->previous = nullptr;
            block->next = m_large;
            block->mark = kLargeMark;
            if (m_large)
                m_large->previous = block;
            m_large = block;
            return block + 1;
        }
        const std::size_t need = kAlign + (size + kAlign - 1) / kAlign * kAlign;
        if (m_chunks.empty() || m_used + need > kChunk) {
            m_chunks.emplace_back(new (std::align_val_t(kAlign)) std::byte[kChunk]);
            m_used = 0;
        }
        std::byte* at = m_chunks.back().get() + m_used;
        m_used += need;
        const unsigned mark = kSmallMark;
        std::memcpy(at + kAlign - sizeof(mark), &mark, sizeof(mark));
        return at + kAlign;
    }

    void release(void* pointer)
    {
        if (!pointer)
            return;
        unsigned mark = 0;
        std::memcpy(&mark, static_cast<std::byte*>(pointer) - sizeof(mark), sizeof(mark));
        if (mark != kLargeMark)
            return;
        Large* block = static_cast<Large*>(pointer) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            m_large = block->next;
        if (block->next)
            block->next->previous = block->previous;
        std::free(block);
    }

    struct ChunkDelete
    {
        void operator()(std::byte* chunk) const { ::operator delete[](chunk, std::align_val_t(kAlign)); }
    };
    std::vector<std::unique_ptr<std::byte[], ChunkDelete>> m_chunks;
    std::size_t m_used = 0;
    Large* m_large = nullptr;
};

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    return result;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isAsciiWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

/// The scheme a browser reads from the address, lowercased: leading C0 controls and blanks are
/// dropped and tabs and line breaks ignored, as the URL standard says; empty when there is none.
std::string schemeOf(std::string_view address)
{
    std::size_t i = 0;
    while (i < address.size() && static_cast<unsigned char>(address[i]) <= 0x20)
        ++i;
    std::string scheme;
    for (; i < address.size() && scheme.size() < 32; ++i) {
        const char c = address[i];
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == ':')
            return scheme;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
        scheme += lowerAscii(c);
    }
    return {};
}

bool isScriptScheme(std::string_view scheme)
{
    return scheme == "javascript" || scheme == "vbscript" || scheme == "livescript" || scheme == "mocha";
}

/// Whether the value, or any piece of it between commas or semicolons (a srcset's candidates,
/// an SVG animation's values), is an address that runs a script.
bool holdsScriptAddress(std::string_view value)
{
    if (isScriptScheme(schemeOf(value)))
        return true;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == ',' || value[i] == ';') {
            if (i > from && isScriptScheme(schemeOf(value.substr(from, i - from))))
                return true;
            from = i + 1;
        }
    }
    return false;
}

/// Stylesheet constructs that run code in the renderers that know them (old Internet Explorer
/// and Firefox); modern ones run none.
bool isActiveCss(std::string_view css)
{
    std::string squeezed;
    squeezed.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css.compare(i, 2, "/*") == 0) {
            const std::size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            continue;
        }
        if (!isAsciiWhitespace(css[i]) && css[i] != '\\')
            squeezed += lowerAscii(css[i]);
    }
    for (const std::string_view construct :
         {"expression(", "javascript:", "vbscript:", "-moz-binding", "behavior:", "behaviour:"})
        if (squeezed.find(construct) != std::string::npos)
            return true;
    return false;
}

/// A name that can be written in a tag as it is, and reads back as the same name.
bool isWritableName(std::string_view name)
{
    if (name.empty() || !isAsciiLetter(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

/// Elements that go with everything inside them, in any namespace.
bool isDroppedElement(std::string_view name)
{
    static constexpr std::array<std::string_view, 34> kDropped{
        "script",  "noscript", "iframe",   "frame",   "frameset",      "noframes",     "object",
        "embed",   "applet",   "param",    "input",   "button",        "select",       "textarea",
        "option",  "optgroup", "datalist", "keygen",  "output",        "template",     "base",
        "bgsound", "portal",   "noembed",  "animate", "animatemotion", "animatecolor", "animatetransform",
        "set",     "handler",  "listener", "discard", "fencedframe",   "isindex"};
    const std::string key = lowered(name);
    return std::find(kDropped.begin(), kDropped.end(), key) != kDropped.end();
}

bool isVoidElement(std::string_view name)
{
    static constexpr std::array<std::string_view, 16> kVoid{"area",  "base",  "br",       "col",  "embed", "hr",
                                                            "img",   "input", "link",     "meta", "param", "source",
                                                            "track", "wbr",   "basefont", "frame"};
    return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

const GumboAttribute* attribute(const GumboElement& element, const char* name)
{
    return gumbo_get_attribute(&element.attributes, name);
}

/// The element's name as it is written, or empty when it cannot be written.
std::string elementName(const GumboElement& element)
{
    GumboStringPiece original = element.original_tag;
    if (original.data && original.length > 0)
        gumbo_tag_from_original_text(&original);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG && original.data && original.length > 0) {
        if (const char* adjusted = gumbo_normalize_svg_tagname(&original))
            return adjusted;
    }
    std::string name;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        name = gumbo_normalized_tagname(element.tag);
    else if (original.data && original.length > 0)
        name = lowered(std::string_view(original.data, original.length));
    return isWritableName(name) ? name : std::string();
}

std::string attributeName(const GumboAttribute& attribute)
{
    std::string name;
    switch (attribute.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
        name = "xlink:";
        break;
    case GUMBO_ATTR_NAMESPACE_XML:
        name = "xml:";
        break;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
        if (std::strcmp(attribute.name, "xmlns") != 0)
            name = "xmlns:";
        break;
    case GUMBO_ATTR_NAMESPACE_NONE:
        break;
    }
    name += attribute.name;
    return isWritableName(name) ? name : std::string();
}

/// Control characters that a parser would not read back as they are (it turns them into U+FFFD
/// and a carriage return into a line feed).
bool isUnreadableControl(char c)
{
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7f;
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    for (const char c : text) {
        if (isUnreadableControl(c)) {
            out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += inAttribute ? "&quot;" : "\"";
            break;
        case '{':
            out += inAttribute ? "&#123;" : "{";
            break;
        default:
            out += c;
        }
    }
}

/// A stylesheet's text. `raw`: inside an HTML <style>, where nothing is decoded, so "<" is
/// written as the CSS escape that means it. A "{" that, with the text after it, would read as a
/// tag gets a line break after it, which no tag holds and CSS ignores there.
void appendCss(std::string& out, std::string_view css, bool raw)
{
    for (std::size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '<' && raw) {
            out += "\\3c ";
            continue;
        }
        if (c == '\r' && raw) {
            out += '\n'; // what CSS takes it for
            continue;
        }
        if (isUnreadableControl(c) && raw) {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto code = static_cast<unsigned char>(c);
            out += '\\';
            if (code >= 16)
                out += kHex[code >> 4];
            out += kHex[code & 15];
            out += ' ';
            continue;
        }
        if (raw)
            out += c;
        else
            appendEscaped(out, css.substr(i, 1), false);
        if (c == '{') {
            const std::size_t close = css.find_first_of("{}\n", i + 1);
            if (close != std::string_view::npos && css[close] == '}' && close > i + 1)
                out += '\n';
        }
    }
}

/// The doctype as the page wrote it, where it can be written back; it keeps the page's
/// rendering mode.
std::string doctypeOf(const GumboDocument& document)
{
    if (!document.has_doctype)
        return {};
    const auto writable = [](const char* id) {
        const std::string_view text(id ? id : "");
        return std::all_of(text.begin(), text.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '{';
        });
    };
    std::string name = document.name ? lowered(document.name) : std::string();
    if (!isWritableName(name))
        name = "html";
    std::string doctype = "<!DOCTYPE " + name;
    const bool hasPublic = document.public_identifier && *document.public_identifier;
    const bool hasSystem = document.system_identifier && *document.system_identifier;
    if (hasPublic && writable(document.public_identifier) && writable(document.system_identifier)) {
        doctype += " PUBLIC \"" + std::string(document.public_identifier) + "\"";
        if (hasSystem)
            doctype += " \"" + std::string(document.system_identifier) + "\"";
    } else if (!hasPublic && hasSystem && writable(document.system_identifier)) {
        doctype += " SYSTEM \"" + std::string(document.system_identifier) + "\"";
    }
    return doctype + ">";
}

class Writer
{
public:
    std::string out;
    QStringList hosts;
    int remoteImages = 0;

    void write(const GumboOutput& parsed)
    {
        out += doctypeOf(parsed.document->v.document);
        writeTree(parsed.root);
    }

private:
    enum class Fate
    {
        Keep,
        Drop,
        Unwrap, // its content stays, the tag goes
    };

    struct Open
    {
        const GumboNode* node;
        std::size_t next = 0;
        std::string name; // empty when no end tag is written
        bool css = false; // a stylesheet's text
    };

    void writeTree(const GumboNode* root)
    {
        // By hand rather than by recursion: the tree may be as deep as the page is long.
        std::vector<Open> stack;
        enter(root, stack);
        while (!stack.empty()) {
            Open& top = stack.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.next == children.length) {
                if (!top.name.empty())
                    out += "</" + top.name + ">";
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            switch (child->type) {
            case GUMBO_NODE_ELEMENT:
                enter(child, stack);
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                writeText(*child, top);
                break;
            case GUMBO_NODE_COMMENT:
            case GUMBO_NODE_TEMPLATE:
            case GUMBO_NODE_DOCUMENT:
                break;
            }
        }
    }

    void writeText(const GumboNode& node, const Open& parent)
    {
        const std::string_view text(node.v.text.text);
        if (!parent.css) {
            appendEscaped(out, text, false);
            return;
        }
        const GumboElement& style = parent.node->v.element;
        appendCss(out, text, style.tag_namespace == GUMBO_NAMESPACE_HTML);
    }

    /// Writes the element's start tag, or drops it, and takes it onto the stack of the open ones.
    void enter(const GumboNode* node, std::vector<Open>& stack)
    {
        const GumboElement& element = node->v.element;
        std::string name = elementName(element);
        switch (fateOf(element, name)) {
        case Fate::Drop:
            return;
        case Fate::Unwrap:
            stack.push_back({node, 0, {}, false});
            return;
        case Fate::Keep:
            break;
        }
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        // Shown as they were, but without what these names make a parser do with their text.
        if (html && (name == "xmp" || name == "plaintext" || name == "listing"))
            name = "pre";
        out += '<';
        out += name;
        writeAttributes(element, name);
        out += '>';
        countImages(element, name);
        if (html && isVoidElement(name))
            return;
        // A parser drops a line break right after these start tags: one written here keeps the
        // page's own.
        if (html && name == "pre" && element.children.length > 0) {
            const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                first->v.text.text[0] == '\n')
                out += '\n';
        }
        stack.push_back({node, 0, name, name == "style"});
    }

    static Fate fateOf(const GumboElement& element, const std::string& name)
    {
        if (name.empty())
            return Fate::Unwrap;
        if (isDroppedElement(name))
            return Fate::Drop;
        if (name == "form")
            return Fate::Unwrap;
        if (name == "style") {
            for (unsigned i = 0; i < element.children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
                if (child->type == GUMBO_NODE_TEXT && isActiveCss(child->v.text.text))
                    return Fate::Drop;
            }
        }
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML)
            return Fate::Keep;
        if (name == "meta") {
            const GumboAttribute* equiv = attribute(element, "http-equiv");
            if (equiv && lowered(trimmed(equiv->value)) != "content-type")
                return Fate::Drop;
        } else if (name == "link") {
            const GumboAttribute* relation = attribute(element, "rel");
            const std::string rel = relation ? lowered(relation->value) : std::string();
            bool stylesheet = false;
            for (std::size_t from = 0; from < rel.size();) {
                const std::size_t end = std::min(rel.find_first_of(" \t\n\r\f", from), rel.size());
                stylesheet = stylesheet || std::string_view(rel).substr(from, end - from) == "stylesheet";
                from = end + 1;
            }
            if (!stylesheet)
                return Fate::Drop;
        }
        return Fate::Keep;
    }

    /// Whether the attribute goes out as it is; an attribute is kept whole or not at all.
    static bool keeps(const GumboAttribute& attribute, const std::string& name, const std::string& elementName)
    {
        const std::string lower = lowered(name);
        const std::string_view value(attribute.value);
        if (name.empty() || lower.rfind("on", 0) == 0 || lower == "formaction" || lower == "action" ||
            lower == "ping" || lower == "srcdoc" || holdsScriptAddress(value))
            return false;
        if (lower == "style" && isActiveCss(value))
            return false;
        // A data: address opened as a page can hold anything; as an image it is only an image.
        const bool navigates = elementName == "a" || elementName == "area" || elementName == "use";
        return !(navigates && (lower == "href" || lower == "xlink:href") && schemeOf(value) == "data");
    }

    void writeAttributes(const GumboElement& element, const std::string& elementName)
    {
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string name = attributeName(attribute);
            if (!keeps(attribute, name, elementName))
                continue;
            out += ' ';
            out += name;
            out += "=\"";
            appendEscaped(out, attribute.value, true);
            out += '"';
        }
    }

    /// The value of the attribute as it goes out, or empty.
    static std::string_view keptValue(const GumboElement& element, const std::string& elementName, const char* name)
    {
        const GumboAttribute* found = attribute(element, name);
        return found && keeps(*found, attributeName(*found), elementName) ? std::string_view(found->value)
                                                                          : std::string_view();
    }

    void countImages(const GumboElement& element, const std::string& name)
    {
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        if (html && name == "img") {
            std::string_view source = keptValue(element, name, "src");
            if (trimmed(source).empty()) {
                // The first candidate of the srcset: its address ends at a blank.
                source = trimmed(keptValue(element, name, "srcset"));
                source = source.substr(0, std::min(source.find_first_of(" \t\n\r\f"), source.size()));
            }
            countImage(source);
        } else if (!html && name == "image") {
            countImage(keptValue(element, name, "href"));
        } else if (html && name == "video") {
            countImage(keptValue(element, name, "poster"));
        }
        if (html)
            countImage(keptValue(element, name, "background"));
    }

    void countImage(std::string_view address)
    {
        const std::string scheme = schemeOf(address);
        if (scheme != "http" && scheme != "https")
            return;
        ++remoteImages;
        const QUrl url(QString::fromUtf8(trimmed(address).data(), qsizetype(trimmed(address).size())));
        const QString host = url.host().toLower();
        if (!host.isEmpty() && !m_seenHosts.contains(host)) {
            m_seenHosts.insert(host);
            hosts.append(host);
        }
    }

    QSet<QString> m_seenHosts;
};

} // namespace

CleanedPage cleanPage(const QString& html)
{
    const QByteArray bytes = html.toUtf8();
    ParseArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::deallocate;
    options.userdata = &arena;
    options.max_errors = 0;
    // The arena frees the tree; gumbo_destroy_output would walk it recursively.
    GumboOutput* parsed = gumbo_parse_with_options(&options, bytes.constData(), std::size_t(bytes.size()));

    Writer writer;
    writer.out.reserve(std::size_t(bytes.size()) + 256);
    writer.write(*parsed);
    return {QString::fromUtf8(writer.out.data(), qsizetype(writer.out.size())), writer.hosts, writer.remoteImages};
}

#pragma once

// Reads a page back the way a mail client would, with the HTML5 parser, for the page cleaner's
// test and fuzzer: what runs or acts in it, and the values of its attributes.

#include <QString>
#include <QStringList>

#include <gumbo.h>

#include <vector>

namespace activecontent {

/// Each element of the parsed page, children after their parent, without recursion.
template<class Visit>
void forEachElement(const QString& html, Visit visit)
{
    const QByteArray bytes = html.toUtf8();
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.constData(), std::size_t(bytes.size()));
    std::vector<const GumboNode*> pending{parsed->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        visit(node->v.element);
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
}

inline QString nameOf(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
    GumboStringPiece original = element.original_tag;
    if (!original.data)
        return {};
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

/// Whether a browser would run the address: it drops leading blanks and controls and every tab
/// and line break before it reads the scheme.
inline bool runsScript(const QString& address)
{
    QString seen;
    for (const QChar c : address) {
        if ((seen.isEmpty() && c.unicode() <= 0x20) || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        seen += c.toLower();
    }
    return seen.startsWith(QLatin1String("javascript:")) || seen.startsWith(QLatin1String("vbscript:"));
}

/// What in the page runs or acts, one line per finding: "element script", "attribute onload",
/// "javascript: in href", "meta refresh".
inline QStringList activeContentIn(const QString& html)
{
    static const QStringList kActive{
        QStringLiteral("script"), QStringLiteral("iframe"),   QStringLiteral("frame"),  QStringLiteral("frameset"),
        QStringLiteral("object"), QStringLiteral("embed"),    QStringLiteral("applet"), QStringLiteral("form"),
        QStringLiteral("input"),  QStringLiteral("button"),   QStringLiteral("select"), QStringLiteral("textarea"),
        QStringLiteral("base"),   QStringLiteral("noscript"), QStringLiteral("set"),    QStringLiteral("animate")};
    QStringList found;
    forEachElement(html, [&](const GumboElement& element) {
        const QString name = nameOf(element);
        if (kActive.contains(name, Qt::CaseInsensitive))
            found << QStringLiteral("element ") + name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QString attributeName = QString::fromUtf8(attribute->name).toLower();
            const QString value = QString::fromUtf8(attribute->value);
            if (attributeName.startsWith(QLatin1String("on")))
                found << QStringLiteral("attribute ") + attributeName;
            bool script = runsScript(value);
            for (const QString& piece : value.split(QLatin1Char(',')))
                script = script || runsScript(piece);
            if (script)
                found << QStringLiteral("javascript: in ") + attributeName;
            if (name == QLatin1String("meta") && attributeName == QLatin1String("http-equiv") &&
                value.trimmed().compare(QLatin1String("refresh"), Qt::CaseInsensitive) == 0)
                found << QStringLiteral("meta refresh");
        }
    });
    return found;
}

/// The values of the attribute on the elements of that name, as a browser reads them.
inline QStringList attributeValues(const QString& html, const QString& elementName, const char* attributeName)
{
    QStringList values;
    forEachElement(html, [&](const GumboElement& element) {
        if (nameOf(element) != elementName)
            return;
        if (const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, attributeName))
            values << QString::fromUtf8(attribute->value);
    });
    return values;
}

} // namespace activecontent

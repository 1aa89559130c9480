// Feeds arbitrary text to the tag language, as plain text and as HTML: nothing may crash or hang
// however deep the conditions nest, a text without a brace comes back as it was, HTML values never
// bring markup of their own, and every problem names a line of the text.
#include "TagReplacement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto markup = [] { return QStringLiteral("<b>&{if a}{end}|x=y</b>"); };
    TagGetters getters{markup, markup, markup, [] { return QString(); }, markup};
    getters.firstName = QStringLiteral("{firstName}");
    getters.fields = {{QStringLiteral("a"), QStringLiteral("<i>A</i>")},
                      {QStringLiteral("b"), QString()},
                      {QStringLiteral("Ticket Type"), QStringLiteral("VIP")}};

    const QString plain = replaceTags(text, getters);
    const QString html = replaceTagsInHtml(text, getters);
    if (!text.contains(u'{') && (plain != text || html != text))
        std::abort();
    if (!text.contains(u'<') && html.contains(u'<'))
        std::abort();

    const qsizetype lines = text.count(u'\n') + 1;
    for (const TagMarkup kind : {TagMarkup::Plain, TagMarkup::Html}) {
        for (const TagProblem& problem :
             tagProblems(text, {QStringLiteral("a"), QStringLiteral("Ticket Type")}, kind)) {
            if (problem.line < 1 || problem.line > lines || !problem.written.startsWith(u'{') ||
                !problem.written.endsWith(u'}') || !text.contains(problem.written))
                std::abort();
        }
    }
    return 0;
}

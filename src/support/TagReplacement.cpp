#include "TagReplacement.h"

#include <array>
#include <utility>

QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform)
{
    const std::array<std::pair<QString, const std::function<QString()>*>, 5> tags{{
        {QStringLiteral("{to}"), &getters.getTo},
        {QStringLiteral("{toName}"), &getters.getToName},
        {QStringLiteral("{from}"), &getters.getFrom},
        {QStringLiteral("{fromName}"), &getters.getFromName},
        {QStringLiteral("{subject}"), &getters.getSubject},
    }};
    QString copy = text;
    for (const auto& [tag, getter] : tags) {
        const QString value = (*getter)();
        // QString::replace resumes after each inserted value, so a value is never searched again.
        copy.replace(tag, transform ? transform(value) : value, Qt::CaseInsensitive);
    }
    return copy;
}

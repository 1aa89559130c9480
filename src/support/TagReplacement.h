#pragma once

#include <QString>
#include <functional>

/// The getters whose values replace the five tags. Each may raise a SettingException, which
/// leaves `replaceTags` at once.
struct TagGetters
{
    std::function<QString()> getTo;
    std::function<QString()> getToName;
    std::function<QString()> getFrom;
    std::function<QString()> getFromName;
    std::function<QString()> getSubject;
};

/// A copy of the text with "{to}", "{toName}", "{from}", "{fromName}" and "{subject}" replaced,
/// ignoring letter case, by the getters' values. Every getter is called on every call, whether or
/// not its tag occurs; an empty value removes its tag. `transform`, when
/// given, is applied to each value before it is inserted (for example to escape it for HTML).
QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform = {});

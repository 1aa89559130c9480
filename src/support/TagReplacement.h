#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

/// The getters whose values replace the five tags, and the further tags a recipient brings: first
/// and last name, and the columns of a recipient list. Each getter may raise a SettingException,
/// which leaves `replaceTags` at once.
struct TagGetters
{
    std::function<QString()> getTo;
    std::function<QString()> getToName;
    std::function<QString()> getFrom;
    std::function<QString()> getFromName;
    std::function<QString()> getSubject;
    QString firstName = {};
    QString lastName = {};
    /// A list's columns: header and value, in column order.
    QList<std::pair<QString, QString>> fields = {};
    /// What "{unsubscribe}" becomes, already in the body's form (a link for HTML): inserted as it
    /// stands, never transformed; empty removes the tag.
    QString unsubscribe = {};
};

/// A copy of the text with "{to}", "{toName}", "{from}", "{fromName}", "{subject}", "{firstName}",
/// "{lastName}", "{unsubscribe}" and every field's "{header}" replaced, ignoring letter case, by their values, in one
/// pass: an inserted value is never searched for tags again. The five getters are called on every
/// call, whether or not their tags occur; an empty value removes its tag; a name that is no tag stays
/// as written. `transform`, when given, is applied to each value before it is inserted (for example
/// to escape it for HTML).
QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform = {});

/// The tags of the text that name no tag, each with the closest tag name when one is near
/// ("{toname}" → "toName"), in the order they first occur.
struct UnknownTag
{
    QString written;    ///< as written, with its braces
    QString suggestion; ///< a tag name, or empty
};
QList<UnknownTag> unknownTags(const QString& text, const QStringList& fieldNames = {});

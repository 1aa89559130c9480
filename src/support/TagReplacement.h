#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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

/// How the text around the tags is written: in HTML a tag's own text (a column, a compared value, a
/// fallback) may hold entities such as "&amp;", and every value put in is escaped.
enum class TagMarkup
{
    Plain,
    Html
};

/// A tag that would not do what it seems to: a name that is no tag or column (with the closest one
/// when one is near: "{toname}" → "toName"), or a condition whose {if}, {else} or {end} has no partner.
struct TagProblem
{
    enum class Kind
    {
        UnknownName,   ///< {name} or {name|fallback} names no tag
        UnknownColumn, ///< {if name…} names no tag
        IfWithoutEnd,
        ElseWithoutIf,
        EndWithoutIf,
        SecondElse, ///< a second {else} for one {if}
    };
    Kind kind = Kind::UnknownName;
    QString written;    ///< as written, with its braces
    QString suggestion; ///< a tag name, or empty
    QString corrected;  ///< the whole tag with that name, or empty
    int line = 1;       ///< where it first occurs, from 1
};

/// The problems of the text, each written tag once, in the order they first occur. Built-in tags are
/// known as written ("toName"), a list's columns in any letter case.
QList<TagProblem> tagProblems(const QString& text, const QStringList& fieldNames = {},
                              TagMarkup markup = TagMarkup::Plain);

/// A text parsed once into its tags, to be filled in for many people. The forms, all in single braces
/// and with no brace or line break inside:
///   {name}                      the value; a name that is no tag stays as written
///   {name|fallback}             the value, or the fallback when the value is empty
///   {if name}…{else}…{end}      the first part when the value is not empty, else the second
///   {if name = text}, {if name != text}   the value compared with the text, letter case ignored
/// Conditions nest. Names ignore letter case; anything else (CSS, JSON, a lone brace, an {end} with
/// no {if}) stays exactly as written. A value is data: what it holds is never read as a tag.
class TagTemplate
{
public:
    explicit TagTemplate(const QString& text, TagMarkup markup = TagMarkup::Plain);

    /// The text for one person. The five getters are called on every call, whether or not their tags
    /// occur. `transform`, when given, is applied to each value and fallback put in (in HTML the
    /// values are escaped before it).
    QString render(const TagGetters& getters, const std::function<QString(const QString&)>& transform = {}) const;

private:
    friend QList<TagProblem> tagProblems(const QString&, const QStringList&, TagMarkup);

    /// One piece of the text. The conditions are kept flat, each {if} pointing at its {else} and
    /// {end}, so that neither parsing nor filling in recurses however deep they nest.
    struct Node
    {
        enum class Kind
        {
            Text,
            Value,
            If,
            Else,
            End
        };
        enum class Test
        {
            NotEmpty,
            Equal,
            NotEqual
        };
        Kind kind = Kind::Text;
        QString written; ///< the text, or the tag as written
        QString name;    ///< the tag or column, trimmed where the form allows blanks
        QString operand; ///< the fallback or the compared text
        bool hasFallback = false;
        Test test = Test::NotEmpty;
        qsizetype elseAt = -1;
        qsizetype endAt = -1;
        qsizetype offset = 0; ///< where the tag begins in the text
    };
    QList<Node> m_nodes;
    QList<std::pair<qsizetype, TagProblem::Kind>> m_mismatched; ///< an unpaired if, else or end
    QString m_text;
    TagMarkup m_markup;
};

/// A copy of the text with its tags filled in (see TagTemplate), in one pass.
QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform = {});
/// The same for an HTML text: entities in the tags are read as characters, values and fallbacks escaped.
QString replaceTagsInHtml(const QString& html, const TagGetters& getters);

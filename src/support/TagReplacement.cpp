/*
 * Fills recipient values into a text's {tags} and finds the tags that would not work. Constructing
 * a TagTemplate scans the text once into a flat list of nodes, then pairs the conditions by index.
 * For each person, render walks that list, looks names up in a case-folded table and jumps over
 * the parts that do not apply. tagProblems parses the text the same way and reads the template's
 * private nodes and its list of unpaired conditions, so both agree on what counts as a tag. The
 * nodes do not change after construction, so one template serves many render calls.
 */
#include "TagReplacement.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Spelled as suggestions show them. Their case-folded forms are the keys render inserts by hand,
// so a name added here needs a key there as well, or tagProblems would accept a tag that render
// leaves as written.
const QStringList& builtInNames()
{
    static const QStringList names{QStringLiteral("to"),       QStringLiteral("toName"),
                                   QStringLiteral("from"),     QStringLiteral("fromName"),
                                   QStringLiteral("subject"),  QStringLiteral("firstName"),
                                   QStringLiteral("lastName"), QStringLiteral("unsubscribe")};
    return names;
}

/// Calls `tag` for every "{name}" of the text (no brace or line break inside) and `text` for the
/// stretches between them.
template<class TagFn, class TextFn>
void scanTags(const QString& text, TagFn tag, TextFn plain)
{
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0)
            break;
        qsizetype close = open + 1;
        while (close < text.size() && text.at(close) != u'}' && text.at(close) != u'{' && text.at(close) != u'\n')
            ++close;
        // Only this one brace is given up and scanning resumes right behind it, so a later tag
        // still counts: "{a{to}" gives "{", "a" and then the tag "to". "{}" is text too.
        if (close >= text.size() || text.at(close) != u'}' || close == open + 1) {
            plain(QStringView(text).sliced(from, open + 1 - from));
            from = open + 1;
            continue;
        }
        plain(QStringView(text).sliced(from, open - from));
        tag(QStringView(text).sliced(open + 1, close - open - 1), QStringView(text).sliced(open, close - open + 1),
            open);
        from = close + 1;
    }
    if (from < text.size())
        plain(QStringView(text).sliced(from));
}

/// The characters an HTML text writes as entities inside a tag: the editor's export writes "&", "<",
/// ">", quotes and non-breaking blanks that way, and numeric references for what its character set
/// lacks. Anything else is left as written.
QString decodeEntities(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xa0))}};
    QString decoded;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype semicolon = text.at(at) == u'&' ? text.indexOf(u';', at + 1) : -1;
        // A ';' more than ten characters on is taken to belong to something else; in "&#x10ffff;"
        // it stands nine on.
        if (semicolon < 0 || semicolon - at > 10) {
            decoded.append(text.at(at++));
            continue;
        }
        const QStringView entity = text.sliced(at + 1, semicolon - at - 1);
        QString replacement;
        if (entity.startsWith(u'#')) {
            bool ok = false;
            const uint code = entity.startsWith(u"#x", Qt::CaseInsensitive) ? entity.sliced(2).toUInt(&ok, 16)
                                                                            : entity.sliced(1).toUInt(&ok, 10);
            // NUL, surrogates and values past U+10FFFF leave `replacement` empty, as an unknown
            // entity name does, and the '&' is then copied as it stands.
            if (ok && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else {
            replacement = named.value(entity.toString());
        }
        if (replacement.isEmpty()) {
            decoded.append(text.at(at++));
            continue;
        }
        // Going on behind the ';' keeps decoding to one level: "&amp;lt;" becomes "&lt;", not "<".
        decoded.append(replacement);
        at = semicolon + 1;
    }
    return decoded;
}

/// A tag's text without the markup an editor puts inside it when part of it is formatted:
/// "{if Ticket Type = <b>VIP</b>}" compares with "VIP".
QString withoutMarkup(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype close = text.at(at) == u'<' ? text.indexOf(u'>', at + 1) : -1;
        if (close < 0) {
            plain.append(text.at(at++));
            continue;
        }
        at = close + 1;
    }
    return plain;
}

// Levenshtein distance with a single row: after pass i, row[j] is the distance between the first i
// characters of `a` and the first j of `b`. `diagonal` saves what the previous pass left at j - 1,
// which this pass has already overwritten. "sbject" to "subject" is 1.
int editDistance(const QString& a, const QString& b)
{
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/// What a tag name is compared by: letter case, blanks, '-' and '_' do not count.
QString comparable(QStringView name)
{
    QString key;
    for (const QChar c : name)
        if (!c.isSpace() && c != u'-' && c != u'_')
            key.append(c.toCaseFolded());
    return key;
}

/// "{if Ticket Type = VIP}": the keyword, in any letter case, then a blank.
bool isCondition(QStringView inner)
{
    return inner.size() > 3 && inner.first(2).compare(u"if", Qt::CaseInsensitive) == 0 && inner.at(2).isSpace() &&
           !inner.sliced(3).trimmed().isEmpty();
}

bool isKeyword(QStringView inner, QStringView keyword)
{
    return inner.trimmed().compare(keyword, Qt::CaseInsensitive) == 0;
}

} // namespace

// Parses in two passes: the scan classifies each tag by its own text alone, then the pairing links
// the conditions. Afterwards every node still of kind If or Else has a valid endAt, which render
// relies on without checking.
TagTemplate::TagTemplate(const QString& text, TagMarkup markup)
    : m_text(text)
    , m_markup(markup)
{
    using Kind = Node::Kind;
    // Markup goes first and entities second; the other way round "&lt;VIP&gt;" would turn into
    // "<VIP>" and be dropped as markup.
    const auto read = [markup](QStringView part) {
        return markup == TagMarkup::Html ? decodeEntities(withoutMarkup(part)) : part.toString();
    };
    scanTags(
        text,
        [&](QStringView inner, QStringView written, qsizetype offset) {
            Node node;
            node.written = written.toString();
            node.offset = offset;
            const QString decoded = read(inner);
            // The order of these tests decides what a tag means: "{else}" and "{end}" cannot name
            // a column, and "{if a|b}" is a condition on "a|b", not a value with a fallback.
            if (isKeyword(decoded, u"else")) {
                node.kind = Kind::Else;
            } else if (isKeyword(decoded, u"end")) {
                node.kind = Kind::End;
            } else if (isCondition(decoded)) {
                node.kind = Kind::If;
                const QStringView condition = QStringView(decoded).sliced(3);
                // The first '=' splits, so the operand may hold more of them. In "Type != VIP" it
                // stands at 6 with the '!' at 5, which gives NotEqual, the name "Type" and the
                // operand "VIP".
                const qsizetype equals = condition.indexOf(u'=');
                if (equals < 0) {
                    node.name = condition.trimmed().toString();
                } else {
                    const bool negated = equals > 0 && condition.at(equals - 1) == u'!';
                    node.test = negated ? Node::Test::NotEqual : Node::Test::Equal;
                    node.name = condition.first(negated ? equals - 1 : equals).trimmed().toString();
                    node.operand = condition.sliced(equals + 1).trimmed().toString();
                }
            } else if (const qsizetype bar = decoded.indexOf(u'|'); bar >= 0) {
                node.kind = Kind::Value;
                node.hasFallback = true;
                node.name = QStringView(decoded).first(bar).trimmed().toString();
                node.operand = QStringView(decoded).sliced(bar + 1).trimmed().toString();
            } else {
                // A plain tag is its name exactly: "{ color: red }" is a style sheet's, not a tag.
                node.kind = Kind::Value;
                node.name = decoded;
            }
            m_nodes.append(node);
        },
        [&](QStringView plain) {
            if (plain.isEmpty())
                return;
            if (!m_nodes.isEmpty() && m_nodes.last().kind == Kind::Text) {
                m_nodes.last().written.append(plain);
            } else {
                Node node;
                node.written = plain.toString();
                m_nodes.append(node);
            }
        });

    // Pair every {if} with its {else} and {end}, as brackets are paired; what has no partner is text.
    QList<qsizetype> open;
    // Only the kind changes: `written` and `offset` stay, so render copies the tag as it stands
    // and tagProblems can still tell where it was.
    const auto asText = [this](qsizetype at, TagProblem::Kind problem) {
        m_nodes[at].kind = Kind::Text;
        m_mismatched.append({at, problem});
    };
    for (qsizetype at = 0; at < m_nodes.size(); ++at) {
        Node& node = m_nodes[at];
        if (node.kind == Kind::If) {
            open.append(at);
        } else if (node.kind == Kind::Else) {
            if (open.isEmpty())
                asText(at, TagProblem::Kind::ElseWithoutIf);
            else if (m_nodes[open.last()].elseAt >= 0)
                asText(at, TagProblem::Kind::SecondElse);
            else
                m_nodes[open.last()].elseAt = at;
        } else if (node.kind == Kind::End) {
            if (open.isEmpty()) {
                asText(at, TagProblem::Kind::EndWithoutIf);
                continue;
            }
            // The innermost open {if} takes the {end}, and its {else} gets the same endAt. In "{if
            // a}x{if b}y{end}" it is therefore the outer {if} that stays open.
            Node& opening = m_nodes[open.takeLast()];
            opening.endAt = at;
            if (opening.elseAt >= 0)
                m_nodes[opening.elseAt].endAt = at;
        }
    }
    // Each {if} left open turns into text along with its {else}, which gets no problem of its own.
    // Were that {else} left as it is, its endAt would be -1 and render would jump back to node 0.
    for (const qsizetype at : open) {
        if (m_nodes[at].elseAt >= 0)
            m_nodes[m_nodes[at].elseAt].kind = Kind::Text;
        asText(at, TagProblem::Kind::IfWithoutEnd);
    }
    std::sort(m_mismatched.begin(), m_mismatched.end());
}

// All five getters must be set, since calling an empty std::function throws
// std::bad_function_call. The table's keys are case-folded, so each lookup folds the node's name
// too.
QString TagTemplate::render(const TagGetters& getters, const std::function<QString(const QString&)>& transform) const
{
    // Every getter is asked, in this order, before anything is replaced.
    QHash<QString, QString> values;
    values.insert(QStringLiteral("to"), getters.getTo());
    values.insert(QStringLiteral("toname"), getters.getToName());
    values.insert(QStringLiteral("from"), getters.getFrom());
    values.insert(QStringLiteral("fromname"), getters.getFromName());
    values.insert(QStringLiteral("subject"), getters.getSubject());
    values.insert(QStringLiteral("unsubscribe"), getters.unsubscribe);
    // A list's own columns come after the five tags, which keep their meaning.
    for (const auto& [header, value] : getters.fields) {
        const QString key = header.trimmed().toCaseFolded();
        if (!key.isEmpty() && !values.contains(key))
            values.insert(key, value);
    }
    // The card's names win over a column of the same name, unless the card has none.
    if (!getters.firstName.isEmpty() || !values.contains(QStringLiteral("firstname")))
        values.insert(QStringLiteral("firstname"), getters.firstName);
    if (!getters.lastName.isEmpty() || !values.contains(QStringLiteral("lastname")))
        values.insert(QStringLiteral("lastname"), getters.lastName);

    const auto put = [&](const QString& value) {
        const QString escaped = m_markup == TagMarkup::Html ? value.toHtmlEscaped() : value;
        return transform ? transform(escaped) : escaped;
    };
    QString copy;
    copy.reserve(m_text.size());
    using Kind = Node::Kind;
    for (qsizetype at = 0; at < m_nodes.size();) {
        const Node& node = m_nodes.at(at);
        switch (node.kind) {
        case Kind::Text:
            copy.append(node.written);
            ++at;
            break;
        case Kind::Value: {
            // The unsubscribe key is in the table from the start, so `found` may be dereferenced
            // before the test for the end. An unknown name keeps its whole tag, fallback included:
            // "{nick|friend}" stays when no column is called nick.
            const QString key = node.name.toCaseFolded();
            const auto found = values.constFind(key);
            if (key == QLatin1String("unsubscribe") && !found->isEmpty())
                copy.append(*found); // already in the body's own form, a link in HTML
            else if (found == values.constEnd())
                copy.append(node.written);
            else if (found->isEmpty() && node.hasFallback)
                copy.append(put(node.operand));
            else
                copy.append(put(*found));
            ++at;
            break;
        }
        case Kind::If: {
            // An unknown name reads as empty here: "{if nick}" fails and "{if nick != VIP}" holds.
            // Value and operand are both unescaped characters, so HTML texts compare the same way.
            const QString value = values.value(node.name.toCaseFolded()).trimmed();
            const bool equal = value.compare(node.operand, Qt::CaseInsensitive) == 0;
            const bool holds = node.test == Node::Test::NotEmpty ? !value.isEmpty()
                               : node.test == Node::Test::Equal  ? equal
                                                                 : !equal;
            // With "{if a}x{else}y{end}" as nodes 0 to 4, a true test goes to 1, and the {else} at
            // 2 then jumps to 5; a false one goes to 3, behind the {else}. Without an {else} it
            // goes behind the {end}.
            at = holds ? at + 1 : (node.elseAt >= 0 ? node.elseAt : node.endAt) + 1;
            break;
        }
        case Kind::Else:
            at = node.endAt + 1; // the end of the part that held
            break;
        case Kind::End:
            ++at;
            break;
        }
    }
    return copy;
}

QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform)
{
    return TagTemplate(text).render(getters, transform);
}

QString replaceTagsInHtml(const QString& html, const TagGetters& getters)
{
    return TagTemplate(html, TagMarkup::Html).render(getters);
}

QList<TagProblem> tagProblems(const QString& text, const QStringList& fieldNames, TagMarkup markup)
{
    QHash<QString, QString> byKey; // comparable form -> name as it should be written
    QSet<QString> exact;           // built-in names exactly, a list's headers in any case
    for (const QString& name : builtInNames()) {
        byKey.insert(comparable(name), name);
        exact.insert(name);
    }
    for (const QString& name : fieldNames) {
        // A list header replaces a built-in name with the same key, so with a column "First Name"
        // the tag "{first_name}" is corrected to "{First Name}".
        byKey.insert(comparable(name), name.trimmed());
        exact.insert(name.trimmed().toCaseFolded());
    }
    // A built-in tag written in other letter cases, with blanks or a typo: its nearest name.
    const auto nearest = [&byKey](const QString& name) {
        const QString key = comparable(name);
        QString suggestion = byKey.value(key);
        if (suggestion.isEmpty()) {
            // Only names at most two edits away qualify, as a distance must be below `best` to
            // count.
            int best = 3;
            for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
                const int distance = editDistance(key, it.key());
                if (distance < best) {
                    best = distance;
                    suggestion = it.value();
                }
            }
        }
        return suggestion;
    };

    const TagTemplate parsed(text, markup);
    using Kind = TagTemplate::Node::Kind;
    QList<std::pair<qsizetype, TagProblem>> found;
    // These nodes are Text by now, so the loop below passes over them and an unclosed {if} is not
    // reported for its column too.
    for (const auto& [at, kind] : parsed.m_mismatched) {
        TagProblem problem;
        problem.kind = kind;
        problem.written = parsed.m_nodes.at(at).written;
        found.append({parsed.m_nodes.at(at).offset, problem});
    }
    for (const TagTemplate::Node& node : parsed.m_nodes) {
        const bool isTag = node.kind == Kind::Value || node.kind == Kind::If;
        if (!isTag || exact.contains(node.name) || exact.contains(node.name.toCaseFolded()))
            continue;
        TagProblem problem;
        problem.kind = node.kind == Kind::If ? TagProblem::Kind::UnknownColumn : TagProblem::Kind::UnknownName;
        problem.written = node.written;
        problem.suggestion = nearest(node.name);
        if (!problem.suggestion.isEmpty()) {
            if (node.kind == Kind::If)
                problem.corrected =
                    QStringLiteral("{if %1%2}")
                        .arg(problem.suggestion, node.test == TagTemplate::Node::Test::NotEmpty ? QString()
                                                 : node.test == TagTemplate::Node::Test::Equal
                                                     ? QStringLiteral(" = ") + node.operand
                                                     : QStringLiteral(" != ") + node.operand);
            else if (node.hasFallback)
                problem.corrected = QStringLiteral("{%1|%2}").arg(problem.suggestion, node.operand);
            else
                problem.corrected = QStringLiteral("{%1}").arg(problem.suggestion);
        }
        found.append({node.offset, problem});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QList<TagProblem> problems;
    QSet<QString> seen;
    qsizetype counted = 0;
    int line = 1;
    for (auto& [offset, problem] : found) {
        // Counts only the line breaks since the previous problem, which needs the offsets in
        // rising order. It runs before the repeat test, so a skipped tag still moves the position
        // on.
        line += int(QStringView(text).sliced(counted, offset - counted).count(u'\n'));
        counted = offset;
        // The kind is part of the key because the same "{else}" can fail in two ways: with no
        // {if}, or as a second one.
        const QString key = QString::number(int(problem.kind)) + problem.written;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        problem.line = line;
        problems.append(problem);
    }
    return problems;
}

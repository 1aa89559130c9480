#include "TagReplacement.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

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
        if (close >= text.size() || text.at(close) != u'}' || close == open + 1) {
            plain(QStringView(text).sliced(from, open + 1 - from));
            from = open + 1;
            continue;
        }
        plain(QStringView(text).sliced(from, open - from));
        tag(QStringView(text).sliced(open + 1, close - open - 1), QStringView(text).sliced(open, close - open + 1));
        from = close + 1;
    }
    if (from < text.size())
        plain(QStringView(text).sliced(from));
}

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

} // namespace

QString replaceTags(const QString& text, const TagGetters& getters,
                    const std::function<QString(const QString&)>& transform)
{
    // Every getter is asked, in this order, before anything is replaced.
    QHash<QString, QString> values;
    values.insert(QStringLiteral("to"), getters.getTo());
    values.insert(QStringLiteral("toname"), getters.getToName());
    values.insert(QStringLiteral("from"), getters.getFrom());
    values.insert(QStringLiteral("fromname"), getters.getFromName());
    values.insert(QStringLiteral("subject"), getters.getSubject());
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

    QString copy;
    copy.reserve(text.size());
    scanTags(
        text,
        [&](QStringView name, QStringView written) {
            const QString key = name.toString().toCaseFolded();
            if (key == QLatin1String("unsubscribe")) {
                copy.append(getters.unsubscribe); // already in the body's own form
                return;
            }
            const auto found = values.constFind(key);
            if (found == values.constEnd())
                copy.append(written);
            else
                copy.append(transform ? transform(*found) : *found);
        },
        [&](QStringView plain) { copy.append(plain); });
    return copy;
}

QList<UnknownTag> unknownTags(const QString& text, const QStringList& fieldNames)
{
    QHash<QString, QString> byKey; // comparable form -> name as it should be written
    QSet<QString> exact;           // built-in names exactly, a list's headers in any case
    for (const QString& name : builtInNames()) {
        byKey.insert(comparable(name), name);
        exact.insert(name);
    }
    for (const QString& name : fieldNames) {
        byKey.insert(comparable(name), name.trimmed());
        exact.insert(name.trimmed().toCaseFolded());
    }
    QList<UnknownTag> unknown;
    QSet<QString> seen;
    scanTags(
        text,
        [&](QStringView name, QStringView written) {
            const QString trimmed = name.trimmed().toString();
            if (exact.contains(trimmed) || exact.contains(trimmed.toCaseFolded()) || seen.contains(written.toString()))
                return;
            // A built-in tag written in other letter cases, with blanks or a typo: its nearest name.
            const QString key = comparable(name);
            QString suggestion = byKey.value(key);
            if (suggestion.isEmpty()) {
                int best = 3;
                for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
                    const int distance = editDistance(key, it.key());
                    if (distance < best) {
                        best = distance;
                        suggestion = it.value();
                    }
                }
            }
            seen.insert(written.toString());
            unknown.append({written.toString(), suggestion});
        },
        [](QStringView) {});
    return unknown;
}

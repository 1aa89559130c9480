/*
 * Finds the people behind unsubscribe tokens and puts them on the do-not-mail list. Tokens are
 * gathered from all texts first, then each is led by its run id to one journal run, whose queue is
 * tried person by person, since the digest in a token cannot be turned back into an address.
 */
#include "UnsubscribeRequests.h"

#include "EmailAddress.h"
#include "MessageReading.h"
#include "SendJournal.h"
#include "UnsubscribeToken.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

UnsubscribeMatches matchUnsubscribeRequests(const QStringList& texts, const QString& journalFolder,
                                            const QByteArray& key)
{
    UnsubscribeMatches result;
    QStringList tokens;
    for (const QString& text : texts) {
        const QStringList found = UnsubscribeToken::findIn(text);
        if (found.isEmpty())
            ++result.withoutToken;
        for (const QString& token : found)
            if (!tokens.contains(token))
                tokens.append(token);
    }
    if (tokens.isEmpty())
        return result;
    // Only the runs the tokens name are looked through, each person once.
    QHash<QString, SendJournal::Run> runs;
    // Runs without a run id are left out, as no token can name them. If two runs share an id, the
    // later one in the history replaces the earlier.
    for (const SendJournal::Run& run : SendJournal::history(journalFolder))
        if (run.mailing && !run.mailing->runId.isEmpty())
            runs.insert(run.mailing->runId, run);
    QSet<QString> seen;
    for (const QString& token : std::as_const(tokens)) {
        const std::optional<UnsubscribeToken::Parts> parts = UnsubscribeToken::parse(token);
        // A token that does not parse gets the end iterator, so *parts below is read only when it
        // holds a value.
        const auto run = parts ? runs.constFind(parts->runId) : runs.constEnd();
        bool matched = false;
        if (run != runs.constEnd()) {
            for (const Person& person : run->queue) {
                const QString address = person.primaryAddress().value_or(QString());
                if (!UnsubscribeToken::matches(key, *parts, address))
                    continue;
                // Set before the duplicate check: a second token for a person already listed adds
                // no match, but is not reported as unmatched either.
                matched = true;
                if (!seen.contains(comparableAddress(address))) {
                    seen.insert(comparableAddress(address));
                    result.matched.append({address, run->subject, run->started, run->path});
                }
                break;
            }
        }
        if (!matched)
            result.unmatched.append(token);
    }
    return result;
}

int UnsubscribeMatches::addTo(DoNotMailList& list, const QDate& date) const
{
    int added = 0;
    for (const Match& match : matched) {
        const QString reason =
            QCoreApplication::translate("UnsubscribeRequests", "asked to unsubscribe from \"%1\"").arg(match.subject);
        if (list.add({match.address, date, reason}))
            ++added;
    }
    return added;
}

// A file that cannot be opened gives an empty text, which the matching counts as one without a
// token.
QString readRequestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A token in an encoded subject is readable only once decoded. The line break keeps the
    // subject's last letter from touching the file's first, which would hide a token at the end of
    // the subject.
    return messageSubject(bytes).value_or(QString()) + QLatin1Char('\n') + QString::fromUtf8(bytes);
}

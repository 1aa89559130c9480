#pragma once

#include "DoNotMailList.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

/// Unsubscribe requests (pasted subjects or whole messages) matched against the runs' journals:
/// each token found names a person of one run, which only that run's journal and this
/// installation's key can tell.
struct UnsubscribeMatches
{
    struct Match
    {
        QString address;
        QString subject; ///< the run's
        QDateTime started;
        QString journal; ///< the run's journal file
    };
    QList<Match> matched;  ///< each address once, in the order of the texts
    QStringList unmatched; ///< tokens no journal knows
    int withoutToken = 0;  ///< texts with no token at all

    /// Adds every matched person to the list, dated `date`; how many were new to it.
    int addTo(DoNotMailList& list, const QDate& date) const;
};

/// The texts: subjects, pasted messages, or .eml files read with readRequestFile.
UnsubscribeMatches matchUnsubscribeRequests(const QStringList& texts, const QString& journalFolder,
                                            const QByteArray& key);
/// The text of an .eml file to look for tokens in: its decoded subject, then the whole file.
QString readRequestFile(const QString& path);

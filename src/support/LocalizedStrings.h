#pragma once

#include <QString>
#include <QStringList>

class QLocale;

/// The text of the user's language for an English key, from the "LocalizedStrings" translations,
/// or the key itself when there is none. Answers are cached for the life of the process; the
/// returned reference stays valid until the process ends.
const QString& localizedString(const char* key);
const QString& cachedLocalizedString(const QString& key);

/// The format with each "%@" replaced, in order, by the next argument.
QString fillPlaceholders(QString format, const QStringList& arguments);

/// Installs every shipped translation catalogue for the locale (the "LocalizedStrings" table and
/// the windows' and status lines' texts). Call it once before the first lookup; answers whether a
/// translation was installed.
bool installLocalizedStrings(const QLocale& locale);

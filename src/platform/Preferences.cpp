/*
 * Reads the user's preferences out of QSettings and checks each one by its kind. Reads go through
 * readText, which first brings the settings up to date if the last synchronization is too old;
 * storedInteger and the value overloads build on it and return the value, a fallback or a
 * SettingException. setValue writes and synchronizes at once. The password takes its own path: the
 * credential store's answer, whether waited for or delivered later, ends in passwordFrom, which
 * also retires the copy kept in the plain preferences.
 */
#include "Preferences.h"

#include "LocalizedStrings.h"
#include "SettingException.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStringList>

namespace K = PreferenceKeys;

namespace {

// The detail replaces the %1 of the translated reason. It is filled in only when given, because
// arg on a text without a place marker makes Qt print a warning.
[[noreturn]] void raise(const SettingError& error, const QString& detail = QString())
{
    QString reason = localizedString(error.reason);
    if (!detail.isEmpty())
        reason = reason.arg(detail);
    throw SettingException(QString::fromLatin1(error.name), reason);
}

bool isSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';');
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// Seconds per unit of a wait; 0 for a word that is no unit.
int unitSeconds(const QString& unit)
{
    const QString word = unit.toLower();
    // A number without a unit is in seconds, so "90" and "90s" are the same wait.
    if (word.isEmpty() || word == QLatin1String("s"))
        return 1;
    if (word == QLatin1String("m"))
        return 60;
    if (word == QLatin1String("h"))
        return 3600;
    return 0;
}

} // namespace

QString defaultAddressBookPath()
{
    return QDir::homePath() + QStringLiteral("/.local/share/contacts");
}

QString defaultTokenSource()
{
    return QStringLiteral("none");
}

QString defaultDeliveryMethod()
{
    return QStringLiteral("smtp");
}

QString defaultSendmailPath()
{
    return QStringLiteral("/usr/sbin/sendmail");
}

// Scans from left to right and stops at the first entry it cannot use. The result carries either
// waits or a problem, never both; no waits and no problem means that no wait is wanted.
DelayList parseDelayList(const QString& text, const DelayListSetting& setting)
{
    const QString written = text.trimmed();
    // The fallback runs through the same parser and so obeys the same bounds. It must not be null,
    // nor consist of blanks alone, since that would lead back here without end.
    if (written.isEmpty())
        return *setting.fallback ? parseDelayList(QString::fromLatin1(setting.fallback), setting) : DelayList{};
    // Only the whole text may say this: in "60, none" the second entry has no digits and is
    // refused.
    if (written.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    DelayList list;
    const qsizetype size = written.size();
    qsizetype at = 0;
    while (at < size) {
        if (isSeparator(written[at])) {
            ++at;
            continue;
        }
        // One wait: digits, then perhaps blanks and a unit ("90", "5m", "1 h").
        const qsizetype start = at;
        qsizetype digitsEnd = start;
        while (digitsEnd < size && isDigit(written[digitsEnd]))
            ++digitsEnd;
        qsizetype unitStart = digitsEnd;
        while (unitStart < size && written[unitStart].isSpace())
            ++unitStart;
        qsizetype unitEnd = unitStart;
        while (unitEnd < size && written[unitEnd].isLetter())
            ++unitEnd;
        // Without unit letters the entry ends at its digits, and the blanks skipped in search of a
        // unit become separators again. In "60 300" the digits end at 2 and no letter follows at
        // 3, so the entry is "60" and the scan goes on from 2.
        at = unitEnd > unitStart ? unitEnd : digitsEnd;
        // The entry has to begin with a digit and stop at a separator or the end: "-5" fails the
        // first test, "5m3" the second.
        bool usable = digitsEnd > start && (at == size || isSeparator(written[at]));
        // Takes in the rest of a malformed word so that the message quotes all of it: "1.5h" stops
        // at 1 and is extended to 4.
        while (at < size && !isSeparator(written[at]))
            ++at;
        const QString entry = written.mid(start, at - start);
        const int unit = unitSeconds(written.mid(unitStart, unitEnd - unitStart));
        usable = usable && unit > 0;
        if (!usable) {
            list.problem = localizedString(
                               QT_TRANSLATE_NOOP("LocalizedStrings",
                                                 "'%1' is not a wait: write seconds, or minutes and hours with m or h, "
                                                 "as in 90, 5m or 1h."))
                               .arg(entry);
            break;
        }
        // More digits than any bound has are too long, whatever they say.
        const QStringView digits = QStringView(written).mid(start, digitsEnd - start);
        const qlonglong seconds =
            digits.size() > 9 ? std::numeric_limits<qlonglong>::max() / 2 : digits.toLongLong() * unit;
        // Digits carry no sign, so only a zero such as "0" or "0h" ends here.
        if (seconds < 1) {
            list.problem =
                localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                  "'%1' is no wait: each is at least 1 second; write none for no new "
                                                  "tries."))
                    .arg(entry);
            break;
        }
        if (seconds > setting.longest) {
            list.problem = localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                                             "'%1' is too long: each wait is at most %2 hours."))
                               .arg(entry, QString::number(setting.longest / 3600));
            break;
        }
        // The cast loses nothing: the value has just been held against an int bound.
        list.seconds.append(int(seconds));
        // Checked after appending, so exactly as many waits as allowed pass; with a limit of 2, "1
        // 2 3" fails at the third.
        if (list.seconds.size() > setting.most) {
            list.problem = localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "There are more than %1 waits."))
                               .arg(setting.most);
            break;
        }
    }
    // Waits read before the bad entry are dropped, so a caller cannot take half a list for the
    // whole.
    if (!list.problem.isEmpty())
        list.seconds.clear();
    return list;
}

Preferences::Preferences(std::shared_ptr<CredentialStore> store)
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Corvane Software"), QStringLiteral("Vemko")))
    , m_store(std::move(store))
{
}

Preferences::Preferences(const QString& fileName, std::shared_ptr<CredentialStore> store)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
    , m_store(std::move(store))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
Preferences::~Preferences() = default;

// QSettings::sync both writes pending changes and loads those made by others. Restarting the timer
// opens a new period in which reads use the copy in memory.
void Preferences::synchronize() const
{
    m_settings->sync();
    m_sinceSync.start();
}

void Preferences::synchronizeIfStale() const
{
    constexpr qint64 kFreshMs = 250;
    // The timer is invalid until the first synchronization, so the first read goes through to the
    // file.
    if (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= kFreshMs)
        synchronize();
}

// A list is joined with a comma and a blank, so 60,300 in the file reads as "60, 300", which
// parseDelayList takes the same way.
std::optional<QString> Preferences::readText(const char* key) const
{
    synchronizeIfStale();
    const QVariant value = m_settings->value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    // An INI value holding unquoted commas comes back as a list: it is the text as the user wrote it.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<int> Preferences::storedInteger(const char* key) const
{
    const std::optional<QString> text = readText(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Parsed as 64 bits so that the range can be checked before narrowing: 3000000000 parses, but
    // is then refused instead of wrapping round.
    const qlonglong number = text->trimmed().toLongLong(&ok);
    // Anything that is not a 32-bit integer is garbage and reads as absent.
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

QString Preferences::value(const RequiredTextSetting& setting) const
{
    const std::optional<QString> text = readText(setting.key);
    if (!text || text->isEmpty())
        raise(setting.error);
    return *text;
}

std::optional<QString> Preferences::value(const TextSetting& setting) const
{
    std::optional<QString> text = readText(setting.key);
    // Without emptyIsNone a stored empty text is returned as such and stays distinct from an unset
    // one.
    if (setting.emptyIsNone && text && text->isEmpty())
        return std::nullopt;
    return text;
}

QString Preferences::value(const DefaultedTextSetting& setting) const
{
    const std::optional<QString> text = readText(setting.key);
    // The fallback function is called at each such read, so a setting of this kind must have one.
    if (!text || text->isEmpty())
        return setting.fallback();
    return *text;
}

int Preferences::value(const IntegerSetting& setting) const
{
    // Outside its bounds a value reads as unset: for the port, a setting error.
    const std::optional<int> stored = storedInteger(setting.key);
    if (stored && *stored >= setting.minimum && *stored <= setting.maximum)
        return *stored;
    // The error's name decides: with one the read raises, without one the fallback is returned,
    // itself unchecked against the bounds.
    if (setting.error.name)
        raise(setting.error);
    return setting.fallback;
}

bool Preferences::value(const BooleanSetting& setting) const
{
    const std::optional<QString> text = readText(setting.key);
    if (!text)
        return setting.fallback;
    // Case and surrounding blanks do not matter. An empty or unknown word is false even where the
    // fallback is true.
    const QString word = text->trimmed().toLower();
    return word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes");
}

QList<int> Preferences::value(const DelayListSetting& setting) const
{
    // A text that says no usable list is an error, never "no waits": only "none" says that.
    const DelayList list = parseDelayList(readText(setting.key).value_or(QString()), setting);
    if (!list.problem.isEmpty())
        raise(setting.error, list.problem);
    return list.seconds;
}

// Synchronizing at once puts the change in the file without waiting for QSettings to write it on
// its own.
void Preferences::setValue(const char* key, const QVariant& value)
{
    m_settings->setValue(QLatin1String(key), value);
    synchronize();
}

// User name and server must be stored before setPassword is called, or the password is filed under
// the old account. With both unset the key is a lone "@".
QString Preferences::credentialKey() const
{
    // The entry is named by the account it opens, so a change of server or user finds its own.
    return readText(K::loginUsername).value_or(QString()) + QLatin1Char('@') +
           readText(K::serverAddress).value_or(QString());
}

// Leaves a legacy plain preference alone; passwordFrom removes that once it finds the secret in
// the store.
bool Preferences::setPassword(const QString& password)
{
    return m_store && m_store->write(credentialKey(), password);
}

QString Preferences::getPassword() const
{
    // A missing store is passed on as Unavailable, the status that keeps passwordFrom from using
    // m_store.
    return passwordFrom(m_store ? m_store->read(credentialKey())
                                : CredentialStore::ReadResult{CredentialStore::Status::Unavailable, {}});
}

void Preferences::readPassword(
    std::chrono::milliseconds deadline,
    std::function<void(const std::optional<QString>& password, const QString& error)> done) const
{
    // Captures this, so the Preferences object must outlive the answer. The exception becomes an
    // argument here because the caller of readPassword is no longer there to catch it.
    const auto answer = [this, done](const CredentialStore::ReadResult& stored) {
        try {
            done(passwordFrom(stored), {});
        } catch (const SettingException& e) {
            done(std::nullopt, e.statusLine());
        }
    };
    // Even without a store the answer is queued, so done runs from the application's event loop
    // and not inside this call.
    if (!m_store) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer] {
                answer({CredentialStore::Status::Unavailable, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    m_store->readLater(credentialKey(), deadline, answer);
}

QString Preferences::passwordFrom(const CredentialStore::ReadResult& stored) const
{
    const QString key = credentialKey();
    const std::optional<QString> legacy = readText(K::loginPassword);

    QString password;
    // An empty stored secret counts as none, so the legacy preference still gets its turn.
    if (stored.status == CredentialStore::Status::Found && !stored.secret.isEmpty()) {
        password = stored.secret;
        if (legacy) {
            m_settings->remove(QLatin1String(K::loginPassword));
            synchronize();
        }
    } else if (legacy && !legacy->isEmpty()) {
        password = *legacy;
        // Move the clear-text password into the store; with no store it stays where it is, and
        // nothing new is ever written in the clear.
        if (stored.status != CredentialStore::Status::Unavailable && m_store->write(key, password)) {
            // Removed only after the store has taken the password; a failed write leaves the only
            // copy where it was.
            m_settings->remove(QLatin1String(K::loginPassword));
            synchronize();
        }
    }
    // Tested before the general error, so that the user hears of the missing store and not of an
    // unfilled field. A legacy password found above is returned even without a store.
    if (password.isEmpty() && stored.status == CredentialStore::Status::Unavailable)
        throw SettingException(
            QStringLiteral("NoCredentialStore"),
            localizedString(
                QT_TRANSLATE_NOOP("LocalizedStrings",
                                  "No credential store is running, so the password cannot be read: start the desktop's "
                                  "keyring (GNOME Keyring, KWallet or another Secret Service), or choose no "
                                  "authentication in Preferences.")));
    if (password.isEmpty())
        throw SettingException(
            QStringLiteral("NoPassword"),
            localizedString(QT_TRANSLATE_NOOP(
                "LocalizedStrings", "The outgoing SMTP server 'Password:' preference value has not been specified.")));
    return password;
}

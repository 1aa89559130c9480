#include "Preferences.h"

#include "LocalizedStrings.h"
#include "SettingException.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace K = PreferenceKeys;

namespace {

/// Every preference the application reads, declared once: its type, the value it has when unset
/// (or unreadable), its bounds, and, for the values a message cannot do without, the setting error
/// that names it. The stored forms (text, integers, true/false) are those of the preferences file.
struct Setting
{
    enum class Type
    {
        Text,
        Integer,
        Boolean
    };
    const char* key;
    Type type;
    QVariant fallback; ///< unset or unreadable; an invalid variant is "none"
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
    const char* missingName = nullptr; ///< the setting error when the value is empty or out of bounds
    const char* missingReason = nullptr;
};

using T = Setting::Type;
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// The port bound is 65365, not 65535: stored preference files rely on a port above it being
// refused as it always has been.
const Setting kSettings[] = {
    {K::senderEmail,
     T::Text,
     {},
     kMin,
     kMax,
     "NoSenderEmailAddress",
     QT_TRANSLATE_NOOP("LocalizedStrings", "The sender 'Email Address:' preference value has not been specified.")},
    {K::senderName,
     T::Text,
     {},
     kMin,
     kMax,
     "NoSenderName",
     QT_TRANSLATE_NOOP("LocalizedStrings", "The sender 'Name:' preference value has not been specified.")},
    {K::defaultRecipientEmail, T::Text, {}},
    {K::defaultRecipientName, T::Text, {}},
    {K::selectedContentType, T::Integer, 0},
    {K::selectedCharacterSet, T::Integer, 0},
    {K::selectedAuthentication, T::Integer, 0},
    {K::useSSL, T::Boolean, false},
    {K::serverAddress,
     T::Text,
     {},
     kMin,
     kMax,
     "NoServer",
     QT_TRANSLATE_NOOP("LocalizedStrings",
                       "The outgoing SMTP server 'Address:' preference value has not been specified.")},
    {K::serverPort, T::Integer, 0, 1, 65365, "BadPort",
     QT_TRANSLATE_NOOP("LocalizedStrings", "The outgoing SMTP server 'Port:' preference value is out of range.")},
    {K::completionAction, T::Integer, 0},
    {K::loginUsername,
     T::Text,
     {},
     kMin,
     kMax,
     "NoUsername",
     QT_TRANSLATE_NOOP("LocalizedStrings",
                       "The outgoing SMTP server 'Username:' preference value has not been specified.")},
    {K::loginPassword, T::Text, {}},
    {K::wholeGroup, T::Boolean, false},
    {K::addressBookPath, T::Text, {}},
    {K::trustedCertificatesFile, T::Text, {}},
    {K::continueAfterRefusal, T::Boolean, false},
    {K::retryDelays, T::Text, QStringLiteral("60,300,900")},
    {K::pauseSeconds, T::Integer, 0, 0, kMax},
    {K::messagesPerHour, T::Integer, 0, 0, kMax},
    {K::plainTextAlternative, T::Boolean, true},
    {K::personalizeSubject, T::Boolean, true},
    {K::reuseConnection, T::Boolean, false},
    {K::webPageSizeLimitMB, T::Integer, 10, 1, 1000},
};

const Setting& setting(const char* key)
{
    for (const Setting& entry : kSettings)
        if (qstrcmp(entry.key, key) == 0)
            return entry;
    // A key missing from the table is a programming error, found by the tests at once.
    qFatal("Vemko: the preference \"%s\" is not declared", key);
}

} // namespace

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

Preferences::~Preferences() = default;

void Preferences::synchronize() const
{
    m_settings->sync();
    m_sinceSync.start();
}

void Preferences::synchronizeIfStale() const
{
    constexpr qint64 kFreshMs = 250;
    if (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= kFreshMs)
        synchronize();
}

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
    const qlonglong number = text->trimmed().toLongLong(&ok);
    // Anything that is not a 32-bit integer is garbage and reads as absent.
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

int Preferences::readInteger(const char* key) const
{
    // Outside its bounds a value reads as unset: for the port, a setting error at getPort.
    const Setting& entry = setting(key);
    const std::optional<int> value = storedInteger(key);
    if (!value || *value < entry.minimum || *value > entry.maximum)
        return entry.fallback.toInt();
    return *value;
}

bool Preferences::readBoolean(const char* key) const
{
    const std::optional<QString> text = readText(key);
    if (!text)
        return setting(key).fallback.toBool();
    const QString word = text->trimmed().toLower();
    return word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes");
}

QString Preferences::requiredText(const char* key) const
{
    const Setting& entry = setting(key);
    const std::optional<QString> text = readText(key);
    if (!text || text->isEmpty())
        throw SettingException(QString::fromLatin1(entry.missingName), localizedString(entry.missingReason));
    return *text;
}

QString Preferences::getFrom() const
{
    return requiredText(K::senderEmail);
}

QString Preferences::getFromName() const
{
    return requiredText(K::senderName);
}

std::optional<QString> Preferences::getDefaultTo() const
{
    return readText(K::defaultRecipientEmail);
}

std::optional<QString> Preferences::getDefaultToName() const
{
    return readText(K::defaultRecipientName);
}

ContentType Preferences::getSelectedContentType() const
{
    return static_cast<ContentType>(readInteger(K::selectedContentType));
}

CharacterSet Preferences::getSelectedCharacterSet() const
{
    return static_cast<CharacterSet>(readInteger(K::selectedCharacterSet));
}

LoginMechanism Preferences::getSelectedLoginMechanism() const
{
    return static_cast<LoginMechanism>(readInteger(K::selectedAuthentication));
}

bool Preferences::useSSL() const
{
    return readBoolean(K::useSSL);
}

QString Preferences::getServer() const
{
    return requiredText(K::serverAddress);
}

int Preferences::getPort() const
{
    // Bounded by the table: unset or out of range is a setting error.
    const int port = readInteger(K::serverPort);
    if (port == 0)
        throw SettingException(
            QStringLiteral("BadPort"),
            localizedString(QT_TRANSLATE_NOOP("LocalizedStrings",
                                              "The outgoing SMTP server 'Port:' preference value is out of range.")));
    return port;
}

CompletionAction Preferences::completionAction() const
{
    return static_cast<CompletionAction>(readInteger(K::completionAction));
}

QString Preferences::getUsername() const
{
    return requiredText(K::loginUsername);
}

bool Preferences::wholeGroup() const
{
    return readBoolean(K::wholeGroup);
}

QString Preferences::addressBookPath() const
{
    const std::optional<QString> path = readText(K::addressBookPath);
    if (!path || path->isEmpty())
        return QDir::homePath() + QStringLiteral("/.local/share/contacts");
    return *path;
}

std::optional<QString> Preferences::trustedCertificatesFile() const
{
    std::optional<QString> path = readText(K::trustedCertificatesFile);
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

void Preferences::setValue(const char* key, const QVariant& value)
{
    m_settings->setValue(QLatin1String(key), value);
    synchronize();
}

QString Preferences::credentialKey() const
{
    // The entry is named by the account it opens, so a change of server or user finds its own.
    return readText(K::loginUsername).value_or(QString()) + QLatin1Char('@') +
           readText(K::serverAddress).value_or(QString());
}

bool Preferences::setPassword(const QString& password)
{
    return m_store && m_store->write(credentialKey(), password);
}

QString Preferences::getPassword() const
{
    const QString key = credentialKey();
    const CredentialStore::ReadResult stored =
        m_store ? m_store->read(key) : CredentialStore::ReadResult{CredentialStore::Status::Unavailable, {}};
    const std::optional<QString> legacy = readText(K::loginPassword);

    QString password;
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
            m_settings->remove(QLatin1String(K::loginPassword));
            synchronize();
        }
    }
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

bool Preferences::continueAfterRefusal() const
{
    return readBoolean(K::continueAfterRefusal);
}

QList<int> Preferences::retryDelays() const
{
    const QString text = readText(K::retryDelays).value_or(setting(K::retryDelays).fallback.toString());
    QList<int> delays;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int seconds = part.trimmed().toInt(&ok);
        if (ok && seconds > 0)
            delays.append(seconds);
    }
    return delays;
}

int Preferences::pauseSeconds() const
{
    return readInteger(K::pauseSeconds);
}

int Preferences::messagesPerHour() const
{
    return readInteger(K::messagesPerHour);
}

int Preferences::webPageSizeLimitMB() const
{
    return readInteger(K::webPageSizeLimitMB);
}

bool Preferences::plainTextAlternative() const
{
    return readBoolean(K::plainTextAlternative);
}

bool Preferences::personalizeSubject() const
{
    return readBoolean(K::personalizeSubject);
}

bool Preferences::confirmGroupSend() const
{
    return readText(K::confirmGroupSend) ? readBoolean(K::confirmGroupSend) : true;
}

bool Preferences::reuseConnection() const
{
    return readBoolean(K::reuseConnection);
}

#pragma once

#include "CredentialStore.h"
#include "MailSettings.h"
#include "SettingException.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>
#include <limits>
#include <memory>
#include <optional>

class QSettings;

/// The setting error of a value a message cannot do without: a name that identifies it and the
/// reason (a "LocalizedStrings" key) naming the field to fill in.
struct SettingError
{
    const char* name = nullptr;
    const char* reason = nullptr;
};

// The kinds of preference. Each kind is read, checked and edited in one way, by the overloads of
// Preferences::value and of the preferences window's bind; a row of PreferenceList.h picks a kind.

/// A text that must not be empty; unset or empty raises the error. One blank is a value.
struct RequiredTextSetting
{
    using Value = QString;
    const char* key;
    SettingError error;
};

/// A text that may be absent (none); with emptyIsNone an empty text is absent too.
struct TextSetting
{
    using Value = std::optional<QString>;
    const char* key;
    bool emptyIsNone = false;
};

/// A text whose default, when unset or empty, is only known when the program runs.
struct DefaultedTextSetting
{
    using Value = QString;
    const char* key;
    QString (*fallback)() = nullptr;
};

/// An integer within bounds. Unset, unreadable or out of bounds reads as the fallback, or raises the
/// error when there is one.
struct IntegerSetting
{
    using Value = int;
    const char* key;
    int fallback = 0;
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
    SettingError error = {};
};

/// true/false (also 1/0, yes/no); any other text reads as false, unset as the fallback.
struct BooleanSetting
{
    using Value = bool;
    const char* key;
    bool fallback = false;
};

/// One of a list of choices, stored as its integer. A stored integer no choice names reads as that
/// integer (see MailSettings.h); an unset or unreadable one as the fallback.
template<class Enum>
struct ChoiceSetting
{
    using Value = Enum;
    const char* key;
    Enum fallback = Enum{};
};

/// A list of waits in seconds, written "60, 300, 900", "60 300 900", "60;300;900" or "1m, 5m, 15m"
/// (s, m, h: seconds, minutes, hours); "none" is no wait at all, and an empty or unset text is the
/// fallback. Each wait is 1 s to `longest` seconds, at most `most` of them; any other text raises
/// the error, whose reason has a %1 for what is wrong.
struct DelayListSetting
{
    using Value = QList<int>;
    const char* key;
    const char* fallback = "";
    int longest = std::numeric_limits<int>::max();
    int most = std::numeric_limits<int>::max();
    SettingError error = {};
};

/// The waits a text gives, or what is wrong with it.
struct DelayList
{
    QList<int> seconds;
    QString problem; ///< translated; empty when the text is usable
};
/// Reads a list of waits as `setting` describes it.
DelayList parseDelayList(const QString& text, const DelayListSetting& setting);

/// ~/.local/share/contacts, where desktop contact tools keep their vCards.
QString defaultAddressBookPath();
/// "none": an account signs in with its password unless a token source is chosen.
QString defaultTokenSource();
/// "smtp": messages go over Vemko's own connection unless the system's mail program is chosen.
QString defaultDeliveryMethod();
/// /usr/sbin/sendmail, where Postfix, Exim and msmtp put their sendmail-compatible program.
QString defaultSendmailPath();

/// The keys of the preferences file, for code that stores a value or names a field.
namespace PreferenceKeys {
#define VEMKO_PREFERENCE(Kind, name, ...) inline constexpr char name[] = #name;
#include "PreferenceList.h"
#undef VEMKO_PREFERENCE
} // namespace PreferenceKeys

/// Each preference as one object that knows its kind, key, default, bounds and error, made from its
/// row in PreferenceList.h; read it with preferences.value(Setting::pauseSeconds).
namespace Setting {
#define VEMKO_PREFERENCE(Kind, name, ...) inline constexpr Kind name{.key = PreferenceKeys::name, __VA_ARGS__};
#include "PreferenceList.h"
#undef VEMKO_PREFERENCE
} // namespace Setting

/// Calls f(setting) for every preference, in the order of PreferenceList.h.
template<class F>
void forEachSetting(F&& f)
{
#define VEMKO_PREFERENCE(Kind, name, ...) f(Setting::name);
#include "PreferenceList.h"
#undef VEMKO_PREFERENCE
}

/// The user's preferences ("Corvane Software"/"Vemko"), read afresh at every call. The values a
/// message cannot do without raise a SettingException instead of ever substituting a default.
class Preferences
{
public:
    explicit Preferences(std::shared_ptr<CredentialStore> store = defaultCredentialStore());
    /// Preferences kept in the given file instead of the user's own.
    Preferences(const QString& fileName, std::shared_ptr<CredentialStore> store);
    ~Preferences();

    /// A preference's value, read and checked as its kind says.
    QString value(const RequiredTextSetting& setting) const;
    std::optional<QString> value(const TextSetting& setting) const;
    QString value(const DefaultedTextSetting& setting) const;
    int value(const IntegerSetting& setting) const;
    bool value(const BooleanSetting& setting) const;
    QList<int> value(const DelayListSetting& setting) const;
    template<class Enum>
    Enum value(const ChoiceSetting<Enum>& setting) const
    {
        return static_cast<Enum>(storedInteger(setting.key).value_or(static_cast<int>(setting.fallback)));
    }

    /// Why a preference's value cannot be used (the reason of its setting error); none when it can.
    template<class S>
    std::optional<QString> problem(const S& setting) const;

    // The names the rest of the program knows the values by.
    QString getFrom() const { return value(Setting::senderEmail); }
    QString getFromName() const { return value(Setting::senderName); }
    std::optional<QString> getDefaultTo() const { return value(Setting::defaultRecipientEmail); }
    std::optional<QString> getDefaultToName() const { return value(Setting::defaultRecipientName); }
    ContentType getSelectedContentType() const { return value(Setting::selectedContentType); }
    CharacterSet getSelectedCharacterSet() const { return value(Setting::selectedCharacterSet); }
    LoginMechanism getSelectedLoginMechanism() const { return value(Setting::selectedAuthentication); }
    bool useSSL() const { return value(Setting::useSSL); }
    QString getServer() const { return value(Setting::serverAddress); }
    int getPort() const { return value(Setting::serverPort); }
    CompletionAction completionAction() const { return value(Setting::completionAction); }
    QString getUsername() const { return value(Setting::loginUsername); }
    /// From the credential store, else from the legacy plain preference, which is then moved into
    /// the store. Never writes a password into the preferences file.
    QString getPassword() const;
    /// The same, without waiting for the store: `done` gets the password, or the setting error
    /// (a store that gives no answer within the deadline counts as none running).
    void readPassword(std::chrono::milliseconds deadline,
                      std::function<void(const std::optional<QString>& password, const QString& error)> done) const;
    /// The account's OAuth2 token source: "none", "onlineAccounts", "command" or "signIn".
    QString tokenSource() const { return value(Setting::oauthTokenSource); }
    bool wholeGroup() const { return value(Setting::wholeGroup); }
    /// The address-book source: a folder of .vcf files or one .vcf file.
    QString addressBookPath() const { return value(Setting::addressBookPath); }
    /// The recipient lists opened last, newest first.
    QStringList recentRecipientLists() const
    {
        return value(Setting::recentRecipientLists).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// The templates opened or saved last, newest first.
    QStringList recentTemplates() const
    {
        return value(Setting::recentTemplates).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// Extra certificate authorities (PEM) trusted for the SMTP server.
    std::optional<QString> trustedCertificatesFile() const { return value(Setting::trustedCertificatesFile); }
    /// Whether a run goes on with the next person after a permanent refusal.
    bool continueAfterRefusal() const { return value(Setting::continueAfterRefusal); }
    /// The waits, in seconds, before each new try of a message the server deferred.
    QList<int> retryDelays() const { return value(Setting::retryDelays); }
    /// Seconds to wait between two messages of a run.
    int pauseSeconds() const { return value(Setting::pauseSeconds); }
    /// At most this many messages in any 60 minutes; 0 is no limit.
    int messagesPerHour() const { return value(Setting::messagesPerHour); }
    /// At most this many messages in any 24 hours; 0 is no limit.
    int messagesPerDay() const { return value(Setting::messagesPerDay); }
    /// The days and hours a run may send in, as written; empty for always.
    QString sendingHours() const { return value(Setting::sendingHours).value_or(QString()); }
    /// "smtp" or "sendmail".
    QString deliveryMethod() const { return value(Setting::deliveryMethod); }
    QString sendmailPath() const { return value(Setting::sendmailPath); }
    /// Whether an HTML message also carries a plain-text version of itself.
    bool plainTextAlternative() const { return value(Setting::plainTextAlternative); }
    /// Whether the tags are replaced in the subject too.
    bool personalizeSubject() const { return value(Setting::personalizeSubject); }
    /// Whether Send asks once before mailing a queue of more than one person.
    bool confirmGroupSend() const { return value(Setting::confirmGroupSend); }
    /// Whether a run sends several messages over one connection.
    bool reuseConnection() const { return value(Setting::reuseConnection); }
    /// The largest web page a run fetches, in MB (1024 × 1024 bytes).
    int webPageSizeLimitMB() const { return value(Setting::webPageSizeLimitMB); }

    /// A value as stored, without validation, for the windows that edit it.
    QString textValue(const char* key) const { return readText(key).value_or(QString()); }
    int integerValue(const char* key) const { return storedInteger(key).value_or(0); }
    bool booleanValue(const char* key) const { return value(BooleanSetting{key}); }

    void setValue(const char* key, const QVariant& value);
    /// Stores the password for the current user name and server; false when no store took it.
    bool setPassword(const QString& password);

    /// Where the account's secrets live (the password, a sign-in's refresh token).
    std::shared_ptr<CredentialStore> credentialStore() const { return m_store; }

    /// Brings the preferences up to date with their stored copy, now.
    void synchronize() const;

private:
    std::optional<QString> readText(const char* key) const;
    std::optional<int> storedInteger(const char* key) const;
    QString credentialKey() const;
    /// The password the store's answer and the legacy preference give (moving a legacy one into
    /// the store); raises SettingException when there is none.
    QString passwordFrom(const CredentialStore::ReadResult& stored) const;

    /// Reads see a change made to the file from outside within this long; a run reads many values
    /// per message and must not look at the file for each of them.
    void synchronizeIfStale() const;

    std::unique_ptr<QSettings> m_settings;
    std::shared_ptr<CredentialStore> m_store;
    mutable QElapsedTimer m_sinceSync;
};

template<class S>
std::optional<QString> Preferences::problem(const S& setting) const
{
    try {
        value(setting);
    } catch (const SettingException& e) {
        return e.reason();
    }
    return std::nullopt;
}

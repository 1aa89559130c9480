#pragma once

#include "CredentialStore.h"
#include "MailSettings.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

/// The preference keys; their types, defaults and bounds are declared once, in Preferences.cpp.
namespace PreferenceKeys {
inline constexpr char senderEmail[] = "senderEmail";
inline constexpr char senderName[] = "senderName";
inline constexpr char defaultRecipientEmail[] = "defaultRecipientEmail";
inline constexpr char defaultRecipientName[] = "defaultRecipientName";
inline constexpr char selectedContentType[] = "selectedContentType";
inline constexpr char selectedCharacterSet[] = "selectedCharacterSet";
inline constexpr char selectedAuthentication[] = "selectedAuthentication";
inline constexpr char useSSL[] = "useSSL";
inline constexpr char serverAddress[] = "serverAddress";
inline constexpr char serverPort[] = "serverPort";
inline constexpr char completionAction[] = "completionAction";
inline constexpr char loginUsername[] = "loginUsername";
inline constexpr char loginPassword[] = "loginPassword"; ///< legacy place of the password, emptied on first read
inline constexpr char wholeGroup[] = "wholeGroup";
inline constexpr char addressBookPath[] = "addressBookPath";
inline constexpr char trustedCertificatesFile[] = "trustedCertificatesFile";
inline constexpr char continueAfterRefusal[] = "continueAfterRefusal";
inline constexpr char retryDelays[] = "retryDelays";
inline constexpr char pauseSeconds[] = "pauseSeconds";
inline constexpr char messagesPerHour[] = "messagesPerHour";
inline constexpr char plainTextAlternative[] = "plainTextAlternative";
inline constexpr char personalizeSubject[] = "personalizeSubject";
inline constexpr char confirmGroupSend[] = "confirmGroupSend";
inline constexpr char reuseConnection[] = "reuseConnection";
inline constexpr char webPageSizeLimitMB[] = "webPageSizeLimitMB";
} // namespace PreferenceKeys

/// The user's preferences ("Corvane Software"/"Vemko"), read afresh at every call. The getters of
/// required values raise a SettingException instead of ever substituting a default. An absent or
/// unreadable value reads as no text, 0 or false.
class Preferences
{
public:
    explicit Preferences(std::shared_ptr<CredentialStore> store = defaultCredentialStore());
    /// Preferences kept in the given file instead of the user's own.
    Preferences(const QString& fileName, std::shared_ptr<CredentialStore> store);
    ~Preferences();

    QString getFrom() const;
    QString getFromName() const;
    std::optional<QString> getDefaultTo() const;
    std::optional<QString> getDefaultToName() const;
    ContentType getSelectedContentType() const;
    CharacterSet getSelectedCharacterSet() const;
    LoginMechanism getSelectedLoginMechanism() const;
    bool useSSL() const;
    QString getServer() const;
    int getPort() const;
    CompletionAction completionAction() const;
    QString getUsername() const;
    /// From the credential store, else from the legacy plain preference, which is then moved into
    /// the store. Never writes a password into the preferences file.
    QString getPassword() const;
    bool wholeGroup() const;

    /// The address-book source: a folder of .vcf files or one .vcf file.
    QString addressBookPath() const;
    /// Extra certificate authorities (PEM) trusted for the SMTP server; none when unset.
    std::optional<QString> trustedCertificatesFile() const;

    /// Whether a run goes on with the next person after a permanent refusal (default: it stops).
    bool continueAfterRefusal() const;
    /// The waits, in seconds, before each new try of a message the server deferred; "60,300,900"
    /// when unset. Entries that are not positive numbers are left out.
    QList<int> retryDelays() const;
    /// Seconds to wait between two messages of a run; 0 when unset or not positive.
    int pauseSeconds() const;
    /// At most this many messages in any 60 minutes; 0 is no limit.
    int messagesPerHour() const;
    /// Whether an HTML message also carries a plain-text version of itself; true when unset.
    bool plainTextAlternative() const;
    /// Whether the tags are replaced in the subject too; true when unset.
    bool personalizeSubject() const;
    /// Whether Send asks once before mailing a queue of more than one person; true when unset.
    bool confirmGroupSend() const;
    /// Whether a run sends several messages over one connection (default: one connection each).
    bool reuseConnection() const;
    /// The largest web page a run fetches, in MB (1024 × 1024 bytes): 1 to 1000, 10 when unset.
    int webPageSizeLimitMB() const;

    /// A value as stored, without validation, for the preferences window.
    QString textValue(const char* key) const { return readText(key).value_or(QString()); }
    int integerValue(const char* key) const { return storedInteger(key).value_or(0); }
    bool booleanValue(const char* key) const { return readBoolean(key); }

    void setValue(const char* key, const QVariant& value);
    /// Stores the password for the current user name and server; false when no store took it.
    bool setPassword(const QString& password);

    /// Brings the preferences up to date with their stored copy, now.
    void synchronize() const;

private:
    std::optional<QString> readText(const char* key) const;
    std::optional<int> storedInteger(const char* key) const;
    int readInteger(const char* key) const;
    bool readBoolean(const char* key) const;
    QString requiredText(const char* key) const;
    QString credentialKey() const;

    /// Reads see a change made to the file from outside within this long; a run reads many values
    /// per message and must not look at the file for each of them.
    void synchronizeIfStale() const;

    std::unique_ptr<QSettings> m_settings;
    std::shared_ptr<CredentialStore> m_store;
    mutable QElapsedTimer m_sinceSync;
};

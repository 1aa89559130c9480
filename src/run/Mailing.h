#pragma once

#include "AddressBook.h"
#include "Delivery.h"
#include "MailSettings.h"
#include "MailingMailbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Preferences;

/// A file attached to every message of a mailing, as it was when the mailing was made: a run taken
/// up later sends it only while it is still that file.
struct MailingAttachment
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
    QByteArray sha256; ///< empty when the file could not be read

    /// The file at path as it is now; its digest read in full when asked.
    static MailingAttachment describe(const QString& path, bool withDigest = true);
    bool operator==(const MailingAttachment&) const = default;
};

/// Whom one message is for: the address, the name it goes to, and the person with their own tags
/// (first and last name, a list's columns) and files.
struct MailingRecipient
{
    QString address;
    QString name;
    Person person;
};

/// One mailing as it stood when Send was pressed: the message as written (tags not yet replaced),
/// its attachments and page, the sender, the server and every setting that shapes a message or the
/// run. It is made once and never changes: edits in the window and in Preferences during a run
/// belong to the next mailing. The password is no part of it; it is read for the run.
struct Mailing
{
    // The message, tags not yet replaced.
    QString subject;
    QString plainText;
    std::optional<QString> html; ///< in characterSet; none for plain text or when it cannot be written in it
    InlineImages inlineImages;   ///< the images html names by "cid:"
    ContentType contentType = ContentType::Html;
    CharacterSet characterSet = CharacterSet::Utf8;
    bool plainAlternative = true;
    bool personalizeSubject = true;
    QList<MailingAttachment> attachments;
    QString pageAddress;         ///< as typed
    std::optional<QString> page; ///< the fetched, relinked and cleaned page; none when there is none
    int pageRemoteImages = 0;    ///< images the page loads from the web when it is opened
    QStringList pageRemoteImageHosts;

    // Who sends it, and through which server.
    QString from;
    QString fromName;
    QString server;
    int port = 0;
    bool useSSL = false;
    LoginMechanism loginMechanism = LoginMechanism::None;
    QString username;
    /// The account's OAuth2 token source ("command", "onlineAccounts", "signIn"); empty for none.
    /// The tokens themselves are fetched by the run and are no part of the mailing.
    QString tokenSource;
    std::optional<QString> trustedCertificatesFile;
    std::optional<QString> replyTo; ///< the mailing's; a person's Reply-To column overrides it

    // Unsubscribe: List-Unsubscribe headers and the {unsubscribe} tag, with a token per person.
    bool addUnsubscribeLink = false;
    std::optional<QString> unsubscribeUrlTemplate; ///< https, with {token}
    QString runId;                                 ///< names the run in each token
    QByteArray unsubscribeKey;                     ///< this installation's; never written to a journal
    MailingMailbox mailbox;                        ///< the account's incoming side: Sent copies and bounces
    /// Set when the messages are handed to the system's mail program instead of our own SMTP
    /// connection: its path. The server fields then go unused and no password is read.
    QString sendmailPath;

    // How the run goes.
    bool continueAfterRefusal = false;
    QList<int> retryDelays;
    int pauseSeconds = 0;
    int messagesPerHour = 0;
    int messagesPerDay = 0; ///< in any 24 hours, counting the accepted messages of every run
    QString sendingHours;   ///< as SendingHours writes them; empty for always
    bool reuseConnection = false;
    CompletionAction completionAction = CompletionAction::Nothing;

    bool signsInWithToken() const { return !tokenSource.isEmpty() && sendmailPath.isEmpty(); }
    bool handsToSendmail() const { return !sendmailPath.isEmpty(); }

    /// Takes the sender, the server and the run's settings from the preferences; raises
    /// SettingException for a required one that is missing, as Send reports it.
    void takeSettings(const Preferences& preferences);
    /// The delivery method's part of them: the server and its login, or the system's mail program.
    void takeDeliverySettings(const Preferences& preferences);
    /// Takes the sender, server and run settings of another mailing, keeping this one's message: a
    /// run taken up again goes on with the message it began with over the settings as they are now.
    void adoptSettings(const Mailing& fresh);
    /// Reply-To and the unsubscribe settings (a fresh run id, and the installation's key when the
    /// link is on); raises SettingException for a value that cannot be used.
    void takeMessageHeaderSettings(const Preferences& preferences);

    /// The recipient's message, tags replaced, with their own files as checked before sending. May
    /// raise SettingException (a tag whose value is required is empty). The password getter is the
    /// caller's to set.
    DeliveryRequest requestFor(const MailingRecipient& recipient, const QStringList& personFiles) const;
    /// The subject as the recipient gets it.
    QString subjectFor(const MailingRecipient& recipient) const;
    /// The bodies as the recipient gets them, tags replaced.
    QString plainBodyFor(const MailingRecipient& recipient) const;
    std::optional<QString> htmlBodyFor(const MailingRecipient& recipient) const;
    std::optional<QString> pageBodyFor(const MailingRecipient& recipient) const;
    /// The recipient's unsubscribe token; empty when the mailing has no unsubscribe link.
    QString unsubscribeTokenFor(const QString& address) const;

    /// Tells two mailings of the same message apart from two different ones: the texts, the
    /// content type and character set, the page's address and the attachments' digests.
    QByteArray digest() const;
    /// The first attachment that is no longer the file it was (changed, gone or unreadable), with
    /// the reason naming it; none when every one is still the same.
    std::optional<QString> changedAttachment() const;

    /// The whole mailing for a journal, and back; none for a record that is no mailing.
    QJsonObject toJson() const;
    static std::optional<Mailing> fromJson(const QJsonObject& record);

    bool operator==(const Mailing&) const = default;

private:
    /// The person's CC, BCC and Reply-To, from their list's columns and the mailing's Reply-To.
    void addCopies(DeliveryRequest& request, const Person& person) const;
};

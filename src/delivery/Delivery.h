#pragma once

#include "EmailAddress.h"
#include "InlineImage.h"
#include "MailSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class MimeMessage;
class OutgoingMessage;

/// Everything one message needs: who it is from and to, the bodies with the tags already
/// replaced, the attachments, and how to reach the server. The caller builds it from the settings
/// and the fields when the person's turn comes.
struct DeliveryRequest
{
    QString from;
    QString fromName;
    QString to;
    QString toName;
    QString subject;
    /// Copies: CC in the header and the envelope, BCC in the envelope only, never in any header.
    QList<Mailbox> cc;
    QStringList bcc;
    std::optional<Mailbox> replyTo;
    /// List-Unsubscribe (RFC 2369): the mailto address, and the https address that comes first and
    /// brings List-Unsubscribe-Post (RFC 8058) with it; none for a message without them.
    std::optional<QString> unsubscribeMailto;
    std::optional<QString> unsubscribeUrl;

    ContentType contentType = ContentType::Html; ///< a value no choice names: no body part
    CharacterSet characterSet = CharacterSet::Utf8;
    QString plainBody; ///< the plain format's body, or the HTML format's plain-text version
    /// With the HTML format: send plainBody beside the HTML as multipart/alternative.
    bool plainAlternative = false;
    std::optional<QString> htmlBody;
    /// The images htmlBody names by "cid:"; they go beside it as multipart/related.
    InlineImages inlineImages;
    std::optional<QString> pageHtml;
    QStringList attachments;

    QString server;
    int port = 0;
    bool useSSL = false;
    LoginMechanism loginMechanism = LoginMechanism::None;
    QString username;
    /// Asked only when the server is to be authenticated with, and never waits: the caller reads the
    /// password before the connection opens. May raise SettingException.
    std::function<QString()> password;
    /// Set when the account has an OAuth2 token source: the access token, read (like the password)
    /// before the connection opens and never logged. The client then signs in with OAUTHBEARER or
    /// XOAUTH2, whichever the server offers, and with the password mechanism only where it offers
    /// neither and the account has a password.
    std::function<QString()> accessToken;
    /// Called from within Delivery::send, once the connection has begun to open and before any byte
    /// of the message can reach the server; not called when the message fails before that.
    std::function<void()> beforeHandOver;
    std::optional<QString> trustedCertificatesFile;
    /// The run's next message follows this one at once, to the same server: after an accepted or
    /// refused message the connection stays open for it instead of closing.
    bool keepConnectionOpen = false;
    /// For a hand-off to the system's mail program (SendmailDelivery): its path, empty for the usual one.
    QString sendmailPath;
    /// An accepted message comes back in its outcome, as it was written, for a copy in the Sent folder.
    bool keepMessage = false;
    /// The message of this very request, composed (composeOutgoing) while the one before it was under
    /// way, so that its connection need not wait for it; none, and the delivery composes it.
    std::shared_ptr<MimeMessage> composed;
};

/// How one message's exchange ended. The kind decides what the run does next.
struct DeliveryOutcome
{
    enum class Kind
    {
        Accepted,  ///< the server took the message
        Refused,   ///< a permanent refusal (5xx), or an address the client refused itself
        Deferred,  ///< a temporary refusal (4xx, 421) at any stage: the same message may be tried later
        Failed,    ///< the message was never handed over: connection, TLS, authentication, settings
        Uncertain, ///< the connection ended after the message data and before the reply
    };

    DeliveryOutcome() = default;
    DeliveryOutcome(Kind kind_, QString reason_, std::optional<int> code_ = {}, QString queueId_ = {})
        : kind(kind_)
        , reason(std::move(reason_))
        , code(code_)
        , queueId(std::move(queueId_))
    {
    }

    Kind kind = Kind::Failed;
    /// The server's reply (one line) for Refused and Deferred, the reason for Failed and Uncertain.
    QString reason;
    std::optional<int> code;
    /// The server's queue id, when its reply to the message gave one.
    QString queueId;
    /// The server refused the OAuth2 access token (expired, revoked, wrong scope): a fresh one
    /// may do.
    bool tokenRefused = false;
    /// The message's Message-ID (no angle brackets), once composed: what bounces name it by.
    QString messageId;
    /// An accepted message as it went to the server (in 7 bits when the server asked for that),
    /// when the request asked to keep it; it writes the same bytes again.
    std::shared_ptr<const OutgoingMessage> message;
};

/// What a delivery needs of whoever started it while the exchange goes on.
class DeliveryContext
{
public:
    virtual ~DeliveryContext() = default;
    /// One line for the status line and the log.
    virtual void statusMsg(const QString& message) = 0;
    /// The system's alert sound.
    virtual void beep() = 0;
};

/// One message's delivery. `send` returns at once; `done` is called exactly once, later (never from
/// inside `send`), when the exchange has ended, with its outcome. The object frees itself after that
/// call: nobody holds it.
class Delivery
{
public:
    using Done = std::function<void(const DeliveryOutcome&)>;
    virtual ~Delivery() = default;
    virtual void send(const DeliveryRequest& request, DeliveryContext& context, Done done) = 0;
    /// A plain-text message to the request's sender from itself, outside any run.
    virtual void sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                                  Done done) = 0;
};

/// Makes the delivery object for one message.
using DeliveryFactory = std::function<Delivery*()>;

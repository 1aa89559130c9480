#pragma once

#include "MailSettings.h"

#include "InlineImage.h"
#include "OutgoingMessage.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

/// The MIME type the desktop's database gives a file name, or none.
std::optional<QString> mimeTypeForPath(const QString& path);

/// The label a body part carries for a character-set index (0 "utf-8", 1 "us-ascii",
/// 2 "iso-8859-1", 3 "Shift_JIS"); none for any other index.
std::optional<QByteArray> charsetLabel(CharacterSet characterSet);

/// The right side of a Message-ID for mail from the sender: the sender's domain in its A-label form; else
/// the host name when it is a valid, fully qualified one; else "localhost.localdomain".
QString messageIdDomain(const QString& senderAddress, const QString& hostName);

/// A fresh msg-id "<unique@domain>" for mail from the sender, its right side from messageIdDomain.
QByteArray generateMessageId(const QString& senderAddress, const QString& hostName);

/// One outgoing message: From and To from a name and an address, Date, Message-ID and
/// MIME-Version, written with CRLF line ends. Its body is the one part added when there is one
/// (text, multipart/alternative or multipart/related), and multipart/mixed with a fresh boundary
/// only around several (a body with the web page, attachments). Header values are encoded by the
/// MIME library, in the message's character set when they fit it, and line breaks in a subject, a
/// name or an attachment's file name become blanks, so no text can start a header of its own; the
/// caller validates the addresses (isValidAddress) before they get here. Addresses go into the
/// header with their domain in A-labels (asciiDomainForm), as the envelope carries them; a non-ASCII
/// local part stays UTF-8.
/// The message is written anew each time it is asked for (toBytes, writeTo); a large attachment is
/// read from its file while it is written, never held whole.
class MimeMessage : public OutgoingMessage
{
public:
    MimeMessage();
    ~MimeMessage() override;
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    /// The set the subject and names are encoded in (UTF-8 unless set, and for a text the set cannot
    /// hold); set it before them.
    void setCharacterSet(CharacterSet characterSet);
    void setSubject(const QString& subject);
    /// Also makes the Message-ID again, from the sender's domain.
    void setFrom(const QString& name, const QString& address);
    void addTo(const QString& name, const QString& address);
    void addCc(const QString& name, const QString& address);
    void setReplyTo(const QString& name, const QString& address);
    /// List-Unsubscribe with the https address first (and List-Unsubscribe-Post for it, RFC 8058),
    /// then the mailto address; an empty one is left out.
    void setListUnsubscribe(const QString& url, const QString& mailto);

    /// A text part: its bytes in the character set when the text fits it, else UTF-8 (labelled so);
    /// 7bit when every byte is ASCII, else 8bit, and quoted-printable when a line is too long for
    /// either. Plain text goes as format=flowed, its long lines broken (flowedText). An absent text
    /// gives a part without content.
    void addBodyPart(const std::optional<QString>& text, const char* mimeType, CharacterSet characterSet);
    /// The HTML body, each part written as addBodyPart writes it: with images, multipart/related
    /// holding the HTML and an inline part per image under its Content-ID; with a plain text, both in
    /// multipart/alternative, text/plain first, so a reader that cannot show HTML shows the plain text.
    void addHtmlBody(const std::optional<QString>& plain, const std::optional<QString>& html,
                     const InlineImages& images, CharacterSet characterSet);
    /// The body twice, as multipart/alternative: addHtmlBody without images.
    void addAlternativeBody(const std::optional<QString>& plain, const std::optional<QString>& html,
                            CharacterSet characterSet);
    /// A base64 attachment named by the path's last component; false (nothing added) when the
    /// file cannot be read. A small file's encoding is kept for the next message while the file
    /// stays unchanged; a larger file is read again each time the message is written.
    bool addAttachment(const QString& path);

    /// The parts of the body's top level (multipart/mixed holds them when there are several).
    int partCount() const;
    /// Without angle brackets.
    QString messageId() const;
    /// The message as it goes over the wire.
    QByteArray toBytes() const;
    /// The same bytes, in pieces.
    void writeTo(const Sink& sink) const override;
    void makeSevenBit() override;
    qint64 sizeHint() const override;
    std::optional<QByteArray> heldBytes() const override;
    /// Writes the message once now, on this thread, and keeps its bytes for every write that
    /// follows, when it is about `limit` bytes or fewer: a message composed ahead is then ready to
    /// go at once. Any change to the message (a header, a part, makeSevenBit) drops them.
    void render(qint64 limit);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct DeliveryRequest;

/// The message a request describes, as it goes over the wire: the bodies its format asks for, the
/// web page part, then the attachments (an unreadable one is left out). The preview of a message
/// and the message sent are these same bytes, apart from Date and Message-ID.
QByteArray composeMessage(const DeliveryRequest& request);
/// The same message, to be written as it is sent (SmtpClient::sendMessage).
std::shared_ptr<MimeMessage> composeOutgoing(const DeliveryRequest& request);

/// A single text/plain message from the address (with the name, when given) to itself, "utf-8":
/// 7bit when the text is ASCII, else quoted-printable, so that it passes any server.
QByteArray plainTextMessage(const QString& subject, const QString& address, const QString& text,
                            const QString& name = {});

/// True when the text holds a CR or LF, which must never reach a header or an SMTP command.
bool holdsLineBreak(const QString& text);

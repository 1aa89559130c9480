// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "MessageComposer.h"

#include "Delivery.h"

#include "CharacterSets.h"
#include "EmailAddress.h"
#include "FlowedText.h"
#include "TransferEncoding.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

/// 128 bits from the kernel's random source, for a boundary or a Message-ID: GMime's own
/// generators open /dev/urandom afresh for each of them, several times a message.
QByteArray randomBits(QByteArray::Base64Options options)
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toBase64(options);
}

template<class T>
struct GObjectDeleter
{
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

/// Attachments up to this size are kept base64-encoded between messages, up to CachedTotal in all.
constexpr qint64 CachedFileSize = 2 << 20;
constexpr qsizetype CachedTotal = 16 << 20;

/// The address as header and envelope carry it: the domain in A-labels. The caller has validated the
/// address; one that is not valid goes in as written, and the server will refuse it.
QByteArray headerAddress(const QString& address)
{
    return asciiDomainForm(address).value_or(address).toUtf8();
}

void setMessageId(GMimeMessage* message, const QString& senderAddress)
{
    const QByteArray id = generateMessageId(senderAddress, QSysInfo::machineHostName());
    // GMime adds the angle brackets itself.
    g_mime_message_set_message_id(message, id.mid(1, id.size() - 2).constData());
}

/// A header's display text on one line: a line break in a subject or a name is a blank.
QByteArray oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.toUtf8();
}

bool hasLongLine(const QByteArray& bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (end - start > 998)
            return true;
        start = end + 1;
    }
    return false;
}

void setContent(GMimePart* part, const QByteArray& bytes)
{
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

QByteArray writeMessage(GMimeMessage* message)
{
    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message), options, stream.get());
    g_mime_format_options_free(options);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len));
}

/// A small file's contents in base64 lines of 76 characters, or none when the file cannot be read
/// or is too large to keep. Every message of a run carries the same attachments, so the encoding
/// is kept while the file stays as it is (same size, same modification time) and made again when it
/// changes. A larger file is not kept at all: each message reads it while it goes out.
std::optional<QByteArray> cachedBase64(const QString& path, const QFileInfo& info)
{
    struct Encoded
    {
        qint64 size;
        QDateTime modified;
        QByteArray base64;
    };
    static QHash<QString, Encoded> cache;
    static qsizetype cachedBytes = 0;

    const QDateTime modified = info.lastModified();
    if (const auto it = cache.constFind(path); it != cache.cend()) {
        if (it->size == info.size() && it->modified == modified)
            return it->base64;
        cachedBytes -= it->base64.size();
        cache.erase(it);
    }
    if (info.size() > CachedFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(CachedFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > CachedFileSize)
        return std::nullopt;
    const QByteArray flat = bytes.toBase64();
    QByteArray lines;
    lines.reserve(flat.size() + flat.size() / 76 + 2);
    for (qsizetype at = 0; at < flat.size(); at += 76) {
        lines.append(flat.constData() + at, std::min<qsizetype>(76, flat.size() - at));
        lines.append('\n');
    }
    // Only files that did not change while they were read are kept.
    if (QFileInfo(path).lastModified() == modified && bytes.size() == info.size()) {
        if (cachedBytes + lines.size() > CachedTotal) {
            cache.clear();
            cachedBytes = 0;
        }
        cache.insert(path, Encoded{info.size(), modified, lines});
        cachedBytes += lines.size();
    }
    return lines;
}

/// The attachment's content for its part: the kept encoding of a small file, else the file itself,
/// which GMime encodes to base64 as it writes the part. None when the file cannot be read.
GObjectPtr<GMimeDataWrapper> attachmentContent(const QString& path, const QFileInfo& info)
{
    if (info.isDir() || !info.exists() || !info.isReadable())
        return nullptr;
    if (const std::optional<QByteArray> base64 = cachedBase64(path, info)) {
        GObjectPtr<GMimeStream> stream(
            g_mime_stream_mem_new_with_buffer(base64->constData(), static_cast<size_t>(base64->size())));
        // The bytes are encoded already, so the part is written as they stand.
        return GObjectPtr<GMimeDataWrapper>(
            g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    GObjectPtr<GMimeStream> stream(g_mime_stream_fs_new(fd)); // owns the descriptor
    return GObjectPtr<GMimeDataWrapper>(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

// ---- A GMime stream that hands what is written to an OutgoingMessage::Sink ----------------------

struct SinkStream
{
    GMimeStream parent;
    const OutgoingMessage::Sink* sink;
    std::exception_ptr* failure;
};

struct SinkStreamClass
{
    GMimeStreamClass parent;
};

ssize_t sinkStreamWrite(GMimeStream* stream, const char* data, size_t size)
{
    auto* self = reinterpret_cast<SinkStream*>(stream);
    if (*self->failure)
        return -1;
    // The sink may throw (a connection that broke); an exception must not unwind through GMime's C.
    try {
        (*self->sink)(data, static_cast<qsizetype>(size));
    } catch (...) {
        *self->failure = std::current_exception();
        return -1;
    }
    stream->position += static_cast<gint64>(size);
    return static_cast<ssize_t>(size);
}

int sinkStreamNothing(GMimeStream*)
{
    return 0;
}

gboolean sinkStreamEos(GMimeStream*)
{
    return FALSE;
}

void sinkStreamClassInit(gpointer klass, gpointer)
{
    GMimeStreamClass* stream = &static_cast<SinkStreamClass*>(klass)->parent;
    stream->write = sinkStreamWrite;
    stream->flush = sinkStreamNothing;
    stream->close = sinkStreamNothing;
    stream->eos = sinkStreamEos;
}

GType sinkStreamType()
{
    static const GType type =
        g_type_register_static_simple(GMIME_TYPE_STREAM, "VemkoSinkStream", sizeof(SinkStreamClass),
                                      sinkStreamClassInit, sizeof(SinkStream), nullptr, GTypeFlags{});
    return type;
}

} // namespace

std::optional<QString> mimeTypeForPath(const QString& path)
{
    // Every message of a run names the same files: each name is looked up in the database once.
    static const QMimeDatabase database;
    static QMutex mutex;
    static QHash<QString, std::optional<QString>> known;
    const QString name = QFileInfo(path).fileName();
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(name); it != known.cend())
        return *it;
    const QList<QMimeType> types = database.mimeTypesForFileName(name);
    const std::optional<QString> type = types.isEmpty() ? std::nullopt : std::optional<QString>(types.first().name());
    if (known.size() >= 1000)
        known.clear();
    known.insert(name, type);
    return type;
}

std::optional<QByteArray> charsetLabel(CharacterSet characterSet)
{
    if (const std::optional<CharacterSetCodec> set = codecFor(characterSet))
        return QByteArray(set->label);
    return std::nullopt;
}

QString messageIdDomain(const QString& senderAddress, const QString& hostName)
{
    // GMime's own choice, the host name and its NIS domain, gives "<...@vm.(none)>" on most machines. Mail
    // clients use the sender's domain; the host name only serves when it is a real, fully qualified one.
    if (const std::optional<QString> ascii = asciiDomainForm(senderAddress)) {
        const QString domain = ascii->mid(ascii->lastIndexOf(QLatin1Char('@')) + 1);
        if (!domain.startsWith(QLatin1Char('['))) // an address literal is no name
            return domain;
    }
    if (hostName.contains(QLatin1Char('.'))) {
        if (const std::optional<QString> host = asciiHostName(hostName))
            return *host;
    }
    return QStringLiteral("localhost.localdomain");
}

QByteArray generateMessageId(const QString& senderAddress, const QString& hostName)
{
    // The base64url alphabet is all atext: the left side is a dot-atom.
    return '<' + randomBits(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '@' +
           messageIdDomain(senderAddress, hostName).toUtf8() + '>';
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

namespace {

bool isAscii(const QByteArray& bytes)
{
    return !TransferEncoding::hasEightBitBytes(bytes);
}

/// The label a header text is encoded under: the message's set when the text fits it, else UTF-8,
/// as a body part falls back.
QByteArray headerCharset(const QString& text, CharacterSet characterSet)
{
    const std::optional<CharacterSetCodec> set = codecFor(characterSet);
    if (set && encodeExactly(text, set->encoding))
        return QByteArray(set->label);
    return QByteArrayLiteral("utf-8");
}

GObjectPtr<GMimeMultipart> newMultipart(const char* subtype)
{
    // As g_mime_multipart_new_with_subtype makes it, but without the boundary it would draw from
    // /dev/urandom, only to be replaced. A fresh, unique boundary; "=-" cannot occur in base64 or
    // quoted-printable text.
    GObjectPtr<GMimeMultipart> multipart(GMIME_MULTIPART(g_object_new(GMIME_TYPE_MULTIPART, nullptr)));
    GMimeContentType* type = g_mime_content_type_new("multipart", subtype);
    g_mime_object_set_content_type(GMIME_OBJECT(multipart.get()), type);
    g_object_unref(type);
    g_mime_multipart_set_boundary(multipart.get(),
                                  QByteArray("=-" + randomBits(QByteArray::Base64Encoding)).constData());
    return multipart;
}

GObjectPtr<GMimePart> newPart(const QByteArray& mimeType)
{
    const qsizetype slash = mimeType.indexOf('/');
    if (slash <= 0)
        return GObjectPtr<GMimePart>(g_mime_part_new());
    return GObjectPtr<GMimePart>(
        g_mime_part_new_with_type(mimeType.left(slash).constData(), mimeType.mid(slash + 1).constData()));
}

GObjectPtr<GMimePart> inlineImagePart(const InlineImage& image)
{
    GObjectPtr<GMimePart> part = newPart(image.mimeType.toLatin1());
    g_mime_object_set_content_id(GMIME_OBJECT(part.get()), image.contentId.toLatin1().constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_INLINE);
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    setContent(part.get(), image.bytes);
    return part;
}

} // namespace

struct MimeMessage::Private
{
    GObjectPtr<GMimeMessage> message;
    /// The body's top level in order: the message's own body, the page, the attachments.
    std::vector<GObjectPtr<GMimeObject>> parts;
    /// The tree the message holds was made from parts as they are now.
    bool assembled = false;
    /// The message as render() wrote it, while nothing has changed since.
    std::optional<QByteArray> rendered;
    CharacterSet headerSet = CharacterSet::Utf8;
    qint64 sizeHint = 1024; // the headers

    void add(GMimeObject* part)
    {
        g_object_ref(part);
        parts.emplace_back(part);
        assembled = false;
        rendered.reset();
    }
    /// The message's body from its parts: a lone part is the body itself.
    void assemble()
    {
        if (assembled)
            return;
        assembled = true;
        if (parts.size() == 1) {
            g_mime_message_set_mime_part(message.get(), parts.front().get());
            return;
        }
        if (parts.empty()) {
            GObjectPtr<GMimePart> empty(g_mime_part_new_with_type("text", "plain"));
            g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(empty.get()));
            return;
        }
        GObjectPtr<GMimeMultipart> mixed = newMultipart("mixed");
        for (const GObjectPtr<GMimeObject>& part : parts)
            g_mime_multipart_add(mixed.get(), part.get());
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }
    void addMailbox(GMimeAddressType type, const QString& name, const QString& address)
    {
        const QByteArray display = oneLine(name);
        InternetAddress* mailbox =
            internet_address_mailbox_new(display.constData(), headerAddress(address).constData());
        internet_address_set_charset(mailbox, headerCharset(name, headerSet).constData());
        internet_address_list_add(g_mime_message_get_addresses(message.get(), type), mailbox);
        g_object_unref(mailbox);
    }
    GObjectPtr<GMimePart> textPart(const std::optional<QString>& text, const char* mimeType, CharacterSet characterSet);
};

GObjectPtr<GMimePart> MimeMessage::Private::textPart(const std::optional<QString>& text, const char* mimeType,
                                                     CharacterSet characterSet)
{
    const QByteArray type(mimeType);
    const bool plain = type == "text/plain";
    GObjectPtr<GMimePart> part = newPart(type);
    const std::optional<CharacterSetCodec> set = codecFor(characterSet);
    std::optional<QByteArray> label = charsetLabel(characterSet);
    std::optional<QByteArray> bytes;
    if (text) {
        const QString body = plain ? flowedText(*text) : *text;
        bytes = set ? encodeExactly(body, set->encoding) : std::nullopt;
        if (!bytes) {
            // Rather than lose characters the set cannot hold, the part goes out in UTF-8.
            bytes = body.toUtf8();
            if (label)
                label = QByteArray("utf-8");
        }
    }
    if (label)
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", label->constData());
    if (plain) {
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "format", "flowed");
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "delsp", "no");
    }
    GMimeContentEncoding encoding = GMIME_CONTENT_ENCODING_7BIT;
    if (bytes && hasLongLine(*bytes))
        encoding = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    else if (bytes && !isAscii(*bytes))
        encoding = GMIME_CONTENT_ENCODING_8BIT;
    g_mime_part_set_content_encoding(part.get(), encoding);
    if (bytes && !bytes->isEmpty()) {
        setContent(part.get(), *bytes);
        sizeHint += bytes->size();
    }
    return part;
}

MimeMessage::MimeMessage()
    : d(std::make_unique<Private>())
{
    initialiseGMime();
    d->message.reset(g_mime_message_new(TRUE));

    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(d->message.get(), now);
    g_date_time_unref(now);
    setMessageId(d->message.get(), QString()); // made again from the sender's domain by setFrom
    g_mime_object_set_header(GMIME_OBJECT(d->message.get()), "MIME-Version", "1.0", nullptr);
}

MimeMessage::~MimeMessage() = default;

void MimeMessage::setCharacterSet(CharacterSet characterSet)
{
    d->headerSet = characterSet;
}

void MimeMessage::setSubject(const QString& subject)
{
    d->rendered.reset();
    const QByteArray line = oneLine(subject);
    g_mime_message_set_subject(d->message.get(), line.constData(),
                               headerCharset(QString::fromUtf8(line), d->headerSet).constData());
}

void MimeMessage::setFrom(const QString& name, const QString& address)
{
    d->rendered.reset();
    d->addMailbox(GMIME_ADDRESS_TYPE_FROM, name, address);
    setMessageId(d->message.get(), address);
}

void MimeMessage::addTo(const QString& name, const QString& address)
{
    d->rendered.reset();
    d->addMailbox(GMIME_ADDRESS_TYPE_TO, name, address);
}

void MimeMessage::addCc(const QString& name, const QString& address)
{
    d->rendered.reset();
    g_mime_message_add_mailbox(d->message.get(), GMIME_ADDRESS_TYPE_CC, oneLine(name).constData(),
                               headerAddress(address).constData());
}

void MimeMessage::setReplyTo(const QString& name, const QString& address)
{
    d->rendered.reset();
    g_mime_message_add_mailbox(d->message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, oneLine(name).constData(),
                               headerAddress(address).constData());
}

void MimeMessage::setListUnsubscribe(const QString& url, const QString& mailto)
{
    d->rendered.reset();
    QStringList targets;
    for (const QString& target : {url, mailto})
        if (!target.isEmpty())
            targets.append(u'<' + target + u'>');
    if (targets.isEmpty())
        return;
    GMimeObject* object = GMIME_OBJECT(d->message.get());
    g_mime_object_set_header(object, "List-Unsubscribe", oneLine(targets.join(QStringLiteral(", "))).constData(),
                             nullptr);
    if (!url.isEmpty())
        g_mime_object_set_header(object, "List-Unsubscribe-Post", "List-Unsubscribe=One-Click", nullptr);
}

void MimeMessage::addBodyPart(const std::optional<QString>& text, const char* mimeType, CharacterSet characterSet)
{
    d->add(GMIME_OBJECT(d->textPart(text, mimeType, characterSet).get()));
}

void MimeMessage::addHtmlBody(const std::optional<QString>& plain, const std::optional<QString>& html,
                              const InlineImages& images, CharacterSet characterSet)
{
    GObjectPtr<GMimeObject> body(GMIME_OBJECT(d->textPart(html, "text/html", characterSet).release()));
    if (!images.isEmpty()) {
        GObjectPtr<GMimeMultipart> related = newMultipart("related");
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(related.get()), "type", "text/html");
        g_mime_multipart_add(related.get(), body.get());
        for (const InlineImage& image : images) {
            g_mime_multipart_add(related.get(), GMIME_OBJECT(inlineImagePart(image).get()));
            d->sizeHint += image.bytes.size() / 57 * 78 + 200;
        }
        body.reset(GMIME_OBJECT(related.release()));
    }
    if (plain) {
        GObjectPtr<GMimeMultipart> alternative = newMultipart("alternative");
        g_mime_multipart_add(alternative.get(), GMIME_OBJECT(d->textPart(plain, "text/plain", characterSet).get()));
        g_mime_multipart_add(alternative.get(), body.get());
        body.reset(GMIME_OBJECT(alternative.release()));
    }
    d->add(body.get());
}

void MimeMessage::addAlternativeBody(const std::optional<QString>& plain, const std::optional<QString>& html,
                                     CharacterSet characterSet)
{
    addHtmlBody(plain, html, {}, characterSet);
}

bool MimeMessage::addAttachment(const QString& path)
{
    // One look at the file per message: whether it can be read, and whether its kept encoding is
    // still its own.
    const QFileInfo info(path);
    const GObjectPtr<GMimeDataWrapper> content = attachmentContent(path, info);
    if (!content)
        return false;
    const GObjectPtr<GMimePart> part = newPart(mimeTypeForPath(path).value_or(QString()).toUtf8());
    // Linux lets a file name hold line breaks; in the header they would start headers of the part's own.
    g_mime_part_set_filename(part.get(), oneLine(info.fileName()).constData());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_content(part.get(), content.get());
    d->add(GMIME_OBJECT(part.get()));
    d->sizeHint += info.size() / 57 * 78 + 80;
    return true;
}

int MimeMessage::partCount() const
{
    return int(d->parts.size());
}

QString MimeMessage::messageId() const
{
    return QString::fromUtf8(g_mime_message_get_message_id(d->message.get()));
}

QByteArray MimeMessage::toBytes() const
{
    if (d->rendered)
        return *d->rendered;
    d->assemble();
    return writeMessage(d->message.get());
}

std::optional<QByteArray> MimeMessage::heldBytes() const
{
    return d->rendered;
}

void MimeMessage::render(qint64 limit)
{
    if (!d->rendered && d->sizeHint <= limit)
        d->rendered = toBytes();
}

void MimeMessage::writeTo(const Sink& sink) const
{
    if (d->rendered) {
        sink(d->rendered->constData(), d->rendered->size());
        return;
    }
    d->assemble();
    std::exception_ptr failure;
    GObjectPtr<SinkStream> stream(static_cast<SinkStream*>(g_object_new(sinkStreamType(), nullptr)));
    g_mime_stream_construct(GMIME_STREAM(stream.get()), 0, -1);
    stream->sink = &sink;
    stream->failure = &failure;
    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_object_write_to_stream(GMIME_OBJECT(d->message.get()), options, GMIME_STREAM(stream.get()));
    g_mime_format_options_free(options);
    if (failure)
        std::rethrow_exception(failure);
}

void MimeMessage::makeSevenBit()
{
    d->rendered.reset();
    d->assemble();
    TransferEncoding::makeSevenBit(d->message.get());
}

qint64 MimeMessage::sizeHint() const
{
    return d->sizeHint;
}

QByteArray plainTextMessage(const QString& subject, const QString& address, const QString& text, const QString& name)
{
    initialiseGMime();
    GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_set_subject(message.get(), oneLine(subject).constData(), "utf-8");
    const QByteArray shownName = oneLine(name);
    const char* named = shownName.isEmpty() ? nullptr : shownName.constData();
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, named, headerAddress(address).constData());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, named, headerAddress(address).constData());
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    setMessageId(message.get(), address);
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "MIME-Version", "1.0", nullptr);

    GObjectPtr<GMimePart> part(g_mime_part_new_with_type("text", "plain"));
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", "utf-8");
    const QByteArray bytes = text.toUtf8();
    // No 8BITMIME is asked of the server for this one message: 8-bit text goes quoted-printable.
    g_mime_part_set_content_encoding(part.get(), isAscii(bytes) && !hasLongLine(bytes)
                                                     ? GMIME_CONTENT_ENCODING_7BIT
                                                     : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    setContent(part.get(), bytes);
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));
    return writeMessage(message.get());
}

namespace {

/// CC and Reply-To; the BCC addresses belong to the envelope alone.
void addCopyHeaders(MimeMessage& message, const DeliveryRequest& request)
{
    for (const Mailbox& cc : request.cc)
        message.addCc(cc.displayName, cc.address);
    if (request.replyTo)
        message.setReplyTo(request.replyTo->displayName, request.replyTo->address);
}

void addListHeaders(MimeMessage& message, const DeliveryRequest& request)
{
    if (request.unsubscribeMailto || request.unsubscribeUrl)
        message.setListUnsubscribe(request.unsubscribeUrl.value_or(QString()),
                                   request.unsubscribeMailto.value_or(QString()));
}

} // namespace

std::shared_ptr<MimeMessage> composeOutgoing(const DeliveryRequest& request)
{
    auto message = std::make_shared<MimeMessage>();
    // The headers, in the message's one character set.
    message->setCharacterSet(request.characterSet);
    message->setSubject(request.subject);
    message->setFrom(request.fromName, request.from);
    message->addTo(request.toName, request.to);
    addCopyHeaders(*message, request);
    addListHeaders(*message, request);

    // The body, then what goes beside it.
    if (request.contentType == ContentType::PlainText)
        message->addBodyPart(request.plainBody, "text/plain", request.characterSet);
    else if (request.contentType == ContentType::Html)
        message->addHtmlBody(request.plainAlternative ? std::optional<QString>(request.plainBody) : std::nullopt,
                             request.htmlBody, request.inlineImages, request.characterSet);
    if (request.pageHtml)
        message->addBodyPart(*request.pageHtml, "text/html", request.characterSet);
    for (const QString& path : request.attachments)
        message->addAttachment(path);
    return message;
}

QByteArray composeMessage(const DeliveryRequest& request)
{
    return composeOutgoing(request)->toBytes();
}

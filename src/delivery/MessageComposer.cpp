// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "MessageComposer.h"

#include "Delivery.h"

#include "CharacterSets.h"
#include "EmailAddress.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSysInfo>
#include <mutex>

namespace {

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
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

/// The file's contents in base64 lines of 76 characters, or none when it cannot be read. Every
/// message of a run carries the same attachments, so the encoding is kept while the file stays as
/// it is (same size, same modification time) and made again when it changes.
std::optional<QByteArray> attachmentInBase64(const QString& path)
{
    struct Encoded
    {
        qint64 size;
        QDateTime modified;
        QByteArray base64;
    };
    static QHash<QString, Encoded> cache;
    static qsizetype cachedBytes = 0;
    constexpr qsizetype kMostCached = 64 * 1024 * 1024;

    const QFileInfo info(path);
    if (info.isDir() || !info.exists() || !info.isReadable()) {
        if (const auto it = cache.constFind(path); it != cache.cend())
            cachedBytes -= it->base64.size();
        cache.remove(path);
        return std::nullopt;
    }
    const QDateTime modified = info.lastModified();
    if (const auto it = cache.constFind(path);
        it != cache.cend() && it->size == info.size() && it->modified == modified)
        return it->base64;

    if (const auto it = cache.constFind(path); it != cache.cend()) {
        cachedBytes -= it->base64.size();
        cache.erase(it);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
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
        if (cachedBytes + lines.size() > kMostCached) { // a bound on what the cache may hold
            cache.clear();
            cachedBytes = 0;
        }
        if (lines.size() <= kMostCached) {
            cache.insert(path, Encoded{info.size(), modified, lines});
            cachedBytes += lines.size();
        }
    }
    return lines;
}

} // namespace

std::optional<QString> mimeTypeForPath(const QString& path)
{
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(QFileInfo(path).fileName());
    if (types.isEmpty())
        return std::nullopt;
    return types.first().name();
}

std::optional<QByteArray> charsetLabel(int characterSetIndex)
{
    if (const std::optional<CharacterSet> set = characterSetForIndex(characterSetIndex))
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
    initialiseGMime();
    char* id = g_mime_utils_generate_message_id(messageIdDomain(senderAddress, hostName).toUtf8().constData());
    const QByteArray result = '<' + QByteArray(id) + '>';
    g_free(id);
    return result;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

struct MimeMessage::Private
{
    GObjectPtr<GMimeMessage> message;
    GObjectPtr<GMimeMultipart> multipart;
};

MimeMessage::MimeMessage()
    : d(std::make_unique<Private>())
{
    initialiseGMime();
    d->message.reset(g_mime_message_new(TRUE));
    d->multipart.reset(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_set_boundary(d->multipart.get(), nullptr); // a fresh, unique boundary
    g_mime_message_set_mime_part(d->message.get(), GMIME_OBJECT(d->multipart.get()));

    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(d->message.get(), now);
    g_date_time_unref(now);
    setMessageId(d->message.get(), QString()); // made again from the sender's domain by setFrom
    g_mime_object_set_header(GMIME_OBJECT(d->message.get()), "MIME-Version", "1.0", nullptr);
}

MimeMessage::~MimeMessage() = default;

void MimeMessage::setSubject(const QString& subject)
{
    g_mime_message_set_subject(d->message.get(), oneLine(subject).constData(), "utf-8");
}

void MimeMessage::setFrom(const QString& name, const QString& address)
{
    g_mime_message_add_mailbox(d->message.get(), GMIME_ADDRESS_TYPE_FROM, oneLine(name).constData(),
                               headerAddress(address).constData());
    setMessageId(d->message.get(), address);
}

void MimeMessage::addTo(const QString& name, const QString& address)
{
    g_mime_message_add_mailbox(d->message.get(), GMIME_ADDRESS_TYPE_TO, oneLine(name).constData(),
                               headerAddress(address).constData());
}

void MimeMessage::addBodyPart(const std::optional<QString>& text, const char* mimeType, int characterSetIndex)
{
    const QByteArray type(mimeType);
    const qsizetype slash = type.indexOf('/');
    GObjectPtr<GMimePart> part(
        g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData()));
    const std::optional<CharacterSet> set = characterSetForIndex(characterSetIndex);
    std::optional<QByteArray> label = charsetLabel(characterSetIndex);
    std::optional<QByteArray> bytes;
    if (text) {
        bytes = set ? encodeExactly(*text, set->encoding) : std::nullopt;
        if (!bytes) {
            // Rather than lose characters the set cannot hold, the part goes out in UTF-8.
            bytes = text->toUtf8();
            if (label)
                label = QByteArray("utf-8");
        }
    }
    if (label)
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", label->constData());
    const bool tooLong = bytes && hasLongLine(*bytes);
    g_mime_part_set_content_encoding(part.get(),
                                     tooLong ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE : GMIME_CONTENT_ENCODING_8BIT);
    if (bytes && !bytes->isEmpty())
        setContent(part.get(), *bytes);
    g_mime_multipart_add(d->multipart.get(), GMIME_OBJECT(part.get()));
}

bool MimeMessage::addAttachment(const QString& path)
{
    const std::optional<QByteArray> base64 = attachmentInBase64(path);
    if (!base64)
        return false;
    GObjectPtr<GMimePart> part;
    if (const std::optional<QString> type = mimeTypeForPath(path)) {
        const QByteArray t = type->toUtf8();
        const qsizetype slash = t.indexOf('/');
        part.reset(g_mime_part_new_with_type(t.left(slash).constData(), t.mid(slash + 1).constData()));
    } else {
        part.reset(g_mime_part_new());
    }
    // Linux lets a file name hold line breaks; in the header they would start headers of the part's own.
    g_mime_part_set_filename(part.get(), oneLine(QFileInfo(path).fileName()).constData());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    // The bytes are encoded already, so the part is written as they stand.
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(base64->constData(), static_cast<size_t>(base64->size())));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
    g_mime_part_set_content(part.get(), wrapper.get());
    g_mime_multipart_add(d->multipart.get(), GMIME_OBJECT(part.get()));
    return true;
}

int MimeMessage::partCount() const
{
    return g_mime_multipart_get_count(d->multipart.get());
}

QByteArray MimeMessage::toBytes() const
{
    return writeMessage(d->message.get());
}

QByteArray plainTextMessage(const QString& subject, const QString& address, const QString& text)
{
    initialiseGMime();
    GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_set_subject(message.get(), oneLine(subject).constData(), "utf-8");
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, headerAddress(address).constData());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, headerAddress(address).constData());
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    setMessageId(message.get(), address);
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "MIME-Version", "1.0", nullptr);

    GObjectPtr<GMimePart> part(g_mime_part_new_with_type("text", "plain"));
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", "utf-8");
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    setContent(part.get(), text.toUtf8());
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));
    return writeMessage(message.get());
}

// ---- Alternative bodies ------------------------------------------------------------------------

namespace {

/// Moves the last `count` parts of the multipart into a new multipart/alternative that takes their
/// place at the end.
void gatherLastPartsAsAlternative(GMimeMultipart* multipart, int count)
{
    GObjectPtr<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
    g_mime_multipart_set_boundary(alternative.get(), nullptr);
    const int first = g_mime_multipart_get_count(multipart) - count;
    for (int i = 0; i < count; ++i) {
        GObjectPtr<GMimeObject> part(g_mime_multipart_remove_at(multipart, first)); // we own it now
        g_mime_multipart_add(alternative.get(), part.get());
    }
    g_mime_multipart_add(multipart, GMIME_OBJECT(alternative.get()));
}

} // namespace

void MimeMessage::addAlternativeBody(const std::optional<QString>& plain, const std::optional<QString>& html,
                                     int characterSetIndex)
{
    // Built by addBodyPart and then moved, so both parts follow exactly the same charset and
    // transfer-encoding rules as a single body does.
    addBodyPart(plain, "text/plain", characterSetIndex);
    addBodyPart(html, "text/html", characterSetIndex);
    gatherLastPartsAsAlternative(d->multipart.get(), 2);
}

QByteArray composeMessage(const DeliveryRequest& request)
{
    MimeMessage message;
    message.setSubject(request.subject);
    message.setFrom(request.fromName, request.from);
    message.addTo(request.toName, request.to);
    if (request.contentType == 1)
        message.addBodyPart(request.plainBody, "text/plain", request.characterSet);
    else if (request.contentType == 0 && request.plainAlternative)
        message.addAlternativeBody(request.plainBody, request.htmlBody, request.characterSet);
    else if (request.contentType == 0)
        message.addBodyPart(request.htmlBody, "text/html", request.characterSet);
    if (request.pageHtml)
        message.addBodyPart(*request.pageHtml, "text/html", request.characterSet);
    for (const QString& path : request.attachments)
        message.addAttachment(path);
    return message.toBytes();
}

// GMime declares members named "signals": it comes before any Qt header.
#include "GMimeObjects.h"

#include "MessageParts.h"

#include "FlowedText.h"

#include <QStringDecoder>

namespace {

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString addresses(InternetAddressList* list)
{
    if (!list)
        return {};
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString result = fromUtf8(text);
    g_free(text);
    return result;
}

QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

QString decodedText(const QByteArray& bytes, const char* charset)
{
    QStringDecoder decoder(charset ? charset : "us-ascii");
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromUtf8(bytes) : text;
}

void addParts(GMimeObject* object, bool alternative, QList<MessageParts::Part>& parts)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        const bool inAlternative = alternative || g_mime_content_type_is_type(type, "multipart", "alternative");
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            addParts(g_mime_multipart_get_part(multipart, i), inAlternative, parts);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* mimePart = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    MessageParts::Part part;
    char* mimeType = g_mime_content_type_get_mime_type(type);
    part.mimeType = fromUtf8(mimeType).toLower();
    g_free(mimeType);
    part.fileName = fromUtf8(g_mime_part_get_filename(mimePart));
    part.alternative = alternative;
    const QByteArray content = decodedContent(mimePart);
    part.size = content.size();
    // Only a part that HTML can name by its Content-ID keeps its bytes: files may be large.
    part.contentId = fromUtf8(g_mime_object_get_content_id(object));
    if (!part.contentId.isEmpty())
        part.content = content;
    if (part.fileName.isEmpty() && g_mime_content_type_is_type(type, "text", "*")) {
        part.text = decodedText(content, g_mime_content_type_get_parameter(type, "charset"));
        // Flowed lines as a reader joins them: the lines as they were written.
        const char* format = g_mime_content_type_get_parameter(type, "format");
        const char* delsp = g_mime_content_type_get_parameter(type, "delsp");
        if (g_mime_content_type_is_type(type, "text", "plain") && format && qstricmp(format, "flowed") == 0 &&
            !(delsp && qstricmp(delsp, "yes") == 0)) {
            part.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            part.text = unflowedText(part.text);
        }
    }
    parts.append(part);
}

} // namespace

MessageParts readMessageParts(const QByteArray& bytes)
{
    initGMime();

    MessageParts result;
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return result;
    result.valid = true;
    result.from = addresses(g_mime_message_get_from(message.get()));
    result.to = addresses(g_mime_message_get_to(message.get()));
    result.subject = fromUtf8(g_mime_message_get_subject(message.get()));
    if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
        addParts(body, false, result.parts);
    return result;
}

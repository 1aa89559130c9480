// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "TransferEncoding.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// The content of `part` as it stands in the message (before any transfer decoding).
QByteArray contentBytes(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GObjectPtr<GMimeStream> bytes(g_mime_stream_mem_new());
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    g_mime_stream_reset(source);
    g_mime_stream_write_to_stream(source, bytes.get());
    g_mime_stream_reset(source);
    const GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(bytes.get()));
    return QByteArray(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len));
}

/// Text with every line end as LF: GMime's quoted-printable encoder takes LF for a line break (a
/// CR would be quoted as =0D), and the output filter makes each one CRLF again.
void setTextContent(GMimePart* part, QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(text.constData(), static_cast<size_t>(text.size())));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
}

void sevenBitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer changed);

void sevenBitMessage(GMimeMessage* message, bool& changed)
{
    g_mime_message_foreach(message, sevenBitPart, &changed);
}

void sevenBitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer changed)
{
    if (GMIME_IS_MESSAGE_PART(object)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            sevenBitMessage(inner, *static_cast<bool*>(changed));
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    switch (g_mime_part_get_content_encoding(part)) {
    case GMIME_CONTENT_ENCODING_DEFAULT:
    case GMIME_CONTENT_ENCODING_7BIT:
    case GMIME_CONTENT_ENCODING_8BIT:
    case GMIME_CONTENT_ENCODING_BINARY:
        break;
    default: // quoted-printable, base64, uuencode: 7 bits already
        return;
    }
    const QByteArray content = contentBytes(part);
    if (!TransferEncoding::hasEightBitBytes(content))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const bool text = type && g_ascii_strcasecmp(g_mime_content_type_get_media_type(type), "text") == 0;
    // Text keeps its lines; anything else is encoded as the bytes it is, CRLF and all (RFC 2045
    // 6.8: 8bit content is lines, so those CRLFs are its canonical form).
    if (text)
        setTextContent(part, content);
    g_mime_part_set_content_encoding(part,
                                     text ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE : GMIME_CONTENT_ENCODING_BASE64);
    *static_cast<bool*>(changed) = true;
}

} // namespace

namespace TransferEncoding {

bool hasEightBitBytes(const QByteArray& message)
{
    return hasEightBitBytes(message.constData(), message.size());
}

bool hasEightBitBytes(const char* data, qsizetype size)
{
    qsizetype at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; at < size; ++at)
        if (data[at] & 0x80)
            return true;
    return false;
}

bool makeSevenBit(GMimeMessage* message)
{
    bool changed = false;
    sevenBitMessage(message, changed);
    // A message that was not MIME before is now: its body has a transfer encoding.
    if (changed && !g_mime_object_get_header(GMIME_OBJECT(message), "MIME-Version"))
        g_mime_object_set_header(GMIME_OBJECT(message), "MIME-Version", "1.0", nullptr);
    return changed;
}

QByteArray toSevenBit(const QByteArray& message)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });

    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(message.constData(), static_cast<size_t>(message.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed || !g_mime_message_get_mime_part(parsed.get()))
        return message;
    if (!makeSevenBit(parsed.get()))
        return message;

    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(parsed.get()), options, out.get());
    g_mime_format_options_free(options);
    const GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(array->data), static_cast<qsizetype>(array->len));
}

} // namespace TransferEncoding

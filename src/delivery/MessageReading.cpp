// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "MessageReading.h"

#include <mutex>

std::optional<QString> messageSubject(const QByteArray& rfc5322)
{
    static std::once_flag initialised;
    // GMime must be initialised before it is used; call_once makes that happen a single time, even
    // when several threads ask for a subject together.
    std::call_once(initialised, [] { g_mime_init(); });
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(rfc5322.constData(), size_t(rfc5322.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return std::nullopt;
    const char* subject = g_mime_message_get_subject(message);
    // The string belongs to the message, so it is copied into a QString before the unref. A null
    // subject gives none.
    std::optional<QString> text = subject ? std::optional<QString>(QString::fromUtf8(subject)) : std::nullopt;
    g_object_unref(message);
    return text;
}

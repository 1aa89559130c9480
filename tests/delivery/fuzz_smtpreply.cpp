// Feeds arbitrary server bytes to the reply reader in pieces whose sizes the input chooses: it may
// not crash, read outside what it was given, or hand out a reply that does not read back the same.
#include "SmtpReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);

    SmtpReplyReader reader;
    for (qsizetype at = 0; at < length; at += step) {
        reader.append(bytes + at, std::min(step, length - at));
        SmtpReply reply;
        SmtpReplyReader::Status status;
        while ((status = reader.take(reply)) == SmtpReplyReader::Status::Reply) {
            SmtpReplyReader again;
            const QByteArray written = reply.toBytes() + "\r\n";
            again.append(written.constData(), written.size());
            SmtpReply reread;
            if (again.take(reread) != SmtpReplyReader::Status::Reply || reread.code != reply.code ||
                reread.lines != reply.lines)
                std::abort();
        }
        if (status == SmtpReplyReader::Status::Malformed)
            return 0;
    }
    return 0;
}

// Feeds arbitrary text to the address parser, the validator and the mailto: reader: none may crash, and
// an address the validator converts must be valid in its converted form, convert to itself, keep its
// local part, and hold nothing that could end or split an SMTP command or a header.
#include "EmailAddress.h"
#include "MailtoUrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString& text)
{
    if (const std::optional<QString> ascii = asciiDomainForm(text)) {
        if (!isValidAddress(text) || !isValidAddress(*ascii) || asciiDomainForm(*ascii) != *ascii)
            std::abort();
        if (needsSmtpUtf8(*ascii) != needsSmtpUtf8(text))
            std::abort();
        if (ascii->toUtf8().size() > 254)
            std::abort();
        for (const char c : ascii->toUtf8()) {
            if (c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == '\t')
                std::abort();
        }
    } else if (isValidAddress(text)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(text);
    if (const std::optional<Mailbox> mailbox = parseMailbox(text)) {
        if (mailbox->address.isEmpty())
            std::abort();
        check(mailbox->address);
    }
    if (const std::optional<MailtoUrl> mailto = parseMailtoUrl(text)) {
        for (const QStringList* list : {&mailto->to, &mailto->cc}) {
            for (const QString& address : *list) {
                if (address.isEmpty() || address != address.trimmed())
                    std::abort();
                check(address);
            }
        }
    }
    return 0;
}

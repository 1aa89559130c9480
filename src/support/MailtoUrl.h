#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// What a mailto: link asks for (RFC 6068): the recipients, the copy recipients, a subject and a body, all
/// percent-decoded. Addresses are as the link writes them; validate them before use.
struct MailtoUrl
{
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
};

/// None when the text is not a mailto: URL. Percent-decoding (UTF-8), `to`, `cc`, `subject`, `body` header
/// fields (case-insensitive names), several addresses separated by commas; unknown fields ignored. The first
/// subject and body count; `to` fields add to the addresses before the '?'.
std::optional<MailtoUrl> parseMailtoUrl(const QString& url);

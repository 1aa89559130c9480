#include "Envelope.h"

#include "EmailAddress.h"
#include "LocalizedStrings.h"
#include "MessageComposer.h"
#include "SettingException.h"
#include "SingleLine.h"

#include <QCoreApplication>

namespace {

DeliveryOutcome ends(DeliveryOutcome::Kind kind, const QString& reason)
{
    DeliveryOutcome outcome;
    outcome.kind = kind;
    outcome.reason = reason;
    return outcome;
}

QString settingError(const char* name, const QString& reason)
{
    return SettingException(QLatin1String(name), reason).statusLine();
}

QString translated(const char* text)
{
    return QCoreApplication::translate("SmtpDelivery", text);
}

} // namespace

std::optional<DeliveryOutcome> checkEnvelope(DeliveryRequest& request)
{
    using Kind = DeliveryOutcome::Kind;
    if (holdsLineBreak(request.from))
        return ends(
            Kind::Failed,
            settingError("BadSenderEmailAddress",
                         localizedString(QT_TRANSLATE_NOOP(
                             "LocalizedStrings", "The sender 'Email Address:' preference value holds a line break."))));
    if (holdsLineBreak(request.to))
        return ends(Kind::Refused,
                    settingError("BadRecipientsEmail",
                                 localizedString(QT_TRANSLATE_NOOP(
                                     "LocalizedStrings", "The 'Recipient Address:' value holds a line break."))));
    const std::optional<QString> from = asciiDomainForm(request.from);
    if (!from)
        return ends(Kind::Failed,
                    settingError("BadSenderEmailAddress",
                                 translated(QT_TRANSLATE_NOOP("SmtpDelivery",
                                                              "The sender address '%1' is not a valid e-mail address."))
                                     .arg(singleLine(request.from))));
    const std::optional<QString> to = asciiDomainForm(request.to);
    if (!to) {
        const QString address = singleLine(request.to);
        return ends(
            Kind::Refused,
            request.toName.isEmpty()
                ? translated(QT_TRANSLATE_NOOP("SmtpDelivery", "The address '%1' is not a valid e-mail address."))
                      .arg(address)
                : translated(QT_TRANSLATE_NOOP("SmtpDelivery", "The address '%1' of %2 is not a valid e-mail address."))
                      .arg(address, singleLine(request.toName)));
    }
    request.from = *from;
    request.to = *to;
    return std::nullopt;
}

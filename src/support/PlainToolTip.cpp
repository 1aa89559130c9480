#include "PlainToolTip.h"

QString plainToolTip(QStringView text)
{
    if (text.isEmpty())
        return {};
    // Always markup of our own, so that Qt never guesses: an escaped "<b>" is then shown as "<b>".
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toString().toHtmlEscaped() +
           QStringLiteral("</p>");
}

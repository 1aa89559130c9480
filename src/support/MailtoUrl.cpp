#include "MailtoUrl.h"

#include <QByteArray>

namespace {

QString percentDecoded(QStringView text)
{
    // Non-ASCII may stand in the link itself (an IRI) as well as in %XX sequences; both end up as UTF-8.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

/// The comma-separated addresses of a decoded field; a comma inside a quoted local part separates nothing.
QStringList addresses(const QString& text)
{
    QStringList result;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            const QChar c = text.at(i);
            if (quoted && c == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            if (quoted || c != QLatin1Char(','))
                continue;
        }
        if (const QString address = text.mid(start, i - start).trimmed(); !address.isEmpty())
            result << address;
        start = i + 1;
    }
    return result;
}

} // namespace

std::optional<MailtoUrl> parseMailtoUrl(const QString& url)
{
    static const QLatin1String kScheme("mailto:");
    const QString text = url.trimmed();
    if (!text.startsWith(kScheme, Qt::CaseInsensitive))
        return std::nullopt;
    QStringView rest = QStringView(text).mid(kScheme.size());
    // A '#' has no meaning in a mailto: link; what follows it is a fragment, not part of any field.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));

    MailtoUrl mailto;
    mailto.to = addresses(percentDecoded(rest.left(question < 0 ? rest.size() : question)));
    if (question < 0)
        return mailto;
    bool haveSubject = false;
    bool haveBody = false;
    for (const QStringView field : rest.mid(question + 1).split(QLatin1Char('&'))) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        const QString name = percentDecoded(field.left(equals < 0 ? field.size() : equals)).toLower();
        const QString value = equals < 0 ? QString() : percentDecoded(field.mid(equals + 1));
        if (name == QLatin1String("to")) {
            mailto.to << addresses(value);
        } else if (name == QLatin1String("cc")) {
            mailto.cc << addresses(value);
        } else if (name == QLatin1String("subject") && !haveSubject) {
            mailto.subject = value;
            haveSubject = true;
        } else if (name == QLatin1String("body") && !haveBody) {
            mailto.body = value;
            haveBody = true;
        }
    }
    return mailto;
}

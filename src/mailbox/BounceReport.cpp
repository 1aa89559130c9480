/*
 * Reads a raw mail message, decides whether it reports a failed or delayed delivery, and ties it
 * to a message sent earlier. readBounce() parses the bytes with GMime and walks the part tree
 * once, gathering status fields, message ids and plain text in a Walk. A machine-readable status
 * part settles the outcome by itself; without one, the text is searched, provided the headers look
 * like a mail system's. matchBounce() then looks the collected ids up among the sent messages. Ids
 * are kept without angle brackets, so the keys of that hash must be bare as well.
 */
#include "BounceReport.h"

#include "GMimeObjects.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// GMime gives null for a header that is absent; as an empty string it can be matched and split
// without a check.
QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

/// A part's content with its transfer encoding undone.
QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    // The array belongs to the memory stream, so its bytes are copied out before the stream is
    // released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// Decodes with the named charset, or UTF-8 when none is named. An unknown charset or bytes that do
// not fit it fall back to Latin-1, which has a character for every byte and so cannot fail: a lone
// E9 byte in a part without a charset becomes "é".
QString decodedText(const QByteArray& bytes, const char* charset)
{
    QStringDecoder decoder(charset ? charset : "UTF-8");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

using Fields = QList<std::pair<QString, QString>>;

/// Header-style fields in blocks separated by blank lines, continuation lines unfolded.
QList<Fields> fieldBlocks(const QString& text)
{
    // Starting with one empty block keeps last() valid throughout. The result may therefore hold
    // an empty block, which callers must tolerate.
    QList<Fields> blocks(1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Tested before the continuation case, so a line of blanks ends the block instead of
        // extending a field. Several blank lines in a row open one new block.
        if (line.trimmed().isEmpty()) {
            if (!blocks.last().isEmpty())
                blocks.append(Fields());
            continue;
        }
        // "Diagnostic-Code: smtp; 550 5.1.1" followed by "  user unknown" becomes the one value
        // "smtp; 550 5.1.1 user unknown".
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !blocks.last().isEmpty()) {
            blocks.last().last().second += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Lines with no colon, or nothing before it, are dropped. Names are lowercased here
        // because readDeliveryStatus() compares them exactly.
        if (colon > 0)
            blocks.last().append({line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed()});
    }
    return blocks;
}

/// "rfc822; someone@example.org" → "someone@example.org"; "smtp; 550 …" → "550 …".
QString afterType(const QString& value)
{
    // Cuts at the first semicolon only, so later ones in a diagnostic text survive.
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
    QString rest = (semicolon < 0 ? value : value.sliced(semicolon + 1)).trimmed();
    if (rest.startsWith(QLatin1Char('<')) && rest.endsWith(QLatin1Char('>')))
        rest = rest.sliced(1, rest.size() - 2);
    return rest;
}

QString stripAngles(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    return id;
}

// Takes one recipient from each block that has an address and a failed or delayed action. The
// block about the message as a whole names no recipient and drops out at the address test, so its
// position does not matter.
void readDeliveryStatus(const QString& text, BounceReport& report)
{
    const auto blocks = fieldBlocks(text);
    for (const auto& block : blocks) {
        BouncedRecipient recipient;
        // Only the first word of the field counts, so "failed (mailbox full)" still reads as
        // "failed".
        QString action;
        for (const auto& [name, value] : block) {
            // The final recipient wins whichever field comes first: it overwrites, while the
            // original recipient only fills an empty address.
            if (name == QLatin1String("final-recipient"))
                recipient.address = afterType(value);
            else if (name == QLatin1String("original-recipient") && recipient.address.isEmpty())
                recipient.address = afterType(value);
            else if (name == QLatin1String("action"))
                action = value.section(QLatin1Char(' '), 0, 0).toLower();
            else if (name == QLatin1String("status"))
                recipient.status = value.section(QLatin1Char(' '), 0, 0);
            else if (name == QLatin1String("diagnostic-code"))
                recipient.diagnostic = afterType(value).simplified();
        }
        if (recipient.address.isEmpty())
            continue;
        if (action == QLatin1String("failed"))
            recipient.kind = BouncedRecipient::Kind::Failed;
        else if (action == QLatin1String("delayed"))
            recipient.kind = BouncedRecipient::Kind::Delayed;
        else
            continue; // delivered, relayed, expanded: nothing went wrong
        report.recipients.append(recipient);
    }
}

// Keeps the ids unique and in the order found, which is the order matchBounce() tries them in.
void addMessageId(BounceReport& report, const QString& id)
{
    const QString bare = stripAngles(id);
    if (!bare.isEmpty() && !report.originalMessageIds.contains(bare))
        report.originalMessageIds.append(bare);
}

/// The Message-ID fields of a header block (text/rfc822-headers, or headers quoted in a text).
void findMessageIds(const QString& text, BounceReport& report)
{
    static const QRegularExpression field(QStringLiteral(R"((?:^|\n)[ \t>]*Message-ID:[ \t]*(<[^>\s]+>))"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = field.globalMatch(text); it.hasNext();)
        addMessageId(report, it.next().captured(1));
}

// What one pass over the part tree has gathered so far; each recursive call adds to the same
// object.
struct Walk
{
    BounceReport report;
    QString text; ///< every text part's words, for the plain-text shapes
    // Set by the presence of a status part, even when it yields no recipient. readBounce() then
    // leaves the text alone, so a notice of successful delivery is not judged by its prose.
    bool reportPart = false;
};

void walk(GMimeObject* object, Walk& walk)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        // The parameter hides the function of the same name, hence the "::" on the recursive call.
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            ::walk(g_mime_multipart_get_part(multipart, i), walk);
        return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        if (GMimeMessage* original = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            addMessageId(walk.report, fromUtf8(g_mime_message_get_message_id(original)));
        return; // the original's own text is not the report's
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const QByteArray content = decodedContent(GMIME_PART(object));
    const QString text = decodedText(content, g_mime_content_type_get_parameter(type, "charset"));
    // The "global" types are the variants for internationalized mail and hold the same kind of
    // fields.
    if (g_mime_content_type_is_type(type, "message", "delivery-status") ||
        g_mime_content_type_is_type(type, "message", "global-delivery-status")) {
        walk.reportPart = true;
        readDeliveryStatus(text, walk.report);
    } else if (g_mime_content_type_is_type(type, "text", "rfc822-headers") ||
               g_mime_content_type_is_type(type, "message", "global-headers")) {
        findMessageIds(text, walk.report);
    } else if (g_mime_content_type_is_type(type, "text", "*") && !g_mime_part_get_filename(GMIME_PART(object))) {
        // A text part with a file name is an attachment and stays out of the search. HTML counts
        // as text, so a message with both forms adds both. The line feed keeps the last line of
        // one part apart from the first of the next.
        walk.text += text + QLatin1Char('\n');
    }
}

// Any one of the three signs is enough, because this only opens the text search: readPlainText()
// must still find an address with a code. The empty return path "<>" is what SMTP prescribes for
// delivery notices, though other automatic mail uses it too.
bool fromAMailSystem(GMimeMessage* message)
{
    static const QRegularExpression daemon(QStringLiteral(R"(\b(mailer-daemon|mail-daemon|postmaster|mailerdaemon)@)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression subject(
        QStringLiteral(R"(undeliver|undelivered|delivery (status|failure|has failed|failed)|returned mail|)"
                       R"(mail delivery failed|failure notice|could not be delivered|unzustellbar|)"
                       R"(nicht zugestellt|non remis|delivery delayed|warning: message)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString from = fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message), "From"));
    const QString returnPath = fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message), "Return-Path"));
    return daemon.match(from).hasMatch() || returnPath.trimmed() == QLatin1String("<>") ||
           subject.match(fromUtf8(g_mime_message_get_subject(message))).hasMatch();
}

/// The plain-text shapes: each address in the text followed, within a few lines, by a status
/// or a reply code; the address itself being no mail system's.
void readPlainText(const QString& text, BounceReport& report)
{
    static const QRegularExpression address(
        QStringLiteral(R"([A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)"
                       R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+)"));
    static const QRegularExpression enhanced(QStringLiteral(R"(\b[45]\.\d{1,3}\.\d{1,3}\b)"));
    // The blank or hyphen after the code is required but not captured, so the status comes out as
    // the bare digits.
    static const QRegularExpression replyCode(QStringLiteral(R"(\b[45]\d\d(?=[ -]))"));
    static const QRegularExpression delayed(
        QStringLiteral(R"(delayed|will (be )?retr|still trying|not yet been delivered|temporar)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression daemon(QStringLiteral(R"(^(mailer-daemon|mail-daemon|postmaster|mailerdaemon)@)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the report's own words: a quoted original (its headers, its body) follows them.
    qsizetype end = text.size();
    static const QRegularExpression quoted(
        QStringLiteral(
            R"(\n[ \t>]*(?:-+ ?(?:Original message|This is a copy|Below this line)|Received: |Message-ID: ))"),
        QRegularExpression::CaseInsensitiveOption);
    // The first such marker ends the search area. readBounce() looks for message ids in the whole
    // text, so those in the quoted part are not lost.
    if (const QRegularExpressionMatch start = quoted.match(text); start.hasMatch())
        end = start.capturedStart();
    const QString words = text.first(end);

    // Holds accepted addresses only: one first mentioned without a code can still be taken at a
    // later mention.
    QStringList seen;
    for (auto it = address.globalMatch(words); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const QString who = found.captured();
        if (daemon.match(who).hasMatch() || seen.contains(who, Qt::CaseInsensitive))
            continue;
        // The reason follows the address within the next few lines, before the next address.
        const QString after =
            words.sliced(found.capturedEnd()).first(std::min<qsizetype>(400, words.size() - found.capturedEnd()));
        // The enhanced code says more than the reply code beside it.
        QRegularExpressionMatch status = enhanced.match(after);
        if (!status.hasMatch())
            status = replyCode.match(after);
        if (!status.hasMatch())
            continue;
        const QRegularExpressionMatch nextAddress = address.match(after);
        if (nextAddress.hasMatch() && nextAddress.capturedStart() < status.capturedStart() &&
            nextAddress.captured().compare(who, Qt::CaseInsensitive) != 0)
            continue;
        seen << who;
        BouncedRecipient recipient;
        recipient.address = who;
        recipient.status = status.captured().trimmed();
        const bool temporary = status.captured().startsWith(QLatin1Char('4'));
        // The condition is the whole "||" expression. The wording is looked for in all of the
        // report's words, so a phrase such as "will retry" makes every recipient Delayed, even
        // beside a 5.x.x code.
        recipient.kind = temporary || delayed.match(words).hasMatch() ? BouncedRecipient::Kind::Delayed
                                                                      : BouncedRecipient::Kind::Failed;
        // The diagnostic is the line holding the code. With no line feed before the code,
        // lastIndexOf() gives -1 and the start becomes 0, directly after the address.
        const qsizetype lineStart = after.lastIndexOf(QLatin1Char('\n'), status.capturedStart()) + 1;
        const qsizetype lineEnd = after.indexOf(QLatin1Char('\n'), status.capturedStart());
        recipient.diagnostic = after.sliced(lineStart, (lineEnd < 0 ? after.size() : lineEnd) - lineStart).simplified();
        report.recipients.append(recipient);
    }
}

bool sameAddress(const QString& a, const QString& b)
{
    const qsizetype atA = a.lastIndexOf(QLatin1Char('@'));
    const qsizetype atB = b.lastIndexOf(QLatin1Char('@'));
    if (atA < 0 || atB < 0)
        return false;
    return a.first(atA) == b.first(atB) && a.sliced(atA).compare(b.sliced(atB), Qt::CaseInsensitive) == 0;
}

} // namespace

BounceReport readBounce(const QByteArray& bytes)
{
    // Must come before the first GMime call below.
    initGMime();
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return {};
    Walk walked;
    if (GMimeObject* body = g_mime_message_get_mime_part(message.get()))
        walk(body, walked);
    BounceReport report = walked.report;
    report.subject = fromUtf8(g_mime_message_get_subject(message.get()));
    if (walked.reportPart) {
        report.standard = true;
        // Only failed and delayed recipients were collected, so a status part that reports nothing
        // but deliveries is no bounce.
        report.isBounce = !report.recipients.isEmpty();
    } else if (fromAMailSystem(message.get())) {
        findMessageIds(walked.text, report);
        readPlainText(walked.text, report);
        report.isBounce = !report.recipients.isEmpty();
    }
    if (report.isBounce) {
        // Some servers name the bounced message only in the report's own threading headers.
        for (const char* header : {"In-Reply-To", "References"}) {
            // Added last, so ids taken from the report's content are tried first. "References" can
            // name a whole thread; ids that were never sent do no harm, as matchBounce() skips
            // them.
            const QString value = fromUtf8(g_mime_object_get_header(GMIME_OBJECT(message.get()), header));
            for (const QString& id : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                addMessageId(report, id);
        }
    }
    return report;
}

// `sent` maps a bare message id to the address it went to. A match needs a known id and, as a
// rule, a reported recipient equal to that address; the first id that satisfies both wins.
std::optional<BounceMatch> matchBounce(const BounceReport& report, const QHash<QString, QString>& sent)
{
    if (!report.isBounce)
        return std::nullopt;
    for (const QString& id : report.originalMessageIds) {
        const auto it = sent.constFind(id);
        if (it == sent.constEnd())
            continue;
        const QString& person = it.value();
        for (const BouncedRecipient& recipient : report.recipients) {
            if (sameAddress(recipient.address, person))
                return BounceMatch{person, id, recipient};
        }
        // A plain-text report naming one address that is not the person's names where their mail
        // was forwarded to: it is still this message that failed. A standard report says who.
        if (report.recipients.size() == 1 && !report.standard) {
            BouncedRecipient recipient = report.recipients.first();
            recipient.address = person;
            return BounceMatch{person, id, recipient};
        }
    }
    // Also reached by a genuine bounce whose ids are all unknown, or whose recipients do not fit
    // the address on record.
    return std::nullopt;
}

/*
 * Carries a mailing from the preferences and the typed text to one delivery request per recipient,
 * and to JSON and back for the journal. The take… methods copy the preferences into fields and
 * throw on values that cannot be used; requestFor then joins those fields with one recipient and
 * fills in the tags. The unsubscribe key is left out of the JSON, so a mailing read back makes no
 * unsubscribe tokens until adoptSettings has supplied one. The digest and the attachment check
 * tell whether the content is still what it was.
 */
#include "Mailing.h"

#include "CsvList.h"
#include "EmailAddress.h"
#include "LocalizedStrings.h"
#include "Preferences.h"
#include "SendingHours.h"
#include "SettingException.h"
#include "TagReplacement.h"
#include "UnsubscribeToken.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

namespace {

// fromJson refuses any other number, so raising this makes the journals already written
// unreadable.
constexpr int kFormat = 1;

// Hands the text back unless it is empty. The reason is a translation key, looked up when the
// exception is made.
QString required(const QString& text, const char* name, const char* reasonKey)
{
    if (text.isEmpty())
        throw SettingException(QString::fromLatin1(name), localizedString(reasonKey));
    return text;
}

// The getters come by value on purpose: the unsubscribe address is turned into a link in this copy
// alone. requestFor fills the plain text from the same getters after the HTML, and would otherwise
// put the markup there as well. The address is escaped, so that an '&' in it becomes "&amp;" both
// in the href and in the text shown.
std::optional<QString> htmlWithTags(const std::optional<QString>& html, TagGetters getters)
{
    if (!html)
        return std::nullopt;
    // The unsubscribe address is the one value that becomes markup: a link to itself.
    if (!getters.unsubscribe.isEmpty())
        getters.unsubscribe = QStringLiteral("<a href=\"%1\">%1</a>").arg(getters.unsubscribe.toHtmlEscaped());
    // In HTML a value is text, not markup: "Tom & Jerry <tj>" must show as written.
    return replaceTagsInHtml(*html, getters);
}

/// Whether an unsubscribe address template can be used: https, with a host, holding {token}.
bool usableUnsubscribeTemplate(const QString& text)
{
    const QUrl url(QString(text).replace(QStringLiteral("{token}"), QStringLiteral("token")), QUrl::StrictMode);
    return text.contains(QStringLiteral("{token}")) && url.isValid() && url.scheme() == QLatin1String("https") &&
           !url.host().isEmpty();
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    // Absent text is written as null, so that it stays different from an empty text when it is
    // read back.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalText(const QJsonValue& value)
{
    // Null, a missing key and a value of another type all read as absent; an empty string is
    // present.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

MailingAttachment MailingAttachment::describe(const QString& path, bool withDigest)
{
    MailingAttachment attachment;
    attachment.path = path;
    const QFileInfo info(path);
    attachment.size = info.size();
    // Kept in UTC, as changedAttachment compares it, so that a change of the computer's time zone
    // does not make a file look changed.
    attachment.modified = info.lastModified().toUTC();
    if (!withDigest)
        return attachment;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the file through the device up to its end, so a large file need not be held
    // in memory as a whole. A file that cannot be opened or read leaves sha256 empty, just as a
    // call without the digest does.
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        attachment.sha256 = hash.result();
    return attachment;
}

// Any of the checks can throw halfway, here or in the two methods called. The fields set before
// that keep their new values, so a mailing that threw is not fit for sending.
void Mailing::takeSettings(const Preferences& preferences)
{
    from = preferences.getFrom();
    fromName = preferences.getFromName();
    takeDeliverySettings(preferences);
    contentType = preferences.getSelectedContentType();
    characterSet = preferences.getSelectedCharacterSet();
    plainAlternative = preferences.plainTextAlternative();
    personalizeSubject = preferences.personalizeSubject();
    continueAfterRefusal = preferences.continueAfterRefusal();
    retryDelays = preferences.retryDelays();
    pauseSeconds = preferences.pauseSeconds();
    messagesPerHour = preferences.messagesPerHour();
    messagesPerDay = preferences.messagesPerDay();
    QString problem;
    // parse() fills in the problem that the message quotes. What is kept is the parsed hours
    // written out again, not the text as typed.
    const std::optional<SendingHours> hours = SendingHours::parse(preferences.sendingHours(), &problem);
    if (!hours)
        throw SettingException(
            QStringLiteral("BadSendingHours"),
            fillPlaceholders(
                localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "The 'Sending Hours:' preference value cannot be "
                                                                      "used: %@")),
                {problem}));
    sendingHours = hours->toText();
    reuseConnection = preferences.reuseConnection();
    completionAction = preferences.completionAction();
    mailbox = MailingMailbox::fromPreferences(preferences);
    takeMessageHeaderSettings(preferences);
}

void Mailing::takeDeliverySettings(const Preferences& preferences)
{
    // The system's mail program knows its own way to the server: none of ours is asked for.
    sendmailPath.clear();
    if (preferences.deliveryMethod() == QLatin1String("sendmail")) {
        sendmailPath = preferences.sendmailPath();
        server.clear();
        port = 0;
        useSSL = false;
        loginMechanism = LoginMechanism::None;
        tokenSource.clear();
        username.clear();
        trustedCertificatesFile.reset();
        return;
    }
    server = preferences.getServer();
    port = preferences.getPort();
    useSSL = preferences.useSSL();
    loginMechanism = preferences.getSelectedLoginMechanism();
    tokenSource = preferences.tokenSource();
    // The default source is stored as empty, which lets the next line and the journal treat
    // "default" and "not set" alike.
    if (tokenSource == defaultTokenSource())
        tokenSource.clear();
    // Needs the token source already reduced as above. The user name is dropped when there is no
    // login and no token source of its own; with LoginMechanism::None and another source it is
    // kept.
    username = loginMechanism == LoginMechanism::None && tokenSource.isEmpty() ? QString() : preferences.getUsername();
    trustedCertificatesFile = preferences.trustedCertificatesFile();
}

void Mailing::takeMessageHeaderSettings(const Preferences& preferences)
{
    replyTo = preferences.value(Setting::replyToEmail);
    // Tested without the spaces around it and stored that way below. No reply address at all is
    // fine and stays absent.
    if (replyTo && !isValidAddress(replyTo->trimmed()))
        throw SettingException(
            QStringLiteral("BadReplyTo"),
            localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "The 'Reply-To:' preference value "
                                                                  "is not a valid e-mail address.")));
    if (replyTo)
        replyTo = replyTo->trimmed();
    addUnsubscribeLink = preferences.value(Setting::addUnsubscribeLink);
    unsubscribeUrlTemplate = preferences.value(Setting::unsubscribeUrlTemplate);
    // With the link switched off the template is still taken over, but it is not checked, and
    // neither a run id nor a key is fetched.
    if (!addUnsubscribeLink)
        return;
    // The template is optional: without one the messages offer the mailto form alone.
    if (unsubscribeUrlTemplate && !usableUnsubscribeTemplate(*unsubscribeUrlTemplate))
        throw SettingException(
            QStringLiteral("BadUnsubscribeUrl"),
            localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "The unsubscribe link's web address must be an "
                                                                  "https address that holds {token}.")));
    // Each call draws a new id, and the tokens are made from it. That is why adoptSettings leaves
    // runId alone: tokens already sent belong to the earlier id.
    runId = UnsubscribeToken::newRunId();
    unsubscribeKey = UnsubscribeToken::installationKey();
}

// Takes from the fresh mailing how to connect and log in, the sender, the pace and what happens on
// refusal or at the end. The subject, texts, attachments, content type, character set, Reply-To,
// unsubscribe choice and run id stay, so that the people still to come get the same mailing as
// those before them. A new field in the class has to be put on one side or the other.
void Mailing::adoptSettings(const Mailing& fresh)
{
    from = fresh.from;
    fromName = fresh.fromName;
    server = fresh.server;
    port = fresh.port;
    useSSL = fresh.useSSL;
    loginMechanism = fresh.loginMechanism;
    username = fresh.username;
    tokenSource = fresh.tokenSource;
    trustedCertificatesFile = fresh.trustedCertificatesFile;
    mailbox = fresh.mailbox;
    sendmailPath = fresh.sendmailPath;
    continueAfterRefusal = fresh.continueAfterRefusal;
    retryDelays = fresh.retryDelays;
    pauseSeconds = fresh.pauseSeconds;
    messagesPerHour = fresh.messagesPerHour;
    messagesPerDay = fresh.messagesPerDay;
    sendingHours = fresh.sendingHours;
    reuseConnection = fresh.reuseConnection;
    completionAction = fresh.completionAction;
    // The key is never in a journal: a resumed run takes this installation's.
    if (addUnsubscribeLink && unsubscribeKey.isEmpty())
        unsubscribeKey = fresh.unsubscribeKey.isEmpty() ? UnsubscribeToken::installationKey() : fresh.unsubscribeKey;
}

QString Mailing::unsubscribeTokenFor(const QString& address) const
{
    // The switch, the key and the run id are all needed. An empty token tells the callers to leave
    // out every form of unsubscribe address.
    if (!addUnsubscribeLink || unsubscribeKey.isEmpty() || runId.isEmpty())
        return {};
    return UnsubscribeToken::make(unsubscribeKey, runId, address);
}

namespace {

struct UnsubscribeTargets
{
    std::optional<QString> mailto;
    std::optional<QString> url;
};

UnsubscribeTargets unsubscribeTargets(const Mailing& mailing, const QString& address)
{
    const QString token = mailing.unsubscribeTokenFor(address);
    // Without a token neither address is given, even if a web template is set.
    if (token.isEmpty())
        return {};
    UnsubscribeTargets targets;
    // "%20" is the encoded space between the word and the token. For arg() it looks like place
    // marker 20, but with two values given just markers 1 and 2 are filled and it stays as
    // written. The sender's domain goes in its ASCII form where there is one, otherwise the
    // address as it is.
    targets.mailto = QStringLiteral("mailto:%1?subject=unsubscribe%20%2")
                         .arg(asciiDomainForm(mailing.from).value_or(mailing.from), token);
    // replace() changes the string it is called on, hence the copy; the template must keep its
    // {token} for the next recipient. Each occurrence in it is filled.
    if (mailing.unsubscribeUrlTemplate)
        targets.url = QString(*mailing.unsubscribeUrlTemplate).replace(QStringLiteral("{token}"), token);
    return targets;
}

TagGetters tagGetters(const Mailing& mailing, const MailingRecipient& recipient, const QString& subject)
{
    // The check for an empty value sits inside the getter: a recipient without a name causes no
    // error while the getters are made, but when something asks for the name. The lambdas hold
    // copies, so they do not depend on the recipient staying alive.
    TagGetters getters{[address = recipient.address] {
                           return required(address, "NoRecipientsEmail",
                                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                                             "The 'Recipient Address:' value has not been specified."));
                       },
                       [name = recipient.name] {
                           return required(name, "NoRecipientsName",
                                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                                             "The 'Recipients Name:' value has not been specified."));
                       },
                       [from = mailing.from] { return from; }, [fromName = mailing.fromName] { return fromName; },
                       [subject] { return subject; }};
    getters.firstName = recipient.person.firstName;
    getters.lastName = recipient.person.lastName;
    getters.fields = recipient.person.fields;
    // The same pair goes into the request's own unsubscribe fields in requestFor, so the tag in
    // the text and those fields carry the same token.
    const auto [mailto, url] = unsubscribeTargets(mailing, recipient.address);
    // The web address is preferred and the mailto form comes second. With neither the value is
    // empty, and htmlWithTags then makes no link of it.
    getters.unsubscribe = url.value_or(mailto.value_or(QString()));
    return getters;
}

} // namespace

QString Mailing::subjectFor(const MailingRecipient& recipient) const
{
    // With personalizing off the subject goes out exactly as typed, tags included, and no getter
    // can throw for it.
    if (!personalizeSubject)
        return subject;
    // "{subject}" in the subject is the subject as typed.
    return replaceTags(subject, tagGetters(*this, recipient, subject));
}

QString Mailing::plainBodyFor(const MailingRecipient& recipient) const
{
    // Here {subject} stands for the finished subject of this recipient. The subject's own tags are
    // filled first and can throw before the body is begun.
    return replaceTags(plainText, tagGetters(*this, recipient, subjectFor(recipient)));
}

std::optional<QString> Mailing::htmlBodyFor(const MailingRecipient& recipient) const
{
    if (!html)
        return std::nullopt; // and no getter is asked
    return htmlWithTags(html, tagGetters(*this, recipient, subjectFor(recipient)));
}

std::optional<QString> Mailing::pageBodyFor(const MailingRecipient& recipient) const
{
    if (!page)
        return std::nullopt;
    // The page is treated like the HTML body: values are escaped as text and the unsubscribe
    // address becomes a link.
    return htmlWithTags(page, tagGetters(*this, recipient, subjectFor(recipient)));
}

void Mailing::addCopies(DeliveryRequest& request, const Person& person) const
{
    // An entry that is no address goes on as written: the delivery refuses the person with it,
    // before any connection, as it does a main address that is no address.
    const CopyFields copies = copyFieldsOf(person);
    // The parsed entries come first and the ones that could not be read after them, each with an
    // empty name and its text in place of the address.
    const MailboxList cc = parseMailboxList(copies.cc);
    request.cc = cc.mailboxes;
    for (const QString& invalid : cc.invalid)
        request.cc.append({{}, invalid});
    const MailboxList bcc = parseMailboxList(copies.bcc);
    for (const Mailbox& blind : bcc.mailboxes)
        request.bcc.append(blind.address);
    request.bcc += bcc.invalid;
    // The person's own reply address goes before the mailing's. If it cannot be read it is passed
    // on as written, and the mailing's address does not step in for it.
    if (!copies.replyTo.isEmpty()) {
        const std::optional<Mailbox> own = parseMailbox(copies.replyTo);
        request.replyTo = own ? *own : Mailbox{{}, copies.replyTo};
    } else if (replyTo) {
        request.replyTo = Mailbox{{}, *replyTo};
    }
}

// Builds the whole request for one person from the mailing's fields. It can throw when a tag asks
// for a name or an address that is empty.
DeliveryRequest Mailing::requestFor(const MailingRecipient& recipient, const QStringList& personFiles) const
{
    DeliveryRequest request;
    request.from = from;
    request.fromName = fromName;
    request.server = server;
    request.port = port;
    request.useSSL = useSSL;
    request.loginMechanism = loginMechanism;
    request.username = username;
    request.trustedCertificatesFile = trustedCertificatesFile;
    request.sendmailPath = sendmailPath;
    request.to = recipient.address;
    request.toName = recipient.name;
    addCopies(request, recipient.person);
    const auto [mailto, url] = unsubscribeTargets(*this, recipient.address);
    request.unsubscribeMailto = mailto;
    request.unsubscribeUrl = url;
    // Must come before the getters below, which take the finished subject from the request, so
    // that {subject} in the body matches the subject line.
    request.subject = subjectFor(recipient);
    request.contentType = contentType;
    request.characterSet = characterSet;
    const TagGetters getters = tagGetters(*this, recipient, request.subject);
    // For a content type other than these two both bodies stay empty, and the content comes from
    // the page below.
    if (contentType == ContentType::PlainText) {
        request.plainBody = replaceTags(plainText, getters);
    } else if (contentType == ContentType::Html) {
        request.htmlBody = htmlWithTags(html, getters);
        request.inlineImages = inlineImages;
        request.plainAlternative = plainAlternative;
        // The plain text goes along with HTML when the alternative is wanted. It is filled from
        // the same getters but without escaping, so "Tom & Jerry" stays as it is.
        if (plainAlternative)
            request.plainBody = replaceTags(plainText, getters);
    }
    // Filled whatever the content type is; without a page it stays absent.
    request.pageHtml = htmlWithTags(page, getters);
    for (const MailingAttachment& attachment : attachments)
        request.attachments.append(attachment.path);
    // The person's own files come after those that everyone gets.
    request.attachments += personFiles;
    return request;
}

// Covers the content, not how it is sent: server, sender, pace and unsubscribe settings can differ
// and the digest stays the same.
QByteArray Mailing::digest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each text with its length first: no two different mailings run together into the same bytes.
    const auto add = [&hash](const QByteArray& bytes) {
        // "ab" and "c" go in as "2:ab1:c", "a" and "bc" as "1:a2:bc"; without the lengths both
        // would be "abc".
        hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        hash.addData(bytes);
    };
    add(subject.toUtf8());
    add(plainText.toUtf8());
    add(html ? html->toUtf8() : QByteArray());
    for (const InlineImage& image : inlineImages)
        add(image.bytes);
    // The numbers behind the enums go in, and the journal stores them too. Renumbering either enum
    // would change the digest of mailings that are otherwise the same.
    add(QByteArray(QByteArray::number(int(contentType)) + ' ' + QByteArray::number(int(characterSet))));
    // The page's address, not what it answered: a page may change between two fetches of the same mailing.
    add(pageAddress.toUtf8());
    for (const MailingAttachment& attachment : attachments) {
        add(attachment.path.toUtf8());
        // The file counts by path and content; its size and time are left out, so saving it again
        // unchanged gives the same digest. This needs attachments that were described with their
        // digest.
        add(attachment.sha256);
    }
    return hash.result();
}

// Reports the first attachment that is gone or differs from its description, as a sentence ready
// to show; nullopt means that no difference was found.
std::optional<QString> Mailing::changedAttachment() const
{
    for (const MailingAttachment& attachment : attachments) {
        const QFileInfo info(attachment.path);
        const QString name = QDir::toNativeSeparators(attachment.path);
        if (!info.isFile())
            return localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "The attachment %1 is gone.")).arg(name);
        // The size and time first: a file that changed in either needs no digest to tell.
        if (info.size() != attachment.size || info.lastModified().toUTC() != attachment.modified ||
            MailingAttachment::describe(attachment.path).sha256 != attachment.sha256)
            return localizedString(
                       QT_TRANSLATE_NOOP("LocalizedStrings", "The attachment %1 has changed since the mailing began."))
                .arg(name);
    }
    return std::nullopt;
}

QJsonObject Mailing::toJson() const
{
    QJsonArray files;
    // The time is written with its milliseconds because changedAttachment compares it exactly; cut
    // to seconds, an untouched file would seem changed after a resume. The size goes in as a
    // double, JSON's number type, which is exact up to 2^53 bytes.
    for (const MailingAttachment& attachment : attachments)
        files.append(QJsonObject{{QStringLiteral("path"), attachment.path},
                                 {QStringLiteral("size"), double(attachment.size)},
                                 {QStringLiteral("modified"), attachment.modified.toString(Qt::ISODateWithMs)},
                                 {QStringLiteral("sha256"), QString::fromLatin1(attachment.sha256.toHex())}});
    QJsonArray images;
    // JSON strings hold text, so the image's bytes are written as Base64.
    for (const InlineImage& image : inlineImages)
        images.append(QJsonObject{{QStringLiteral("contentId"), image.contentId},
                                  {QStringLiteral("mimeType"), image.mimeType},
                                  {QStringLiteral("base64"), QString::fromLatin1(image.bytes.toBase64())}});
    QJsonArray delays;
    for (const int delay : retryDelays)
        delays.append(delay);
    // A field added here needs its counterpart in fromJson under the same key. The enums are
    // stored as plain numbers, so their order must not change.
    return {{QStringLiteral("format"), kFormat},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("plainText"), plainText},
            {QStringLiteral("html"), optionalText(html)},
            {QStringLiteral("inlineImages"), images},
            {QStringLiteral("contentType"), int(contentType)},
            {QStringLiteral("characterSet"), int(characterSet)},
            {QStringLiteral("plainAlternative"), plainAlternative},
            {QStringLiteral("personalizeSubject"), personalizeSubject},
            {QStringLiteral("attachments"), files},
            {QStringLiteral("pageAddress"), pageAddress},
            {QStringLiteral("page"), optionalText(page)},
            {QStringLiteral("pageRemoteImages"), pageRemoteImages},
            {QStringLiteral("pageRemoteImageHosts"), QJsonArray::fromStringList(pageRemoteImageHosts)},
            {QStringLiteral("from"), from},
            {QStringLiteral("fromName"), fromName},
            {QStringLiteral("server"), server},
            {QStringLiteral("port"), port},
            {QStringLiteral("useSSL"), useSSL},
            {QStringLiteral("loginMechanism"), int(loginMechanism)},
            {QStringLiteral("username"), username},
            {QStringLiteral("tokenSource"), tokenSource},
            {QStringLiteral("trustedCertificatesFile"), optionalText(trustedCertificatesFile)},
            {QStringLiteral("replyTo"), optionalText(replyTo)},
            {QStringLiteral("addUnsubscribeLink"), addUnsubscribeLink},
            {QStringLiteral("unsubscribeUrlTemplate"), optionalText(unsubscribeUrlTemplate)},
            {QStringLiteral("runId"), runId},
            {QStringLiteral("mailbox"), mailbox.toJson()},
            {QStringLiteral("continueAfterRefusal"), continueAfterRefusal},
            {QStringLiteral("retryDelays"), delays},
            {QStringLiteral("pauseSeconds"), pauseSeconds},
            {QStringLiteral("messagesPerHour"), messagesPerHour},
            {QStringLiteral("messagesPerDay"), messagesPerDay},
            {QStringLiteral("sendingHours"), sendingHours},
            {QStringLiteral("sendmailPath"), sendmailPath},
            {QStringLiteral("reuseConnection"), reuseConnection},
            {QStringLiteral("completionAction"), int(completionAction)}};
}

std::optional<Mailing> Mailing::fromJson(const QJsonObject& o)
{
    // A missing format reads as 0 and is refused like a wrong one. The subject must be there as a
    // string, though it may be empty. The other keys are not required and fall back to a default
    // when missing.
    if (o.value(QStringLiteral("format")).toInt() != kFormat || !o.value(QStringLiteral("subject")).isString())
        return std::nullopt;
    Mailing m;
    m.subject = o.value(QStringLiteral("subject")).toString();
    m.plainText = o.value(QStringLiteral("plainText")).toString();
    m.html = optionalText(o.value(QStringLiteral("html")));
    for (const QJsonValue& value : o.value(QStringLiteral("inlineImages")).toArray()) {
        const QJsonObject image = value.toObject();
        m.inlineImages.append({image.value(QStringLiteral("contentId")).toString(),
                               image.value(QStringLiteral("mimeType")).toString(),
                               QByteArray::fromBase64(image.value(QStringLiteral("base64")).toString().toLatin1())});
    }
    m.contentType = ContentType(o.value(QStringLiteral("contentType")).toInt());
    m.characterSet = CharacterSet(o.value(QStringLiteral("characterSet")).toInt());
    // This and the next setting count as on when the key is missing; the switches read without a
    // default count as off.
    m.plainAlternative = o.value(QStringLiteral("plainAlternative")).toBool(true);
    m.personalizeSubject = o.value(QStringLiteral("personalizeSubject")).toBool(true);
    for (const QJsonValue& value : o.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject file = value.toObject();
        // The values go in by position, so this order must follow the fields of MailingAttachment:
        // path, size, time, digest. The digest was written as hex and is turned back into bytes
        // here.
        m.attachments.append(
            {file.value(QStringLiteral("path")).toString(), qint64(file.value(QStringLiteral("size")).toDouble()),
             QDateTime::fromString(file.value(QStringLiteral("modified")).toString(), Qt::ISODateWithMs),
             QByteArray::fromHex(file.value(QStringLiteral("sha256")).toString().toLatin1())});
    }
    m.pageAddress = o.value(QStringLiteral("pageAddress")).toString();
    m.page = optionalText(o.value(QStringLiteral("page")));
    m.pageRemoteImages = o.value(QStringLiteral("pageRemoteImages")).toInt();
    for (const QJsonValue& host : o.value(QStringLiteral("pageRemoteImageHosts")).toArray())
        m.pageRemoteImageHosts.append(host.toString());
    m.from = o.value(QStringLiteral("from")).toString();
    m.fromName = o.value(QStringLiteral("fromName")).toString();
    m.server = o.value(QStringLiteral("server")).toString();
    m.port = o.value(QStringLiteral("port")).toInt();
    m.useSSL = o.value(QStringLiteral("useSSL")).toBool();
    m.loginMechanism = LoginMechanism(o.value(QStringLiteral("loginMechanism")).toInt());
    m.username = o.value(QStringLiteral("username")).toString();
    m.tokenSource = o.value(QStringLiteral("tokenSource")).toString();
    m.trustedCertificatesFile = optionalText(o.value(QStringLiteral("trustedCertificatesFile")));
    m.replyTo = optionalText(o.value(QStringLiteral("replyTo")));
    m.addUnsubscribeLink = o.value(QStringLiteral("addUnsubscribeLink")).toBool();
    m.unsubscribeUrlTemplate = optionalText(o.value(QStringLiteral("unsubscribeUrlTemplate")));
    // The run id comes back from the journal, but the key does not. Until adoptSettings has run,
    // unsubscribeTokenFor gives an empty token.
    m.runId = o.value(QStringLiteral("runId")).toString();
    // Journals from before the incoming side have none: no copies, no bounce checks.
    if (o.contains(QStringLiteral("mailbox")))
        m.mailbox = MailingMailbox::fromJson(o.value(QStringLiteral("mailbox")).toObject());
    m.continueAfterRefusal = o.value(QStringLiteral("continueAfterRefusal")).toBool();
    // Zero, negative values and anything that is not a number are left out: 60, 0, "x", 300
    // becomes 60, 300.
    for (const QJsonValue& delay : o.value(QStringLiteral("retryDelays")).toArray())
        if (delay.toInt() > 0)
            m.retryDelays.append(delay.toInt());
    // A negative number in the journal becomes 0 here and in the two limits below, as does a
    // missing one.
    m.pauseSeconds = std::max(0, o.value(QStringLiteral("pauseSeconds")).toInt());
    m.messagesPerHour = std::max(0, o.value(QStringLiteral("messagesPerHour")).toInt());
    m.messagesPerDay = std::max(0, o.value(QStringLiteral("messagesPerDay")).toInt());
    // Taken as text without being parsed again; toJson wrote the form that takeSettings had
    // already worked out.
    m.sendingHours = o.value(QStringLiteral("sendingHours")).toString();
    m.sendmailPath = o.value(QStringLiteral("sendmailPath")).toString();
    m.reuseConnection = o.value(QStringLiteral("reuseConnection")).toBool();
    m.completionAction = CompletionAction(o.value(QStringLiteral("completionAction")).toInt());
    return m;
}

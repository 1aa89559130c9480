#include "MessageTemplate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// save writes these keys and load looks them up. After a rename, load takes that part of an older
// file as absent: its subject, for instance, would come back empty without an error.
const QString kFormat = QStringLiteral("format");
const QString kFormatName = QStringLiteral("vemko-template");
const QString kVersionKey = QStringLiteral("version");
const QString kSubject = QStringLiteral("subject");
const QString kHtml = QStringLiteral("html");
const QString kImages = QStringLiteral("images");
const QString kName = QStringLiteral("name");
const QString kPng = QStringLiteral("png");
const QString kContentType = QStringLiteral("contentType");
const QString kAttachments = QStringLiteral("attachments");
const QString kPage = QStringLiteral("pageAddress");

// The resource may be an image or encoded image bytes. Either is encoded anew as PNG, because load
// accepts images in that format alone; an empty result means that nothing could be decoded.
QByteArray pngOf(const QVariant& resource)
{
    QImage image;
    if (resource.canConvert<QImage>())
        image = resource.value<QImage>();
    if (image.isNull() && resource.typeId() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

MessageTemplate MessageTemplate::fromDocument(const QTextDocument& document)
{
    MessageTemplate message;
    // toHtml returns a whole HTML skeleton even for an empty document, so that case is stored as
    // an empty string.
    message.html = document.isEmpty() ? QString() : document.toHtml();
    QStringList seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // A logo used three times is fetched once and gives one entry; the HTML refers to it
            // by the same name each time.
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.append(name);
            // Only images the document holds itself: a file or web address stays an address.
            const QByteArray png = pngOf(document.resource(QTextDocument::ImageResource, QUrl(name)));
            if (!png.isEmpty())
                message.images.append({name, png});
        }
    }
    return message;
}

void MessageTemplate::toDocument(QTextDocument& document) const
{
    // The images first: the HTML's image names find them as it is laid out.
    for (const Image& image : images)
        document.addResource(QTextDocument::ImageResource, QUrl(image.name), QImage::fromData(image.png, "PNG"));
    // This replaces the document's whole content and resets its undo history.
    document.setHtml(html);
}

QString MessageTemplate::save(const QString& path) const
{
    QJsonArray imageArray;
    // JSON has no type for raw bytes, hence the Base64 text.
    for (const Image& image : images)
        imageArray.append(QJsonObject{{kName, image.name}, {kPng, QString::fromLatin1(image.png.toBase64())}});
    const QJsonObject object{
        {kFormat, kFormatName},
        {kVersionKey, kVersion},
        {kSubject, subject},
        {kHtml, html},
        {kImages, imageArray},
        {kContentType, contentType == ContentType::PlainText ? QStringLiteral("plain") : QStringLiteral("html")},
        {kAttachments, QJsonArray::fromStringList(attachments)},
        {kPage, pageAddress}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The result of write needs no check: QSaveFile remembers a write error and makes commit fail.
    // Until commit succeeds, a file already at this path keeps its old content.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return file.errorString();
    return {};
}

MessageTemplate::Loaded MessageTemplate::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject object = document.object();
    // A syntax error ends here too, since fromJson then returns a null document, which is not an
    // object.
    if (!document.isObject() || object.value(kFormat).toString() != kFormatName)
        return {std::nullopt, tr("It is not a Vemko template, or it is damaged.")};
    // A missing or non-integer version reads as 0. With kVersion at 1, a file saying 2 is reported
    // as newer and one saying 0 as damaged. This comes before the fields are checked, so that a
    // later format with different fields is not called damaged.
    const int version = object.value(kVersionKey).toInt(0);
    if (version > kVersion)
        return {std::nullopt, tr("It was written by a newer version of Vemko (template version %1; this version "
                                 "reads up to %2).")
                                  .arg(version)
                                  .arg(kVersion)};
    if (version < 1)
        return {std::nullopt, tr("It is not a Vemko template, or it is damaged.")};
    // Tells an absent value from a wrong one: a missing or null subject reads as empty, while a
    // number in its place gives nullopt and the file is refused.
    const auto text = [&object](const QString& key) -> std::optional<QString> {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return QString();
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    MessageTemplate message;
    const std::optional<QString> subject = text(kSubject);
    const std::optional<QString> html = text(kHtml);
    const std::optional<QString> page = text(kPage);
    const std::optional<QString> type = text(kContentType);
    // A file without a content type counts as HTML; a name other than the two known ones is
    // refused.
    const bool typeKnown =
        type && (type->isEmpty() || *type == QLatin1String("html") || *type == QLatin1String("plain"));
    if (!subject || !html || !page || !typeKnown)
        return {std::nullopt, tr("It is not a Vemko template, or it is damaged.")};
    message.subject = *subject;
    message.html = *html;
    message.pageAddress = *page;
    message.contentType = *type == QLatin1String("plain") ? ContentType::PlainText : ContentType::Html;
    // toArray gives an empty array when the key is absent or holds something else, so the loop
    // simply does not run.
    for (const QJsonValue& value : object.value(kAttachments).toArray()) {
        if (!value.isString())
            return {std::nullopt, tr("It is not a Vemko template, or it is damaged.")};
        message.attachments.append(value.toString());
    }
    for (const QJsonValue& value : object.value(kImages).toArray()) {
        const QJsonObject image = value.toObject();
        // By default the decoder skips invalid characters; aborting on them lets a damaged image
        // be noticed.
        const auto decoded = QByteArray::fromBase64Encoding(image.value(kPng).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // The image is decoded just to prove that the bytes are a PNG; the bytes themselves are
        // what is kept. An entry that is not an object has no name and fails here as well.
        if (!decoded || image.value(kName).toString().isEmpty() || QImage::fromData(*decoded, "PNG").isNull())
            return {std::nullopt, tr("An image in it is damaged.")};
        message.images.append({image.value(kName).toString(), *decoded});
    }
    return {message, {}};
}

/*
 * Keeps one message draft as a JSON object on disk and reads it back. Saving and loading share the
 * key names below, so changing a key leaves that field empty when an earlier draft is read.
 * Nothing is cached: load, save and remove go to the path anew.
 */
#include "DraftStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kSubject = QStringLiteral("subject");
const QString kHtml = QStringLiteral("html");
const QString kPage = QStringLiteral("pageAddress");
const QString kAttachments = QStringLiteral("attachments");

} // namespace

QString DraftStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane Software/Vemko/draft.json");
}

std::optional<Draft> DraftStore::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Draft draft;
    // A missing key or a value of another type reads as an empty string, so an incomplete object
    // still loads as a draft.
    draft.subject = object.value(kSubject).toString();
    draft.html = object.value(kHtml).toString();
    draft.pageAddress = object.value(kPage).toString();
    for (const QJsonValue& value : object.value(kAttachments).toArray())
        if (value.isString())
            draft.attachments.append(value.toString());
    return draft;
}

bool DraftStore::save(const Draft& draft) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    const QJsonObject object{{kSubject, draft.subject},
                             {kHtml, draft.html},
                             {kPage, draft.pageAddress},
                             {kAttachments, QJsonArray::fromStringList(draft.attachments)}};
    // The text goes to a temporary file that takes the old draft's place only in commit. A failed
    // write makes commit return false, which is why write's own result is not looked at.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return file.commit();
}

void DraftStore::remove() const
{
    QFile::remove(m_path);
}

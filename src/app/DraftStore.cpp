/*
 * Keeps one message draft on disk as a JSON object, written and read under the same four keys.
 * Nothing is cached, so load() sees whatever the last successful save() left at m_path.
 */
#include "DraftStore.h"

#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Renaming a key makes drafts already on disk load with that field empty, without an error.
const QString kSubject = QStringLiteral("subject");
const QString kHtml = QStringLiteral("html");
const QString kPage = QStringLiteral("pageAddress");
const QString kAttachments = QStringLiteral("attachments");

} // namespace

QString DraftStore::defaultPath()
{
    return PrivateFiles::dataFolder() + QStringLiteral("/draft.json");
}

std::optional<Draft> DraftStore::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed or empty content gives a null document, so the isObject() test also catches parse
    // errors.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Draft draft;
    // A missing or non-string value becomes an empty string, so a partial object still loads.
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
    const QString folder = QFileInfo(m_path).absolutePath();
    // The data folder is made by its own helper; for another folder, mkpath() also succeeds when
    // it already exists.
    if (folder == PrivateFiles::dataFolder() ? !PrivateFiles::makeDataFolder() : !QDir().mkpath(folder))
        return false;
    const QJsonObject object{{kSubject, draft.subject},
                             {kHtml, draft.html},
                             {kPage, draft.pageAddress},
                             {kAttachments, QJsonArray::fromStringList(draft.attachments)}};
    QSaveFile file(m_path);
    // A new file would take the umask's permissions; a replaced one keeps its own.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PrivateFiles::kFile))
        return false;
    // QSaveFile remembers a failed write, and commit() then returns false and leaves the previous
    // draft in place.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return file.commit();
}

void DraftStore::remove() const
{
    QFile::remove(m_path);
}

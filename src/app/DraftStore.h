#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// The message being written, as it is kept between launches.
struct Draft
{
    QString subject;
    QString html; ///< the rich body, as the editor exports it
    QString pageAddress;
    QStringList attachments;
};

/// The draft file: JSON, replaced atomically, so that a crash while saving keeps the last draft.
class DraftStore
{
public:
    explicit DraftStore(QString path)
        : m_path(std::move(path))
    {
    }
    /// "Corvane Software/Vemko/draft.json" in the user's data folder, beside the log.
    static QString defaultPath();

    const QString& path() const { return m_path; }
    /// None when there is no draft or the file is not one.
    std::optional<Draft> load() const;
    bool save(const Draft& draft) const;
    void remove() const;

private:
    QString m_path;
};

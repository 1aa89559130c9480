#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <functional>

/// The ordered list of files attached to every message, served to a view as a one-column list
/// that fills itself from file drops and reorders itself from row drags.
///
/// The model takes no part in a view's own move handling: a view that finishes a move drag asks
/// its model to remove the dragged rows, and removeRows() is left unimplemented so that this
/// request changes nothing, since dropMimeData() has already moved the entry.
class AttachmentListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    /// The drag type of rows dragged within the list; it never leaves the application.
    static constexpr auto kRowsMimeType = "application/x-vemko-attachment-rows";
    /// The drag type of files dropped from a file manager or the desktop.
    static constexpr auto kFilesMimeType = "text/uri-list";

    /// Opens a file with its default application; the result is only a hint and is ignored.
    using FileOpener = std::function<bool(const QString& path)>;

    explicit AttachmentListModel(QObject* parent = nullptr);

    /// The attachments in the order in which they are attached: the list itself, not a copy.
    const QStringList& getAttachments() const { return paths; }

    /// Moves the entry at from to to, as a removal followed by an insertion; does nothing when
    /// the indexes are equal or either lies outside the list.
    static void moveEntry(QStringList& list, int from, int to);

    /// Appends the files in the order given (the file dialog's command; drops keep their own order).
    void addFiles(const QStringList& files);
    /// Puts back a list taken away, for the undo of Delete All.
    void setAttachments(const QStringList& files);

    /// The attached files' bytes on disk; a file that cannot be read counts 0.
    qint64 totalFileSize() const;
    /// About how many bytes the files take in a message: base64 in lines of 76 characters.
    static qint64 encodedSize(qint64 fileBytes);
    /// The warning a message of this size deserves: empty up to 20 MB.
    static QString sizeWarning(qint64 messageBytes);
    /// "31 MB", "12 KB", as the file manager says it.
    static QString sizeText(qint64 bytes);

    /// Removes the entries of the selected rows, or every entry when nothing is selected.
    void deleteButtonClicked(const QModelIndexList& selection);
    /// Opens the file of the given row with its default application; a row outside the list
    /// does nothing.
    void doubleAction(int row);

    /// Replaces the desktop opener used by doubleAction().
    void setFileOpener(FileOpener opener);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void moveWithinList(int from, int to);
    void insertPaths(int row, const QStringList& dropped);

    QStringList paths;
    FileOpener m_opener;
};

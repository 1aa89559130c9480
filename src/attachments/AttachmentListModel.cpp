#include "AttachmentListModel.h"

#include "Desktop.h"
#include "PlainToolTip.h"

#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>

namespace {

QString rowsMimeType()
{
    return QString::fromLatin1(AttachmentListModel::kRowsMimeType);
}

QString filesMimeType()
{
    return QString::fromLatin1(AttachmentListModel::kFilesMimeType);
}

// The local file paths of a drag, in drag order; addresses that are not local files are no
// paths and are left out.
QStringList droppedPaths(const QMimeData* data)
{
    QStringList result;
    if (!data->hasUrls())
        return result;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            result.append(url.toLocalFile());
    }
    return result;
}

QByteArray encodeRows(const QList<int>& rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << rows;
    return bytes;
}

// The lowest dragged row, or -1 when the data holds none.
int lowestRow(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    QList<int> rows;
    stream >> rows;
    if (stream.status() != QDataStream::Ok || rows.isEmpty())
        return -1;
    return *std::min_element(rows.cbegin(), rows.cend());
}

bool movable(qsizetype count, int from, int to)
{
    return from != to && from >= 0 && to >= 0 && from < count && to < count;
}

} // namespace

AttachmentListModel::AttachmentListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_opener(&Desktop::openFile)
{
    paths.reserve(50);
}

void AttachmentListModel::moveEntry(QStringList& list, int from, int to)
{
    if (movable(list.size(), from, to))
        list.move(from, to);
}

void AttachmentListModel::addFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    const int first = static_cast<int>(paths.size());
    beginInsertRows({}, first, first + static_cast<int>(files.size()) - 1);
    paths.append(files);
    endInsertRows();
}

void AttachmentListModel::setAttachments(const QStringList& files)
{
    beginResetModel();
    paths = files;
    endResetModel();
}

qint64 AttachmentListModel::totalFileSize() const
{
    qint64 total = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();
    return total;
}

qint64 AttachmentListModel::encodedSize(qint64 fileBytes)
{
    const qint64 characters = (fileBytes + 2) / 3 * 4;
    return characters + (characters + 75) / 76 * 2; // CRLF after each line
}

QString AttachmentListModel::sizeWarning(qint64 messageBytes)
{
    constexpr qint64 kWarnAbove = 20LL * 1024 * 1024;
    if (messageBytes <= kWarnAbove)
        return {};
    return tr("Many mail servers refuse messages over 25 MB; this message is %1.").arg(sizeText(messageBytes));
}

QString AttachmentListModel::sizeText(qint64 bytes)
{
    // 1024-based with the units people know ("MB"): what mail servers' limits are written in.
    const int decimals = bytes < 10LL * 1024 * 1024 ? 1 : 0;
    return QLocale().formattedDataSize(bytes, decimals, QLocale::DataSizeTraditionalFormat);
}

void AttachmentListModel::deleteButtonClicked(const QModelIndexList& selection)
{
    if (selection.isEmpty()) {
        if (paths.isEmpty())
            return;
        beginResetModel();
        paths.clear();
        endResetModel();
        return;
    }

    QList<int> rows;
    for (const QModelIndex& index : selection) {
        if (index.isValid() && index.model() == this && index.row() < paths.size())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // From the bottom up, one block of adjacent rows at a time, so that the rows still to go
    // keep their numbers.
    for (qsizetype i = 0; i < rows.size();) {
        const int last = rows.at(i);
        int first = last;
        while (++i < rows.size() && rows.at(i) == first - 1)
            first = rows.at(i);
        beginRemoveRows({}, first, last);
        paths.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void AttachmentListModel::doubleAction(int row)
{
    if (row < 0 || row >= paths.size())
        return;
    if (m_opener)
        m_opener(paths.at(row)); // a file nothing can open is simply not opened
}

void AttachmentListModel::setFileOpener(FileOpener opener)
{
    m_opener = std::move(opener);
}

int AttachmentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(paths.size());
}

QVariant AttachmentListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& path = paths.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // The name says which file it is; the folder is a hover away.
        const QFileInfo info(path);
        return info.exists() ? tr("%1 (%2)").arg(info.fileName(), sizeText(info.size())) : info.fileName();
    }
    case Qt::EditRole:
        return path;
    case Qt::ToolTipRole:
        return plainToolTip(QFileInfo(path).absolutePath());
    case Qt::DecorationRole: {
        // By name only: the list is painted often, and its files may sit on slow or vanished disks.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                  QIcon::fromTheme(QStringLiteral("text-x-generic"))));
    }
    default:
        return {};
    }
}

QVariant AttachmentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return tr("File");
    return QAbstractListModel::headerData(section, orientation, role);
}

Qt::ItemFlags AttachmentListModel::flags(const QModelIndex& index) const
{
    // Rows take no drops of their own, so a view turns a drop onto a row into a drop between rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions AttachmentListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions AttachmentListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QStringList AttachmentListModel::mimeTypes() const
{
    return {rowsMimeType(), filesMimeType()};
}

QMimeData* AttachmentListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    auto* data = new QMimeData;
    data->setData(rowsMimeType(), encodeRows(rows));
    return data;
}

bool AttachmentListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                          const QModelIndex& parent) const
{
    Q_UNUSED(action);
    Q_UNUSED(row);
    Q_UNUSED(column);
    if (!data || parent.isValid()) // onto a row rather than between rows
        return false;
    const QStringList dropped = droppedPaths(data);
    if (dropped.isEmpty())
        return data->hasFormat(rowsMimeType());
    // Only the first path decides; a folder further down a multi-file drag is listed like a file.
    const QFileInfo first(dropped.constFirst());
    return first.exists() && !first.isDir();
}

bool AttachmentListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Views pass -1 for a drop below the last row.
    const int dropRow = row < 0 || row > paths.size() ? static_cast<int>(paths.size()) : row;

    if (data->hasFormat(rowsMimeType())) {
        // Only the lowest dragged row moves, also when several were dragged.
        const int source = lowestRow(data->data(rowsMimeType()));
        const int destination = source >= 0 && source < dropRow ? dropRow - 1 : dropRow;
        moveWithinList(source, destination);
        return true; // a reorder that changed nothing still counts as done
    }

    const QStringList dropped = droppedPaths(data);
    if (dropped.isEmpty())
        return false;
    insertPaths(dropRow, dropped);
    return true;
}

void AttachmentListModel::moveWithinList(int from, int to)
{
    if (!movable(paths.size(), from, to))
        return;
    // Views count the destination in the list as it was before the move.
    beginMoveRows({}, from, from, {}, from < to ? to + 1 : to);
    moveEntry(paths, from, to);
    endMoveRows();
}

void AttachmentListModel::insertPaths(int row, const QStringList& dropped)
{
    // Each path lands at the same row, so the files end up in the reverse of their drag order.
    const int count = static_cast<int>(dropped.size());
    beginInsertRows({}, row, row + count - 1);
    for (const QString& path : dropped)
        paths.insert(row, path);
    endInsertRows();
}

#include "ReadableTable.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace {

// A long reply or note would otherwise push every column after it out of the window.
constexpr int kWidestColumnInCharacters = 48;

void fitColumns(QTableView* view)
{
    view->resizeColumnsToContents();
    QHeaderView* header = view->horizontalHeader();
    const int widest = view->fontMetrics().averageCharWidth() * kWidestColumnInCharacters;
    for (int column = 0; column + 1 < header->count(); ++column) {
        if (header->sectionSize(column) > widest)
            header->resizeSection(column, widest);
    }
}

} // namespace

QSortFilterProxyModel* showSortable(QTableView* view, QAbstractItemModel* model, int sortRole)
{
    auto* proxy = new QSortFilterProxyModel(view);
    proxy->setSourceModel(model);
    proxy->setSortRole(sortRole);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy->setSortLocaleAware(true);
    view->setModel(proxy);

    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    view->setWordWrap(false);
    // Rows of one line of text, as many as fit, not the style's roomy default.
    view->verticalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);

    // Measured once per fill, over the first rows only (the header's precision): a table of a
    // hundred thousand rows costs no more to show than one of a thousand.
    header->setResizeContentsPrecision(500);
    QObject::connect(proxy, &QAbstractItemModel::modelReset, view, [view] { fitColumns(view); });
    QObject::connect(proxy, &QAbstractItemModel::rowsInserted, view,
                     [view, proxy](const QModelIndex&, int first, int last) {
                         if (last - first + 1 == proxy->rowCount())
                             fitColumns(view);
                     });
    fitColumns(view);
    return proxy;
}

#include "ReadableTable.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVariant>
#include <algorithm>

namespace {

// A long reply or note would otherwise push every column after it out of the window.
constexpr int kWidestColumnInCharacters = 48;

// Set while Vemko itself sizes the columns, so that only the user's own resizing is remembered.
constexpr char kFitting[] = "vemkoFittingColumns";
// Once the user has sized a column, rows arriving one by one leave the columns as they are.
constexpr char kSizedByUser[] = "vemkoColumnsSizedByUser";

int widestColumn(const QTableView* view)
{
    return view->fontMetrics().averageCharWidth() * kWidestColumnInCharacters;
}

void fitColumns(QTableView* view)
{
    view->setProperty(kFitting, true);
    view->resizeColumnsToContents();
    QHeaderView* header = view->horizontalHeader();
    const int widest = widestColumn(view);
    for (int column = 0; column + 1 < header->count(); ++column) {
        if (header->sectionSize(column) > widest)
            header->resizeSection(column, widest);
    }
    view->setProperty(kFitting, false);
}

// Rows added to a filled table (a run's outcomes, one at a time) widen a column their text would
// not fit, measuring only those rows.
void widenForRows(QTableView* view, int first, int last)
{
    if (view->property(kSizedByUser).toBool())
        return;
    constexpr int kRowsMeasured = 50;
    QHeaderView* header = view->horizontalHeader();
    const QAbstractItemModel* model = view->model();
    const int widest = widestColumn(view);
    view->setProperty(kFitting, true);
    for (int column = 0; column + 1 < header->count(); ++column) {
        int needs = header->sectionSize(column);
        for (int row = first; row <= last && row < first + kRowsMeasured; ++row)
            needs =
                std::max(needs, view->sizeHintForIndex(model->index(row, column)).width() + (view->showGrid() ? 1 : 0));
        if (needs > header->sectionSize(column))
            header->resizeSection(column, std::min(needs, widest));
    }
    view->setProperty(kFitting, false);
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
                         else
                             widenForRows(view, first, last);
                     });
    QObject::connect(header, &QHeaderView::sectionResized, view, [view, header](int column) {
        // The last column follows the window's width, not the user's hand.
        if (!view->property(kFitting).toBool() && view->isVisible() && column + 1 < header->count())
            view->setProperty(kSizedByUser, true);
    });
    fitColumns(view);
    return proxy;
}

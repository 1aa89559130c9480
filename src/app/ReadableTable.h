#pragma once

#include <Qt>

class QAbstractItemModel;
class QSortFilterProxyModel;
class QTableView;

/// Shows a model in a table view the way Vemko's list windows do: sorted by a click on a header (in
/// the model's order until then), columns fitted to their contents whenever the rows are filled
/// anew and then left for the user to resize, the last column taking the width that is left.
/// `sortRole` names the role whose values are compared (numbers and dates sort as such). Returns the
/// sorting proxy the view shows, owned by the view.
QSortFilterProxyModel* showSortable(QTableView* view, QAbstractItemModel* model, int sortRole = Qt::DisplayRole);

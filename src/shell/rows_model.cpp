/*
 * Holds header texts and rows of texts and answers Qt's table queries from them. setRows replaces
 * every row between beginResetModel and endResetModel, so attached views reload from scratch.
 */
#include "shell/rows_model.h"

namespace kt {

RowsModel::RowsModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void RowsModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent would be a cell, and cells have no children, so the table stays flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QStringList& row = rows_[static_cast<std::size_t>(index.row())];
    // A row shorter than the header list shows empty cells in its missing columns.
    return index.column() < row.size() ? row[index.column()] : QString();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < headers_.size() ? headers_[section] : QString();
    return section + 1;
}

} // namespace kt

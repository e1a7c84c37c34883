/*
 * Adapts a Grid to Qt's table model. Model row i is grid row i + 1, since grid row 0 is the
 * header, and model columns are grid columns. A user's change goes through setCellText, which
 * wraps it in a named GridEdit, applies it with toggleEdit and hands it to the recorder.
 * restoreCellText writes a cell without any step. The grid is not owned and may be null, and then
 * the model has no rows or columns.
 */
#include "tables/grid_model.h"

#include "shell/qt_text.h"
#include "shell/text_table.h"

#include <QBrush>
#include <QPalette>

namespace kt {

GridModel::GridModel(const TextTable& texts, bool header_hints, QObject* parent)
    : QAbstractTableModel(parent), texts_(texts), header_hints_(header_hints) {}

void GridModel::setGrid(Grid* grid) {
    // The reset makes the views drop every index into the previous grid.
    beginResetModel();
    grid_ = grid;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // The header row is not a model row, so a grid of 5 rows shows 4.
    return parent.isValid() || !grid_ ? 0 : grid_->row_count() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !grid_ ? 0 : grid_->column_count();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!grid_ || !index.isValid())
        return {};
    const CellPos cell = cellOf(index);
    const Column& column = grid_->column(cell.column);
    const std::string& text = grid_->cell(cell.row, cell.column);
    switch (role) {
    case Qt::DisplayRole:
        return column.editor == Editor::CheckBox ? QVariant() : QVariant(qs(text));
    case Qt::EditRole:
        return qs(text);
    case Qt::CheckStateRole:
        if (column.editor == Editor::CheckBox)
            return text == "Y" ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (column.editor == Editor::RowNumber || column.editor == Editor::CheckBox)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The row numbers look like the fixed column they are.
        if (column.editor == Editor::RowNumber)
            return QPalette().brush(QPalette::Button);
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!grid_ || !index.isValid())
        return false;
    const CellPos cell = cellOf(index);
    const Column& column = grid_->column(cell.column);
    if (column.editor == Editor::RowNumber)
        return false;
    const bool check = role == Qt::CheckStateRole && column.editor == Editor::CheckBox;
    if (!check && role != Qt::EditRole)
        return false;
    // Unticking a box writes "N". The call reports success even for an unchanged text, which
    // setCellText then skips.
    const QString text = check ? QString::fromLatin1(value.value<Qt::CheckState>() == Qt::Checked ? "Y" : "N")
                               : value.toString();
    setCellText(cell.row, cell.column, text.toStdString());
    return true;
}

void GridModel::setCellText(int row, int column, const std::string& text) {
    if (grid_->cell(row, column) == text)
        return;
    // The step's name, as Undo and Redo show it: the column's header and the row.
    GridEdit edit(tr("\"%1\" in row %2")
                      .arg(QString::fromStdString(texts_.text(grid_->column(column).header_text)))
                      .arg(row)
                      .toStdString());
    edit.set_cell(row, column, text);
    // The recorder receives the edit already applied, so toggling it again undoes it.
    toggleEdit(edit);
    if (record_)
        record_(std::move(edit));
}

void GridModel::restoreCellText(int row, int column, const std::string& text) {
    if (grid_->cell(row, column) == text)
        return;
    // Written straight to the grid, and only this cell is reported changed.
    grid_->set_cell(row, column, text);
    const QModelIndex i = cellIndex(row, column);
    emit dataChanged(i, i);
}

void GridModel::toggleEdit(GridEdit& edit) {
    edit.toggle(*grid_);
    editChanged(edit);
}

void GridModel::editChanged(const GridEdit& edit) {
    // Whole rows are refreshed, every column from the first row to the last.
    rowsChanged(edit.first_row(), edit.last_row());
}

void GridModel::withdrawLastEdit() {
    emit lastEditWithdrawn();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!grid_ || !index.isValid())
        return Qt::NoItemFlags;
    switch (grid_->column(index.column()).editor) {
    case Editor::RowNumber:
        // Row numbers can't be selected or edited.
        return Qt::ItemIsEnabled;
    case Editor::CheckBox:
        // Check boxes are checkable but not editable, so no text editor opens on them.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    case Editor::Text:
    case Editor::FixedList:
    case Editor::EditableList:
        break;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The row header shows each row's number as column 0 holds it.
    if (grid_ && orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
        section < rowCount())
        return qs(grid_->cell(section + 1, 0));
    // Vertical sections past the rows, and all other roles of the row header, fall to the base
    // class.
    if (!grid_ || orientation != Qt::Horizontal || section < 0 || section >= grid_->column_count())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = grid_->column(section);
    if (role == Qt::DisplayRole)
        return qs(texts_.text(column.header_text));
    // The hint is shown only when hints are on and the column has one (a non-negative hint_text).
    if (role == Qt::ToolTipRole && header_hints_ && column.hint_text >= 0)
        return qs(texts_.text(column.hint_text));
    return {};
}

void GridModel::rowsChanged(int first, int last) {
    // An edit that touches no rows has first > last and emits nothing.
    if (!grid_ || first > last)
        return;
    emit dataChanged(cellIndex(first, 0), cellIndex(last, grid_->column_count() - 1));
}

void GridModel::textsChanged() {
    if (grid_)
        emit headerDataChanged(Qt::Horizontal, 0, grid_->column_count() - 1);
}

} // namespace kt

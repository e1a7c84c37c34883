#pragma once

#include "tables/grid.h"
#include "tables/grid_edit.h"

#include <QAbstractTableModel>
#include <functional>

namespace kt {

class TextTable;

/// Shows a core grid in a QTableView: model row i is grid row i + 1 (the header row is the
/// view's header), model column c is logical column c. Check-box cells are checkable items
/// that hold "Y" or "N"; column 0 holds the row number and cannot be edited.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /// `header_hints`: the header cells show the columns' hints.
    GridModel(const TextTable& texts, bool header_hints, QObject* parent = nullptr);

    /// Shows another grid (or none); the model does not own it.
    void setGrid(Grid* grid);
    Grid* grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The model index of a grid cell.
    QModelIndex cellIndex(int row, int column) const { return index(row - 1, column); }
    /// The grid cell of a model index.
    static CellPos cellOf(const QModelIndex& index) { return {index.row() + 1, index.column()}; }

    /// Sets one cell's text as the user's edit (dataChanged is emitted); the change goes to the
    /// edit recorder as one step.
    void setCellText(int row, int column, const std::string& text);
    /// Puts a text back into a cell without recording it (a change already recorded or withdrawn).
    void restoreCellText(int row, int column, const std::string& text);
    /// Takes every change of a cell by the user, as an applied edit.
    void setEditRecorder(std::function<void(GridEdit)> record) { record_ = std::move(record); }
    /// Applies an edit to the grid, or takes an applied one back, and tells the views.
    void toggleEdit(GridEdit& edit);
    /// Tells the views that the rows an edit touches changed.
    void editChanged(const GridEdit& edit);
    /// The last change recorded from a cell was taken back by the view (the first click of a
    /// double click that the window took): the recorder drops it.
    void withdrawLastEdit();

signals:
    void lastEditWithdrawn();

public:
    /// Tells the views that the grid rows first to last changed underneath.
    void rowsChanged(int first, int last);
    /// Tells the views that the header texts changed (after a language change).
    void textsChanged();

private:
    const TextTable& texts_;
    bool header_hints_;
    Grid* grid_ = nullptr;
    std::function<void(GridEdit)> record_;
};

} // namespace kt

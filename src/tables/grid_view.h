#pragma once

#include "tables/grid.h"

#include <QAbstractButton>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <functional>

namespace kt {

class GridModel;

/// The items of a list column, asked for each time a cell's list opens.
using ListItems = std::function<QStringList(const Column&)>;

/// The grid of a table editor: one delegate per editor kind, the columns' widths and hidden
/// columns from the table description, and the conventions every table editor shares: the
/// Enter jump, double-click sizing of the header, Ctrl+Tab and Ctrl+Shift+Tab leaving the grid
/// for the next and previous control. The window's editing commands get the keys first.
class TableGrid : public QTableView {
    Q_OBJECT

public:
    TableGrid(GridModel* model, ListItems list_items, QWidget* parent = nullptr);

    GridModel* gridModel() const { return model_; }

    /// Applies the widths and hidden columns of the grid the model shows now.
    void applyColumns();

    /// The Enter jump runs while `enabled` answers true (the Enter key reaches the grid's own
    /// handling otherwise); grids without it never jump.
    void setEnterJump(std::function<bool()> enabled) { jump_enabled_ = std::move(enabled); }
    /// A header double click sizes its column to its contents while `enabled` answers true.
    void setAutoSize(std::function<bool()> enabled) { autosize_enabled_ = std::move(enabled); }
    /// A click on column 0 selects the whole row.
    void setRowSelectionByNumber(bool on) { select_rows_ = on; }
    /// Called for every double click, with row 0 for the header; answering true consumes a
    /// double click on a data cell, which otherwise starts editing it.
    void setDoubleClickHandler(std::function<bool(int row, int column)> handler) {
        double_click_ = std::move(handler);
    }

    /// Keys of the window's commands (copy, paste, undo, ...): the handler sees every key press
    /// while no cell is being edited and answers true for the keys it took.
    void setKeyHandler(std::function<bool(QKeyEvent*)> handler) { key_handler_ = std::move(handler); }

    /// Commits the text of a cell editor that is open and closes it, so that a command sees
    /// the grid as the user left it.
    void finishEditing();

    /// Whether a logical column is in sight: the row numbers as the row header, any other
    /// column as a column of the view.
    bool columnShown(int column) const;

    /// The current cell; row 0 when there is none.
    CellPos currentCell() const;
    /// Makes a cell current, the only one selected, and scrolls it into view.
    void setCurrentCell(CellPos cell);

    /// Grid_DblClick_AutoSize: sizes the column when the row is the header row and sizing is on.
    void Grid_DblClick_AutoSize(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool jumps() const { return jump_enabled_ && jump_enabled_(); }
    bool rowNumberColumn(int column) const;
    QString rowNumberTitle() const;
    void rowNumberPressed(int section);
    /// The first shown column after the row numbers.
    int firstDataColumn() const;
    void Grid_Enter_Jump();
    void headerDoubleClicked(int column);

    GridModel* model_;
    ListItems list_items_;
    QAbstractItemDelegate* fixed_list_ = nullptr;
    QAbstractItemDelegate* editable_list_ = nullptr;
    QAbstractItemDelegate* check_box_ = nullptr;
    std::function<bool()> jump_enabled_;
    std::function<bool()> autosize_enabled_;
    std::function<bool(int, int)> double_click_;
    std::function<bool(QKeyEvent*)> key_handler_;
    bool select_rows_ = false;
    // A click on a selected cell opens its editor once the double-click time has passed;
    // a key typed before then opens it at once and is the edit's first character.
    QTimer delayed_edit_;
    QPersistentModelIndex pressed_selected_;
    // The cell of the last mouse press and its text before the click, so that a double click
    // taken by the handler can undo what its first click did to a check box.
    QPersistentModelIndex first_click_;
    QString first_click_text_;
    bool swallow_release_ = false; ///< the next release ends a double click already handled
    QAbstractButton* corner_ = nullptr;
};

} // namespace kt

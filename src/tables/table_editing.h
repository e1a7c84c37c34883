#pragma once

#include "tables/grid_commands.h"
#include "tables/grid_edit.h"

#include <QKeySequence>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QKeyEvent;

namespace kt {

class FillSeriesDialog;
class FindBar;
class TableWindow;

/// The spreadsheet editing of a table window: undo and redo of every change since the window
/// was shown, block copy and paste through the system clipboard, Delete, Fill Down and Fill
/// Series, find and replace, the row operations on every selected row, and the keys and
/// context-menu entries of all of them (first in the grids' menus, before the entries other
/// capabilities add). The commands themselves are the functions of grid_commands.h and
/// grid_find.h; this class gathers the selection, asks and shows their answers, and keeps the
/// steps.
class TableEditing : public QObject {
    Q_OBJECT

public:
    /// Made by the window once its grids exist.
    explicit TableEditing(TableWindow& window);

    /// Forgets the steps and the find of an earlier showing; the row entries take the captions
    /// of the row buttons.
    void reset();

    /// Applies an edit to a page's grid as one step of the user.
    void apply(int page, GridEdit edit);
    /// Applies edits of the window's grids (page, edit) as one step of the user, which Undo and
    /// Redo take back and make again together; gives the step's serial number (0 when every
    /// edit is empty), which applied() asks about later.
    std::uint64_t applyTogether(std::vector<std::pair<int, GridEdit>> edits);
    /// True when the step with this serial number stands in the grids (not undone).
    bool applied(std::uint64_t serial) const { return history_.applied(serial); }
    /// Takes a change already applied to a page's grid as one step.
    void record(int page, GridEdit edit);

    const EditHistory& history() const { return history_; }
    /// The entry of the grids' context menus (or of the window) with this object name.
    QAction* action(const char* name) const;
    FindBar* findBar() const { return find_bar_; }

    /// The dialog that asks for the steps of Fill Series; tests give one that answers itself.
    void setFillSeriesDialog(FillSeriesDialog* dialog) { series_dialog_ = dialog; }

    /// The key of a grid, when it is one of the commands' keys: the command runs.
    bool handleKey(QKeyEvent* event);

    /// Puts the entries' captions in the language of the windows' own texts.
    void retranslate();

    void undo();
    void redo();
    void copyBlock();
    void pasteBlock();
    void clearCells();
    void fillDown();
    void fillSeries();
    void openFind(bool replacing);
    void findNext(bool backwards);
    void replaceOne();
    void replaceAll();
    void deleteRows();
    void insertRows();
    void copyRows();
    void pasteRows();
    /// Shows the next (or previous) page that is shown at all and puts the focus in its grid.
    void switchPage(int step);

private:
    // The entries' commands without arguments.
    void openFindOnly() { openFind(false); }
    void openReplace() { openFind(true); }
    void findForward() { findNext(false); }
    void findBackward() { findNext(true); }
    void nextPage() { switchPage(1); }
    void previousPage() { switchPage(-1); }

    QAction* addAction(const char* name, const QString& caption, std::vector<QKeySequence> keys,
                       Qt::ShortcutContext context, void (TableEditing::*run)(), bool in_menu = true);
    void addSeparator();
    void updateUndoActions();
    /// Undo or Redo (`move`), the step's page shown with what it changed.
    void moveThroughHistory(const EditHistory::Step* (EditHistory::*move)(std::span<Grid* const>));
    /// The step's page shown with what it changed selected.
    void showStep(int page, const GridEdit& edit);
    /// Selects the cells of a block on a page and makes its first cell current.
    void selectBlock(int page, const CellBlock& block);
    /// The commands whose plans can be refused, for the box that says why.
    enum class Command { Paste, Fill, Replace };
    /// Shows why a command changed nothing; false when it may go on.
    bool refused(Command command, const EditPlan& plan);
    /// The selection as one block for a command, any open cell editor committed first; nothing
    /// (once the box has said why) when the cells selected are no block.
    std::optional<CellBlock> blockFor(const QString& command);
    /// Applies a command's plan as one step with the cells it covers selected, or shows why it
    /// changed nothing ("Nothing was pasted.").
    void applyPlan(int page, Command command, EditPlan plan);

    int page() const;
    /// The selection of the active grid as one block of shown columns; `whole` says whether
    /// every cell of the block is selected. The current cell when nothing is selected.
    CellBlock selectedBlock(bool* whole = nullptr) const;
    /// The rows of the active grid with a selected cell, or the current row.
    std::vector<int> selectedRows() const;
    CellRules rules(int page) const;
    void updateFindCount();

    TableWindow& w_;
    EditHistory history_;
    FindBar* find_bar_ = nullptr;
    FillSeriesDialog* series_dialog_ = nullptr;
    std::vector<QAction*> actions_;
};

} // namespace kt

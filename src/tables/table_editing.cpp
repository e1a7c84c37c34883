/*
 * Wires the table window's editing commands. The constructor makes the QActions with their keys
 * and puts them in both grids' context menus or on the window. It connects the find bar and hooks
 * each page's model and view so that typed edits are recorded and keys pass through handleKey. A
 * command gathers the active page's selection, gets a GridEdit or EditPlan from the grid
 * functions, and shows refusals through refused(). Otherwise apply() toggles the edit into the
 * model and pushes it on history_. Both pages share one history, so Undo and Redo can switch the
 * page shown.
 */
#include "tables/table_editing.h"

#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "tables/fill_series_dialog.h"
#include "tables/find_bar.h"
#include "tables/grid_find.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_window.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <climits>

namespace kt {

namespace {

// The steps the grid commands name (GridEdit::what), as the Undo and Redo entries show them.
// The row operations take the captions of their buttons, a cell edit names its column and row.
constexpr const char* Step_Names[] = {
    QT_TRANSLATE_NOOP("kt::TableEditing", "Paste"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Clear"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Fill Down"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Fill Series"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Replace"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Replace All"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Import"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Add device"),
    QT_TRANSLATE_NOOP("kt::TableEditing", "Arrange positions"),
};

// Compares the stored name with the untranslated entries of Step_Names; a match is shown
// translated, any other name (a row button caption, a cell edit's column and row) is shown as
// stored.
QString step_name(const std::string& what) {
    for (const char* name : Step_Names)
        if (what == name)
            return QCoreApplication::translate("kt::TableEditing", name);
    return qs(what);
}

} // namespace

// The window is the QObject parent, so this object is deleted with it. The find bar's Find Next
// and Find Previous both go to findNext, with false for forwards and true for backwards.
TableEditing::TableEditing(TableWindow& window) : QObject(&window), w_(window) {
    find_bar_ = new FindBar(&w_);
    connect(find_bar_, &FindBar::findNext, this, [this] { findNext(false); });
    connect(find_bar_, &FindBar::findPrevious, this, [this] { findNext(true); });
    connect(find_bar_, &FindBar::replaceOne, this, &TableEditing::replaceOne);
    connect(find_bar_, &FindBar::replaceAll, this, &TableEditing::replaceAll);
    connect(find_bar_, &FindBar::searchChanged, this, &TableEditing::updateFindCount);
    // Closing the find bar gives the focus back to the grid of the page now shown.
    connect(find_bar_, &FindBar::closed, this, [this] { w_.view(page())->setFocus(); });
    // The count is of the table on the page shown.
    connect(w_.PageControl1, &QTabWidget::currentChanged, this, &TableEditing::updateFindCount);

    using K = QKeySequence;
    // WidgetShortcut entries fire only while a grid has the focus; WindowShortcut entries (undo,
    // find, page switching) fire anywhere in the window.
    const auto in_grid = Qt::WidgetShortcut;
    const auto in_window = Qt::WindowShortcut;
    // Undo and Redo start without captions: updateUndoActions gives them the step name. The row
    // entries get theirs in reset(), the rest in retranslate().
    addAction("Act_Undo", QString(), {K(K::Undo)}, in_window, &TableEditing::undo);
    addAction("Act_Redo", QString(), {K(Qt::CTRL | Qt::Key_Y), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
              in_window, &TableEditing::redo);
    addSeparator();
    addAction("Act_Copy", QString(), {K(K::Copy)}, in_grid, &TableEditing::copyBlock);
    addAction("Act_Paste", QString(), {K(K::Paste)}, in_grid, &TableEditing::pasteBlock);
    addAction("Act_Clear", QString(), {K(Qt::Key_Delete)}, in_grid, &TableEditing::clearCells);
    addSeparator();
    addAction("Act_FillDown", QString(), {K(Qt::CTRL | Qt::Key_D)}, in_grid, &TableEditing::fillDown);
    addAction("Act_FillSeries", QString(), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_D)}, in_grid,
              &TableEditing::fillSeries);
    addSeparator();
    addAction("Act_Find", QString(), {K(Qt::CTRL | Qt::Key_F)}, in_window, &TableEditing::openFindOnly);
    addAction("Act_FindNext", QString(), {K(Qt::Key_F3)}, in_window, &TableEditing::findForward);
    addAction("Act_FindPrevious", QString(), {K(Qt::SHIFT | Qt::Key_F3)}, in_window,
              &TableEditing::findBackward);
    addAction("Act_Replace", QString(), {K(Qt::CTRL | Qt::Key_H)}, in_window, &TableEditing::openReplace);
    addSeparator();
    addAction("Act_DelRow", QString(), {K(Qt::CTRL | Qt::Key_Minus)}, in_grid, &TableEditing::deleteRows);
    addAction("Act_InsRow", QString(), {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)}, in_grid,
              &TableEditing::insertRows);
    addAction("Act_CopyRow", QString(), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, in_grid,
              &TableEditing::copyRows);
    addAction("Act_PasteRow", QString(), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}, in_grid,
              &TableEditing::pasteRows);
    addSeparator();
    // With in_menu false the page entries go on the window itself, not into the grids' context
    // menus.
    addAction("Act_NextPage", QString(), {K(Qt::CTRL | Qt::Key_PageDown)}, in_window, &TableEditing::nextPage,
              false);
    addAction("Act_PreviousPage", QString(), {K(Qt::CTRL | Qt::Key_PageUp)}, in_window,
              &TableEditing::previousPage, false);

    // For each of the two pages, the recorder captures the page number, so an edit made in the
    // grid becomes a history step of that page.
    for (int p = 0; p < 2; ++p) {
        w_.model(p)->setEditRecorder([this, p](GridEdit edit) { record(p, std::move(edit)); });
        connect(w_.model(p), &GridModel::lastEditWithdrawn, this, [this] {
            // The newest step is dropped, not undone, since the model has already withdrawn the
            // edit; the Undo and Redo entries are refreshed to match.
            history_.drop_newest();
            updateUndoActions();
        });
        // Every key of the view passes through handleKey first; a true answer means the key was
        // taken.
        w_.view(p)->setKeyHandler([this](QKeyEvent* event) { return handleKey(event); });
    }
    // Must come after every addAction: retranslate looks entries up by name, and action() returns
    // nullptr for any not yet added.
    retranslate();
}

void TableEditing::retranslate() {
    // Undo, Redo and the four row entries are left out: their captions come from updateUndoActions
    // and reset().
    const std::pair<const char*, QString> captions[] = {
        {"Act_Copy", tr("Copy")},
        {"Act_Paste", tr("Paste")},
        {"Act_Clear", tr("Clear")},
        {"Act_FillDown", tr("Fill Down")},
        {"Act_FillSeries", tr("Fill Series...")},
        {"Act_Find", tr("Find...")},
        {"Act_FindNext", tr("Find Next")},
        {"Act_FindPrevious", tr("Find Previous")},
        {"Act_Replace", tr("Replace...")},
        {"Act_NextPage", tr("Next page")},
        {"Act_PreviousPage", tr("Previous page")},
    };
    for (const auto& [name, caption] : captions)
        action(name)->setText(caption);
    updateUndoActions();
}

// Entries for the menu are added to both grid views, which makes them context-menu entries and,
// with WidgetShortcut, active only in the grid that has the focus. Every entry goes into actions_,
// which action() and handleKey search.
QAction* TableEditing::addAction(const char* name, const QString& caption, std::vector<QKeySequence> keys,
                                 Qt::ShortcutContext context, void (TableEditing::*run)(), bool in_menu) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(QList<QKeySequence>(keys.begin(), keys.end()));
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, run);
    if (in_menu) {
        w_.view(0)->addAction(action);
        w_.view(1)->addAction(action);
    } else {
        w_.addAction(action);
    }
    actions_.push_back(action);
    return action;
}

// A separator goes only on the two grids and never into actions_, so it shows only in the context
// menus, and handleKey and action() never see it.
void TableEditing::addSeparator() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    w_.view(0)->addAction(separator);
    w_.view(1)->addAction(separator);
}

// Linear search by object name. Callers in this file use the result without a null check, so the
// names they pass must be those given in the constructor.
QAction* TableEditing::action(const char* name) const {
    for (QAction* a : actions_)
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// The history is cleared before updateUndoActions runs, so both Undo and Redo end disabled with
// their plain captions.
void TableEditing::reset() {
    history_.clear();
    find_bar_->close();
    action("Act_DelRow")->setText(w_.Btn_DelRow->text());
    action("Act_InsRow")->setText(w_.Btn_InsRow->text());
    action("Act_CopyRow")->setText(w_.Btn_CopyRow->text());
    action("Act_PasteRow")->setText(w_.Btn_PasteRow->text());
    updateUndoActions();
}

bool TableEditing::handleKey(QKeyEvent* event) {
    // The key is matched twice: as pressed, and with the keypad flag removed. For example, Ctrl
    // with the keypad minus becomes plain Ctrl+Minus and so runs Act_DelRow.
    const QKeySequence pressed(event->keyCombination());
    const QKeySequence plain(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event->key())));
    // The key of an entry that cannot run now (Undo with nothing to undo) is taken all the same,
    // so that it never reaches the grid as a character to edit with.
    for (QAction* a : actions_)
        for (const QKeySequence& key : a->shortcuts())
            if (key == pressed || key == plain) {
                if (a->isEnabled())
                    a->trigger();
                return true;
            }
    // No entry has this key, so the grid handles it as usual.
    return false;
}

// The active tab index, used as the page number (0 or 1) for the window's model, view and grid.
int TableEditing::page() const {
    return w_.activePage();
}

// The rules of a page's grid, with a callback that gives a column's list items converted to
// std::string. The callback captures this.
CellRules TableEditing::rules(int p) const {
    return CellRules(w_.grid(p), [this](const Column& column) {
        std::vector<std::string> items;
        for (const QString& item : w_.listItems(column))
            items.push_back(item.toStdString());
        return items;
    });
}

// Pushes an edit the model has already made, without applying it again. The cells changed, so the
// undo captions and the find count are refreshed.
void TableEditing::record(int p, GridEdit edit) {
    history_.push(p, std::move(edit));
    updateUndoActions();
    updateFindCount();
}

// An empty edit is skipped so that no empty undo step appears. toggleEdit puts the edit into the
// model. rowsMoved lets the window follow when rows moved or origins changed.
void TableEditing::apply(int p, GridEdit edit) {
    if (edit.empty())
        return;
    w_.model(p)->toggleEdit(edit);
    if (edit.moves_rows() || edit.changes_origins())
        w_.rowsMoved(p);
    record(p, std::move(edit));
}

// Every non-empty edit after the first is pushed with the joining flag set, so Undo and Redo treat
// them with the first as one step. For example, with edits (1, empty), (0, e1) and (1, e2): the
// first is skipped, e1 is pushed unjoined and its serial is returned, and e2 is pushed joined.
// first also serves as "a step has been started".
std::uint64_t TableEditing::applyTogether(std::vector<std::pair<int, GridEdit>> edits) {
    std::uint64_t first = 0;
    for (auto& [p, edit] : edits) {
        if (edit.empty())
            continue;
        w_.model(p)->toggleEdit(edit);
        if (edit.moves_rows() || edit.changes_origins())
            w_.rowsMoved(p);
        const std::uint64_t serial = history_.push(p, std::move(edit), first != 0);
        if (first == 0)
            first = serial;
    }
    // Refreshed once after all edits, not per edit as record() does.
    updateUndoActions();
    updateFindCount();
    return first;
}

// Captions name the step, as in "Undo Paste"; with no step either way, the entry is disabled and
// shows its plain caption.
void TableEditing::updateUndoActions() {
    QAction* undo = action("Act_Undo");
    QAction* redo = action("Act_Redo");
    const EditHistory::Step* last = history_.next_undo();
    const EditHistory::Step* next = history_.next_redo();
    undo->setEnabled(last != nullptr);
    undo->setText(last ? tr("Undo %1").arg(step_name(last->edit.what())) : tr("Undo"));
    redo->setEnabled(next != nullptr);
    redo->setText(next ? tr("Redo %1").arg(step_name(next->edit.what())) : tr("Redo"));
}

void TableEditing::undo() {
    moveThroughHistory(&EditHistory::undo);
}

void TableEditing::redo() {
    moveThroughHistory(&EditHistory::redo);
}

// The open cell editor is committed first, so a value still being typed becomes a step before the
// history moves. Both grids are passed because a step may belong to either page. A null step means
// there was nothing to undo or redo.
void TableEditing::moveThroughHistory(const EditHistory::Step* (EditHistory::*move)(std::span<Grid* const>)) {
    w_.view(page())->finishEditing();
    const std::array<Grid*, 2> grids = {&w_.grid(0), &w_.grid(1)};
    if (const EditHistory::Step* step = (history_.*move)(grids))
        showStep(step->page, step->edit);
    updateUndoActions();
    updateFindCount();
}

// The history has already changed the grid, so the model is only told which cells changed; the tab
// then switches to the step's page.
void TableEditing::showStep(int p, const GridEdit& edit) {
    w_.model(p)->editChanged(edit);
    if (edit.moves_rows() || edit.changes_origins())
        w_.rowsMoved(p);
    w_.PageControl1->setCurrentIndex(p);
    // What the step changed is selected: the block of its cells, or the first row it moved.
    const Grid& g = w_.grid(p);
    const std::vector<GridEdit::Cell> cells = edit.cells();
    CellBlock block{edit.first_row(), edit.last_row(), {}};
    // The column span runs from the smallest to the largest column the step changed, narrowed to
    // shown columns. For example, cells in columns 2 and 5 with column 4 hidden give columns 2, 3
    // and 5 over the step's rows.
    if (!edit.moves_rows() && !cells.empty()) {
        int first = INT_MAX;
        int last = 0;
        for (const GridEdit::Cell& cell : cells) {
            first = std::min(first, cell.column);
            last = std::max(last, cell.column);
        }
        for (const int c : g.shown_columns())
            if (c >= first && c <= last)
                block.columns.push_back(c);
    }
    // When rows moved, or no shown column lies in the span, the step's first row is selected
    // across all shown columns.
    if (block.columns.empty())
        block = {edit.first_row(), edit.first_row(), g.shown_columns()};
    selectBlock(p, block);
}

void TableEditing::selectBlock(int p, const CellBlock& block) {
    // An empty block leaves the selection as it is.
    if (block.empty())
        return;
    TableGrid* view = w_.view(p);
    GridModel* model = w_.model(p);
    const QModelIndex first = model->cellIndex(block.top, block.columns.front());
    const QModelIndex last = model->cellIndex(block.bottom, block.columns.back());
    // NoUpdate moves the current cell to the block's first cell without touching the selection;
    // ClearAndSelect then replaces the selection with the rectangle.
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    view->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
    view->scrollTo(first);
}

// Three kinds of refusal are checked in order: a plain refusal text, cells that do not take their
// value, and rules that would fail the check. Only the first kind present is shown, and each ends
// the command.
bool TableEditing::refused(Command command, const EditPlan& plan) {
    const Platform& platform = w_.platform_;
    if (!plan.refusal.empty()) {
        platform.boxes.error(&w_, qs(plan.refusal));
        return true;
    }
    const Grid& g = w_.grid(page());
    QStringList lines;
    if (!plan.refused.empty()) {
        for (const RefusedCell& cell : plan.refused)
            lines << qs(refused_line(w_.texts_, g, cell));
        // Paste and Fill have their own wording; Replace takes the last.
        const QString why =
            command == Command::Paste  ? tr("Nothing was pasted. These cells do not take the value "
                                             "given for them:")
            : command == Command::Fill ? tr("Nothing was filled. These cells do not take the value "
                                            "given for them:")
                                       : tr("Nothing was replaced. These cells do not take the value "
                                            "given for them:");
        platform.boxes.errorList(&w_, why, lines);
        return true;
    }
    if (!plan.failures.empty()) {
        for (const TableFailure& f : plan.failures)
            lines << tr("Row %1, %2: %3")
                         .arg(f.cell.row)
                         .arg(qs(column_title(w_.texts_, g, f.cell.column)), qs(check_text(w_.texts_, f)));
        const QString why =
            command == Command::Paste
                ? tr("Nothing was pasted. The change would make these rules fail the check of OK:")
            : command == Command::Fill
                ? tr("Nothing was filled. The change would make these rules fail the check of OK:")
                : tr("Nothing was replaced. The change would make these rules fail the check of "
                     "OK:");
        platform.boxes.errorList(&w_, why, lines);
        return true;
    }
    return false;
}

// Finds the bounding rectangle of the selected cells, skipping hidden columns and columns below 1.
// For example, cells (2,1), (2,2) and (3,1) in shown columns give rows 2 to 3 and columns 1 to 2.
// The count of 3 differs from 2×2, so whole is false.
CellBlock TableEditing::selectedBlock(bool* whole) const {
    const int p = page();
    const TableGrid* view = w_.view(p);
    const Grid& g = w_.grid(p);
    int top = INT_MAX;
    int bottom = 0;
    int left = INT_MAX;
    int right = 0;
    long count = 0;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        const CellPos cell = GridModel::cellOf(index);
        if (cell.column < 1 || g.hidden(cell.column))
            continue;
        top = std::min(top, cell.row);
        bottom = std::max(bottom, cell.row);
        left = std::min(left, cell.column);
        right = std::max(right, cell.column);
        ++count;
    }
    CellBlock block;
    // With nothing selected, the current cell alone is the block and counts as whole; a current
    // cell with a row or column below 1 gives the default block.
    if (count == 0) {
        const CellPos current = view->currentCell();
        if (whole)
            *whole = true;
        if (current.row < 1 || current.column < 1)
            return block;
        return {current.row, current.row, {current.column}};
    }
    block.top = top;
    block.bottom = bottom;
    for (const int c : g.shown_columns())
        if (c >= left && c <= right)
            block.columns.push_back(c);
    // The product is taken in long, like count.
    if (whole)
        *whole = count == static_cast<long>(block.height()) * block.width();
    return block;
}

// Every selected index counts, hidden columns included. The rows are sorted and duplicates
// removed, so rows 5, 3 and 5 give {3, 5}. The fallback row is at least 1, so the row commands
// always get one row.
std::vector<int> TableEditing::selectedRows() const {
    const int p = page();
    std::vector<int> rows;
    for (const QModelIndex& index : w_.view(p)->selectionModel()->selectedIndexes())
        rows.push_back(GridModel::cellOf(index).row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        rows.push_back(std::max(1, w_.view(p)->currentCell().row));
    return rows;
}

// An empty block ends the command with no box. A selection that is not a full rectangle gets a box
// naming the command.
std::optional<CellBlock> TableEditing::blockFor(const QString& command) {
    w_.view(page())->finishEditing();
    bool whole = false;
    const CellBlock block = selectedBlock(&whole);
    if (block.empty())
        return std::nullopt;
    if (!whole) {
        w_.platform_.boxes.error(
            &w_, tr("%1 takes one rectangular block of cells; the cells selected are not one.").arg(command));
        return std::nullopt;
    }
    return block;
}

// After the edit is applied, the plan's target block is selected.
void TableEditing::applyPlan(int p, Command command, EditPlan plan) {
    if (refused(command, plan))
        return;
    apply(p, std::move(plan.edit));
    selectBlock(p, plan.target);
}

// The block's cell texts go to the system clipboard as tab-separated text.
void TableEditing::copyBlock() {
    if (const std::optional<CellBlock> block = blockFor(tr("Copy")))
        QGuiApplication::clipboard()->setText(qs(tab_text(block_texts(w_.grid(page()), *block))));
}

// The clipboard text is read as tab-separated rows.
void TableEditing::pasteBlock() {
    const int p = page();
    w_.view(p)->finishEditing();
    const TextBlock block = parse_tab_text(QGuiApplication::clipboard()->text().toStdString());
    bool whole = false;
    const CellBlock selected = selectedBlock(&whole);
    const CellPos current = w_.view(p)->currentCell();
    // Into the selection it starts, when the current cell is in it; else from the current cell.
    const bool in_selection =
        whole && current.row >= selected.top && current.row <= selected.bottom &&
        std::find(selected.columns.begin(), selected.columns.end(), current.column) != selected.columns.end();
    // For example, with rows 3–6 and columns 2–4 selected and the current cell at (4,3), pasting
    // starts at (3,2) and the selection goes along to paste_block. With the current cell at (8,1),
    // pasting starts there and an empty block goes along.
    const CellPos at = in_selection ? CellPos{selected.top, selected.columns.front()} : current;
    applyPlan(p, Command::Paste,
              paste_block(w_.grid(p), w_.texts_, at, block, rules(p), in_selection ? selected : CellBlock{}));
}

// Unlike the block commands, Clear takes the selected cells in any shape, and its plan is applied
// without going through refused().
void TableEditing::clearCells() {
    const int p = page();
    std::vector<CellPos> cells;
    for (const QModelIndex& index : w_.view(p)->selectionModel()->selectedIndexes())
        cells.push_back(GridModel::cellOf(index));
    if (cells.empty())
        cells.push_back(w_.view(p)->currentCell());
    EditPlan plan = clear_cells(w_.grid(p), cells);
    apply(p, std::move(plan.edit));
}

void TableEditing::fillDown() {
    const int p = page();
    if (const std::optional<CellBlock> block = blockFor(tr("Fill Down")))
        applyPlan(p, Command::Fill, fill_down(w_.grid(p), *block, rules(p)));
}

// A block of one row asks for no steps and fills with an empty step list.
void TableEditing::fillSeries() {
    const int p = page();
    const std::optional<CellBlock> block = blockFor(tr("Fill Series"));
    if (!block)
        return;
    const Grid& g = w_.grid(p);
    // The steps are asked for only where there are rows to fill.
    std::optional<std::vector<SeriesColumn>> steps;
    if (block->height() >= 2) {
        // The dialog is made once and kept for later runs, unless setFillSeriesDialog has given
        // one already. A cancelled choice ends the command.
        if (!series_dialog_)
            series_dialog_ = new FillSeriesDialog(w_.texts_, &w_);
        steps = series_dialog_->choose(g, *block);
        if (!steps)
            return;
    }
    applyPlan(
        p, Command::Fill,
        fill_series(g, *block, steps.value_or(std::vector<SeriesColumn>{}), rules(p), w_.linkedTopics()));
}

// The count is updated after opening, because updateFindCount does nothing while the bar is
// hidden.
void TableEditing::openFind(bool replacing) {
    find_bar_->open(replacing);
    updateFindCount();
}

// Called when the search changes, the page changes, and after every recorded, undone or redone
// step, so the count follows the grid shown.
void TableEditing::updateFindCount() {
    if (find_bar_->isHidden())
        return;
    find_bar_->showCount(static_cast<int>(find_all(w_.grid(page()), find_bar_->options()).size()));
}

void TableEditing::findNext(bool backwards) {
    const FindOptions options = find_bar_->options();
    // With no search text, the find bar is opened instead of searching.
    if (options.text.empty()) {
        openFind(false);
        return;
    }
    const int p = page();
    TableGrid* view = w_.view(p);
    // The search starts from the current cell in the chosen direction. When nothing is found, the
    // bar says so and the current cell stays where it is.
    const std::optional<CellPos> found = find_next(w_.grid(p), options, view->currentCell(), backwards);
    if (!found) {
        find_bar_->showNotFound();
        return;
    }
    view->setCurrentCell(*found);
}

void TableEditing::replaceOne() {
    const int p = page();
    TableGrid* view = w_.view(p);
    view->finishEditing();
    const FindOptions options = find_bar_->options();
    // Replaces the match in the current cell, if it holds one, then moves on to the next match. A
    // refused plan changes nothing and stays on the cell.
    EditPlan plan = replace_cell(w_.grid(p), view->currentCell(), options,
                                 find_bar_->replacement().toStdString(), rules(p));
    if (refused(Command::Replace, plan))
        return;
    apply(p, std::move(plan.edit));
    findNext(false);
}

void TableEditing::replaceAll() {
    const int p = page();
    w_.view(p)->finishEditing();
    EditPlan plan =
        replace_all(w_.grid(p), find_bar_->options(), find_bar_->replacement().toStdString(), rules(p));
    if (refused(Command::Replace, plan))
        return;
    // The count is taken before the edit is moved into apply().
    const int cells = static_cast<int>(plan.edit.cell_count());
    apply(p, std::move(plan.edit));
    find_bar_->showReplaced(cells);
}

void TableEditing::deleteRows() {
    const int p = page();
    w_.view(p)->finishEditing();
    const std::vector<int> rows = selectedRows();
    // Asks with the window's question followed by the list of rows; any answer but Yes leaves the
    // grid as it is.
    if (w_.platform_.boxes.yesNo(&w_, w_.text(w_.deleteRowQuestion()) + qs(row_list(rows))) !=
        MessageBoxes::Answer::Yes)
        return;
    GridEdit edit = delete_rows(w_.grid(p), rows);
    // The step is named with the button's caption, which step_name shows as stored.
    edit.set_what(w_.Btn_DelRow->text().toStdString());
    apply(p, std::move(edit));
}

void TableEditing::insertRows() {
    const int p = page();
    w_.view(p)->finishEditing();
    GridEdit edit = insert_rows(w_.grid(p), selectedRows(), w_.insertFirstColY());
    edit.set_what(w_.Btn_InsRow->text().toStdString());
    apply(p, std::move(edit));
}

void TableEditing::copyRows() {
    const int p = page();
    w_.view(p)->finishEditing();
    // Rows go to the window's own row clipboard, not the system one. copy_flags_ notes the page
    // they came from, which pasteRows passes to paste_rows.
    copy_rows(w_.grid(p), selectedRows(), w_.clipboard_);
    w_.copy_flags_.copied_in(p);
}

void TableEditing::pasteRows() {
    const int p = page();
    w_.view(p)->finishEditing();
    // Rows are pasted at the first selected row, or at the current row when nothing is selected.
    const int row = selectedRows().front();
    RowPaste paste = paste_rows(w_.grid(p), row, w_.copy_flags_.copied(p), w_.clipboard_);
    const Platform& platform = w_.platform_;
    // A refusal given as a text number takes the window's text of that number; a refusal given as
    // a string is shown as it is.
    if (paste.refusal_text != 0) {
        platform.boxes.error(&w_, w_.text(paste.refusal_text));
        return;
    }
    if (!paste.refusal.empty()) {
        platform.boxes.error(&w_, qs(paste.refusal));
        return;
    }
    // Rows still in use ask for a confirmation. The list of rows is added only when more than one
    // is in use.
    if (!paste.in_use.empty()) {
        QString question = w_.text(1100);
        if (paste.in_use.size() > 1)
            question += tr("\nRows in use: %1").arg(qs(row_list(paste.in_use)));
        if (platform.boxes.yesNo(&w_, question) != MessageBoxes::Answer::Yes)
            return;
    }
    paste.edit.set_what(w_.Btn_PasteRow->text().toStdString());
    apply(p, std::move(paste.edit));
    // For example, 3 rows pasted at row 4 select rows 4 to 6 across all shown columns.
    if (paste.rows > 1)
        selectBlock(p, {row, row + paste.rows - 1, w_.grid(p).shown_columns()});
}

void TableEditing::switchPage(int step) {
    QTabWidget* pages = w_.PageControl1;
    const int count = pages->count();
    for (int i = 1; i <= count; ++i) {
        // Tries offsets step, 2×step and so on; adding count before the second modulo keeps
        // negative steps in range. For example, with 2 tabs, current 0 and step −1: ((0−1) % 2 +
        // 2) % 2 = 1. Hidden tabs are skipped, and at i = count the current tab itself is reached.
        const int next = ((pages->currentIndex() + step * i) % count + count) % count;
        if (pages->isTabVisible(next)) {
            pages->setCurrentIndex(next);
            break;
        }
    }
    // The focus goes to the grid of whichever page is now current, even when no other visible tab
    // was found.
    w_.view(page())->setFocus(Qt::ShortcutFocusReason);
}

} // namespace kt

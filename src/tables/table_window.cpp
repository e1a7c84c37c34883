/*
 * Builds and runs the frame shared by the two-table editors: createFrame lays out a title panel, a
 * tab control with one GridModel and TableGrid per page, the TableEditing find bar and a
 * six-button bar, and gives each page a Grid plus a copy in loaded_ that serves as the unchanged
 * reference. showGrids swaps in freshly loaded grids and resets that reference, the copy flags,
 * the companions and the editing history together. changed() compares against the reference so
 * that reject() can ask before discarding. saveDocuments writes this window's document alone, or
 * together with the other document while a companion change stands, after turning linked topics
 * into positions.
 */
#include "tables/table_window.h"

#include "common/files.h"
#include "shell/app_state.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"
#include "tables/find_bar.h"
#include "tables/grid_commands.h"
#include "tables/grid_model.h"
#include "tables/grid_view.h"
#include "tables/table_documents.h"
#include "tables/table_editing.h"
#include "tables/table_notices.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>
#include <system_error>

namespace kt {

TableWindow::TableWindow(AppState& state, const TextTable& texts, Platform platform, RowClipboard& clipboard,
                         QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), platform_(platform), clipboard_(clipboard) {}

// The null check covers a window whose createFrame never ran, where models_ keeps its
// value-initialised nullptrs.
TableWindow::~TableWindow() {
    // The views still ask the models while the dialog hides them; the grids go first.
    for (GridModel* m : models_)
        if (m)
            m->setGrid(nullptr);
}

// Must run once before showGrids or any accessor, because grids_, models_, views_, tabs_ and
// editing_ are only set here.
void TableWindow::createFrame(const char* name, int width, int height, const PageSetup& first,
                              const PageSetup& second) {
    setObjectName(QString::fromLatin1(name));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc, Editor_Title_Height));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // One loop serves both setups so that index p names the same page in models_, views_, tabs_,
    // grids_ and loaded_.
    const std::array<const PageSetup*, 2> setups = {&first, &second};
    for (std::size_t p = 0; p < setups.size(); ++p) {
        const PageSetup& setup = *setups[p];
        auto* tab = new QWidget(PageControl1);
        tab->setObjectName(QString::fromLatin1(setup.page_name));
        models_[p] = new GridModel(texts_, setup.header_hints, this);
        // The view asks listItems for a list column's choices through this callback, so a derived
        // window's override takes effect.
        views_[p] = new TableGrid(
            models_[p], [this](const Column& c) { return listItems(c); }, tab);
        views_[p]->setObjectName(QString::fromLatin1(setup.grid_name));
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(views_[p]);
        PageControl1->addTab(tab, QString());
        tabs_[p] = tab;
        grids_[p] = std::make_unique<Grid>(*setup.table, 0);
        // The reference copy is taken at once, so a window that has not yet been given grids
        // through showGrids still reports no change; grids_ keeps ownership and the model gets
        // only the raw pointer.
        loaded_[p] = std::make_unique<Grid>(*grids_[p]);
        models_[p]->setGrid(grids_[p].get());
        views_[p]->applyColumns();
        // With this policy the actions that addGridAction adds to the view become the grid's
        // context menu.
        views_[p]->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    frame->addWidget(PageControl1, 1);
    // TableEditing takes the whole window, so it is created only once both pages exist, and its
    // find bar goes below them.
    editing_ = new TableEditing(*this);
    frame->addWidget(editing_->findBar());

    const int w = Bar_Button_Width;
    const int h = Bar_Button_Height;
    P_Button = button_bar(this, "P_Button", Editor_Bar_Height,
                          {{&Btn_OK, "Btn_OK", 16, w, h},
                           {&Btn_Cancel, "Btn_Cancel", 134, w, h},
                           {&Btn_DelRow, "Btn_DelRow", 252, w, h},
                           {&Btn_InsRow, "Btn_InsRow", 370, w, h},
                           {&Btn_CopyRow, "Btn_CopyRow", 488, w, h},
                           {&Btn_PasteRow, "Btn_PasteRow", 606, w, h}});
    frame->addWidget(P_Button);

    // Only Cancel and the four row buttons are connected here; Cancel reaches the overridden
    // reject, so it asks before discarding.
    connect(Btn_Cancel, &QPushButton::clicked, this, &TableWindow::reject);
    connect(Btn_DelRow, &QPushButton::clicked, editing_, &TableEditing::deleteRows);
    connect(Btn_InsRow, &QPushButton::clicked, editing_, &TableEditing::insertRows);
    connect(Btn_CopyRow, &QPushButton::clicked, editing_, &TableEditing::copyRows);
    connect(Btn_PasteRow, &QPushButton::clicked, editing_, &TableEditing::pasteRows);

    resize(width, height);
}

void TableWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
}

void TableWindow::showGrids(std::unique_ptr<Grid> first, std::unique_ptr<Grid> second) {
    std::array<std::unique_ptr<Grid>, 2> fresh = {std::move(first), std::move(second)};
    for (std::size_t p = 0; p < fresh.size(); ++p) {
        // The model lets go of the old grid before it is replaced.
        models_[p]->setGrid(fresh[p].get());
        grids_[p] = std::move(fresh[p]);
        // The new contents become the reference that changed() compares against.
        loaded_[p] = std::make_unique<Grid>(*grids_[p]);
        // Columns are applied only after setGrid, so they follow the new grid.
        views_[p]->applyColumns();
        // The first cell is current and the grid shows its top left corner.
        views_[p]->setCurrentIndex(models_[p]->cellIndex(1, 1));
        views_[p]->horizontalScrollBar()->setValue(0);
        views_[p]->verticalScrollBar()->setValue(0);
    }
    PageControl1->setCurrentIndex(0);
    // A keyboard user starts in the first table.
    views_[0]->setFocus();
    // Companions name steps of the editing history, so both are dropped together; otherwise
    // pendingCompanion could match a step from an earlier showing.
    copy_flags_.clear();
    companions_.clear();
    editing_->reset();
}

// Collects one line per table that lost rows and shows them all in one warning; with (0, 5) only
// the second page's table is named, and with (0, 0) nothing is shown.
void TableWindow::warnRowsBeyond(std::size_t first_dropped, std::size_t second_dropped) {
    QStringList lines;
    const std::array<std::size_t, 2> dropped = {first_dropped, second_dropped};
    for (std::size_t p = 0; p < dropped.size(); ++p)
        if (dropped[p] > 0)
            lines << QString::fromStdString(rows_beyond_warning(texts_, *grids_[p], dropped[p]));
    if (!lines.isEmpty())
        platform_.boxes.warning(this, lines.join(QLatin1Char('\n')));
}

bool TableWindow::showFailure(const std::optional<TableFailure>& failure) {
    if (!failure)
        return false;
    platform_.boxes.error(this, QString::fromStdString(failure_message(texts_, *failure)));
    // The failing cell becomes current on its page. A page or a column that the working mode
    // hides (the write rules in mode 0, which are still checked and saved; a stored value that
    // its cell cannot show) is shown for the rest of this showing, or the value could be
    // neither corrected nor cleared.
    for (int p = 0; p < 2; ++p) {
        // Pages are matched by table id; the int index is what QTabWidget takes.
        if (grids_[static_cast<std::size_t>(p)]->desc().id != failure->table)
            continue;
        TableGrid* view = views_[static_cast<std::size_t>(p)];
        PageControl1->setTabVisible(p, true);
        PageControl1->setCurrentIndex(p);
        // A column is only ever unhidden here, never hidden.
        if (!view->columnShown(failure->cell.column))
            view->setColumnHidden(failure->cell.column, false);
        view->setCurrentCell(failure->cell);
        view->setFocus();
    }
    return true;
}

// A Status that converts to true means success; on failure the message carried in its error is
// shown.
bool TableWindow::saved(const Status& status) {
    if (status)
        return true;
    // The window stays open with every edit, so nothing is lost.
    platform_.boxes.error(this, QString::fromStdString(status.error().message));
    return false;
}

// Compares each page cell by cell with its loaded copy; a standing companion counts as a change
// even when the grids match again.
bool TableWindow::changed() const {
    for (std::size_t p = 0; p < grids_.size(); ++p)
        if (!grids_[p]->same_cells(*loaded_[p]))
            return true;
    return pendingCompanion() != nullptr || extraChanged();
}

void TableWindow::addCompanion(Companion companion) {
    // When page 0 holds the read table, the other document is the topic document, so its topic
    // list is derived from the companion's first table.
    if (grids_[0]->desc().id == TableId::ModbusRead)
        companion.publish_topics = publish_topic_list(companion.first);
    companions_.push_back(std::move(companion));
}

// Scans newest to oldest and returns the first companion that has step 0 or whose step is still
// applied. Because each companion holds the whole change so far, the newest one standing is
// enough: with steps 3 and 7, after Undo of step 7 the step-3 companion is returned.
const TableWindow::Companion* TableWindow::pendingCompanion() const {
    for (auto c = companions_.rbegin(); c != companions_.rend(); ++c)
        if (c->step == 0 || editing_->applied(c->step))
            return &*c;
    return nullptr;
}

std::filesystem::path TableWindow::otherDocument() const {
    // A Publish table on page 0 pairs with the read-rule document; any other table pairs with the
    // topic document.
    return grids_[0]->desc().id == TableId::Publish ? state_.File_ModbusTCPM_SetAccess
                                                    : state_.File_MQTT_Set_Topic;
}

bool TableWindow::saveDocuments(const std::filesystem::path& path, const std::string& text) {
    const Companion* companion = pendingCompanion();
    if (!companion)
        return saved(write_file_atomic(path, text));
    // The edit is copied so that positions can be filled in without altering the stored companion,
    // which a later Undo or OK may use again.
    DocumentEdit edit = companion->edit;
    // Read rules link to their topics by position: the positions the grid gives them now.
    if (!companion->link_topics.empty()) {
        const std::vector<std::string> topics = publish_topic_list(document_rows(*grids_[0], {}));
        std::string lost;
        // Each appended read rule gets the current position of its topic; a topic that was deleted
        // from the grid is collected in lost instead, and nothing is written.
        for (std::size_t i = 0; i < companion->link_topics.size() && i < edit.append_first.size(); ++i) {
            const int index = Get_Index_From_Topic(topics, companion->link_topics[i]);
            if (index < 0)
                lost += (lost.empty() ? "\"" : ", \"") + companion->link_topics[i] + "\"";
            edit.append_first[i][ReadCol::Topic] = std::to_string(index);
        }
        if (!lost.empty())
            return saved(Error{"The read rules added to " + std::string(ModbusTCPM_SetAccess_File) +
                               " link to publish topics that are no longer in the table: " + lost +
                               ". Undo the change, or put the topics back."});
    }
    const std::filesystem::path other = otherDocument();
    std::error_code ec;
    std::optional<std::string> current;
    // The error_code form of exists reports false instead of throwing, so a path that cannot be
    // checked is handled like a missing document and nullptr is passed below.
    if (std::filesystem::exists(other, ec)) {
        // The read is capped at 64 << 20 bytes, which is 67,108,864.
        Result<std::string> bytes = read_file(other, std::size_t{64} << 20);
        if (!bytes)
            return saved(bytes.error());
        current = std::move(*bytes);
    }
    // The other document's table is the counterpart of page 0: the read table for Publish, the
    // Publish table otherwise.
    const TableDesc& other_table = grids_[0]->desc().id == TableId::Publish ? Read_Table : Publish_Table;
    Result<std::string> other_text = edit_table_document(other_table, current ? &*current : nullptr, edit);
    if (!other_text)
        return saved(other_text.error());
    return saved(write_files_atomic({{path, text}, {other, *other_text}}));
}

void TableWindow::reject() {
    // A hidden window is rejected without a question; any answer other than Yes keeps it open.
    if (isVisible() && changed() &&
        platform_.boxes.yesNoDefaultNo(this,
                                       qs(translated(Table_Notices_Context, Discard_Changes_Question))) !=
            MessageBoxes::Answer::Yes)
        return;
    QDialog::reject();
}

// Default list choices are the column's fixed C strings, read as UTF-8.
QStringList TableWindow::listItems(const Column& column) const {
    QStringList items;
    for (const char* item : column.items)
        items << QString::fromUtf8(item);
    return items;
}

QString TableWindow::text(int index) const {
    return QString::fromStdString(texts_.text(index));
}

// The action belongs to the view, which deletes it with itself, and the untranslated caption is
// kept so that changeEvent can translate it again; using this as the connection context stops run
// once the window is gone.
QAction* TableWindow::addGridAction(int page, const char* name, const char* caption,
                                    std::function<void()> run) {
    TableGrid* view = views_[static_cast<std::size_t>(page)];
    auto* action = new QAction(QCoreApplication::translate(Grid_Menu_Context, caption), view);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, std::move(run));
    view->addAction(action);
    grid_actions_.emplace_back(action, caption);
    return action;
}

// Texts are updated before the base class handles the event.
void TableWindow::changeEvent(QEvent* event) {
    // The entries of the grids' menus follow the language of the windows' own texts.
    if (event->type() == QEvent::LanguageChange) {
        for (const auto& [action, caption] : grid_actions_)
            action->setText(QCoreApplication::translate(Grid_Menu_Context, caption));
        editing_->retranslate();
    }
    QDialog::changeEvent(event);
}

void TableWindow::replaceRows(int page, std::span<const Row> rows) {
    // Works on a copy: the difference between the current grid and the replaced copy is applied as
    // one step named Import, so Undo restores the old rows.
    Grid replaced = grid(page);
    put_document_rows(replaced, rows, linkedTopics());
    editing_->apply(page, grid_difference(grid(page), replaced, "Import"));
    // The rows count as moved even where the import left them as they were.
    rowsMoved(page);
    views_[static_cast<std::size_t>(page)]->setCurrentCell({1, 1});
}

// Only the first page whose table matches is used; any later match is never reached.
bool TableWindow::showCell(TableId table, CellPos cell) {
    for (std::size_t p = 0; p < grids_.size(); ++p) {
        if (grids_[p]->desc().id != table)
            continue;
        PageControl1->setCurrentIndex(static_cast<int>(p));
        views_[p]->setCurrentCell(cell);
        views_[p]->setFocus();
        return true;
    }
    return false;
}

int TableWindow::activePage() const {
    // Any index other than 1, including -1 when no tab is current, maps to page 0.
    return PageControl1->currentIndex() == 1 ? 1 : 0;
}

} // namespace kt

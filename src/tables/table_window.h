#pragma once

#include "common/result.h"
#include "shell/platform.h"
#include "tables/grid.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kt {

struct AppState;
class GridModel;
class TableEditing;
class TableGrid;
class TextTable;

/// The translation context of the entries that capabilities add to the grids' context menus.
inline constexpr const char* Grid_Menu_Context = "GridMenu";

/// The frame both table editors share: the title panel, a page control with one grid per
/// table, the find bar, and the bar of six buttons (OK, Cancel and the four row operations,
/// which act on the selected rows of the grid on the active page). The windows fill the grids,
/// validate and save.
class TableWindow : public QDialog {
    Q_OBJECT

public:
    ~TableWindow() override;

    /// Page 0 holds the first table, page 1 the second.
    Grid& grid(int page) { return *grids_[page]; }
    const Grid& grid(int page) const { return *grids_[page]; }
    TableGrid* view(int page) const { return views_[page]; }
    GridModel* model(int page) const { return models_[page]; }
    QTabWidget* pages() const { return PageControl1; }

    /// Cancel, Escape and the close box: after a change, asks whether to discard it first.
    void reject() override;

    /// What the capabilities above the table editors (the file exchange, the data map, the test
    /// reads) use when they add an entry to a grid's context menu.
    AppState& state() const { return state_; }
    const TextTable& texts() const { return texts_; }
    const Platform& platform() const { return platform_; }
    /// The publish topics that a table's topic column links to by position.
    virtual std::span<const std::string> linkedTopics() const { return {}; }

    /// Adds an entry to the context menu of a page's grid; `run` is called when it is chosen.
    /// `caption` is the English text, marked where it is written with
    /// QT_TRANSLATE_NOOP("GridMenu", "...") so that it is translated with the windows' texts.
    QAction* addGridAction(int page, const char* name, const char* caption, std::function<void()> run);

    /// Replaces every row of a page's grid with document rows (as import_table_csv gives them),
    /// as one step of the user that Undo takes back: the rows count as moved and the first cell
    /// becomes current.
    void replaceRows(int page, std::span<const Row> rows);

    /// Undo, redo, block copy and paste, fill, find and the row operations of the grids.
    TableEditing& editing() const { return *editing_; }

    /// Makes a cell of a table current on its page and gives the grid the focus; false when no
    /// page of this window holds that table.
    bool showCell(TableId table, CellPos cell);

    /// A change of the other table window's document that belongs to a change of this window's
    /// grids (a device added, the arrays arranged): OK writes it together with this window's
    /// document, both or neither, while the step of the grids it belongs to stands; Undo of that
    /// step takes it back too, Cancel discards it.
    struct Companion {
        /// The step of this window's grids (TableEditing::applyTogether); 0 for a change that
        /// belongs to no step, which only Cancel discards.
        std::uint64_t step = 0;
        /// The whole change of the other document since the window was shown: each companion
        /// holds the changes of those before it.
        DocumentEdit edit;
        /// The other document's two tables as the change leaves them (document values), for the
        /// next change of this showing to start from.
        std::vector<Row> first;
        std::vector<Row> second;
        /// Read rules that `edit` appends and that link to a publish topic of this window by its
        /// text (working mode 0), one per appended read rule: OK stores the topic's position in
        /// the grid as it then stands.
        std::vector<std::string> link_topics;
        /// The publish topics as the change leaves them, when the other document is the topic
        /// document (filled by addCompanion).
        std::vector<std::string> publish_topics;
    };
    /// Adds the newest change of the other document.
    void addCompanion(Companion companion);
    /// The newest change of the other document whose step stands, or nullptr.
    const Companion* pendingCompanion() const;
    /// The other table window's document in the active project.
    std::filesystem::path otherDocument() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    struct PageSetup {
        const TableDesc* table;
        const char* page_name;
        const char* grid_name;
        bool header_hints;
    };

    TableWindow(AppState& state, const TextTable& texts, Platform platform, RowClipboard& clipboard,
                QWidget* parent);

    /// Builds the frame: object name, client size and the two pages.
    void createFrame(const char* name, int width, int height, const PageSetup& first,
                     const PageSetup& second);

    /// Shows freshly loaded grids: the first page active, the first cell current, no copied
    /// row; what they hold now counts as unchanged.
    void showGrids(std::unique_ptr<Grid> first, std::unique_ptr<Grid> second);

    /// Warns about document rows that the grids cannot hold (how many rows of which table).
    void warnRowsBeyond(std::size_t first_dropped, std::size_t second_dropped);

    /// Shows a validation failure and makes its cell current; false when there is none.
    bool showFailure(const std::optional<TableFailure>& failure);

    /// Shows a failed save (the window stays open); true when the save succeeded.
    bool saved(const Status& status);

    /// Writes this window's document (`text` at `path`) and, when a change of the other document
    /// stands (see Companion), the other document with it, both whole or neither; shows a
    /// failure as saved() does. True when everything was written.
    bool saveDocuments(const std::filesystem::path& path, const std::string& text);

    /// True when a grid differs from what it held after the load, or `extraChanged` says so.
    bool changed() const;

    /// The items of a list column; the fixed items unless the window supplies others.
    virtual QStringList listItems(const Column& column) const;
    /// The text index of the Delete Row question.
    virtual int deleteRowQuestion() const = 0;
    /// Whether Insert Row puts "Y" in column 1.
    virtual bool insertFirstColY() const = 0;
    /// Delete or Insert Row moved the rows of a page.
    virtual void rowsMoved(int /*page*/) {}
    /// Changes outside the grids.
    virtual bool extraChanged() const { return false; }

    QString text(int index) const;
    int activePage() const;

    AppState& state_;
    const TextTable& texts_;
    Platform platform_;
    RowClipboard& clipboard_;
    CopyFlags copy_flags_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;

private:
    friend class TableEditing;

    std::array<std::unique_ptr<Grid>, 2> grids_;
    std::array<std::unique_ptr<Grid>, 2> loaded_; ///< the grids as loaded, to tell a change
    std::array<GridModel*, 2> models_{};
    std::array<TableGrid*, 2> views_{};
    std::array<QWidget*, 2> tabs_{};
    TableEditing* editing_ = nullptr;
    /// The entries added to the grids' menus with their English captions.
    std::vector<std::pair<QAction*, const char*>> grid_actions_;
    std::vector<Companion> companions_;
};

} // namespace kt

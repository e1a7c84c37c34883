/*
 * Shows an arrangement in a dialog and turns an accepted arrangement into edits of the access
 * window. arrange_positions first refuses to run if the window's key check reports a gap. It then
 * reads the window's rows and computes the arrangement from them. If the dialog is accepted and
 * there are moves, the read and write rule moves become grid edits. Topic moves become cells of a
 * companion edit, which also carries the topic rows with their new positions. Everything is then
 * handed to change_window_tables in one call.
 */
#include "data_map/arrange_window.h"

#include "data_map/window_rows.h"
#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/rows_model.h"
#include "shell/window_style.h"
#include "tables/access_window.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kt {

ArrangeDialog::ArrangeDialog(const Arrangement& a, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FArrange"));
    setWindowTitle(tr("Arrange positions"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(4);
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc));
    L_SW_Desc->setText(tr("Arrange positions: no two rules fill the same bytes of the data arrays"));

    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);
    L_Summary->setContentsMargins(8, 4, 8, 4);
    frame->addWidget(L_Summary);
    // The five column headers match the five fields filled in for each move below.
    moves_ = new RowsModel({tr("Table"), tr("Row"), tr("Name"), tr("Position"), tr("New position")}, this);
    TV_Moves = new QTableView(this);
    TV_Moves->setObjectName(QStringLiteral("TV_Moves"));
    TV_Moves->setModel(moves_);
    TV_Moves->horizontalHeader()->setStretchLastSection(true);
    TV_Moves->verticalHeader()->setVisible(false);
    frame->addWidget(TV_Moves, 2);
    TE_Notes = new QPlainTextEdit(this);
    TE_Notes->setObjectName(QStringLiteral("TE_Notes"));
    TE_Notes->setReadOnly(true);
    frame->addWidget(TE_Notes, 1);
    frame->addWidget(bottom_panel(this, Btn_OK, Btn_Cancel));
    Btn_OK->setText(tr("Arrange"));
    Btn_Cancel->setText(tr("Cancel"));
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    press_buttons_on_enter(this);

    // There is one row per move, in the arrangement's order. The row number is the 1-based owner
    // row.
    std::vector<QStringList> rows;
    for (const PositionMove& m : a.moves)
        rows.push_back({qs(table_desc(m.owner.table).element), QString::number(m.owner.row), qs(m.name),
                        QString::number(m.from), QString::number(m.to)});
    moves_->setRows(std::move(rows));
    TV_Moves->resizeColumnsToContents();
    QStringList notes;
    // Refusals are checked first, so a refused arrangement shows only its reasons and never the
    // mode-0 or nothing-to-do text.
    if (!a.ok()) {
        L_Summary->setText(tr("The arrays cannot be arranged:"));
        for (const std::string& r : a.refusals)
            notes << qs(r);
    } else if (a.mode == 0) {
        L_Summary->setText(tr("Working mode 0 (synchronous) has no data arrays: nothing to arrange."));
    } else if (a.moves.empty()) {
        L_Summary->setText(tr("No two rules fill the same bytes: nothing to arrange."));
    } else {
        // Passing the count with %n lets the translation pick the singular or plural form.
        L_Summary->setText(
            tr("%n move(s) part the rules that fill the same bytes, each with the topics that read "
               "them. Arrange moves the rules in this window as one step; the topics are written with "
               "its OK.",
               nullptr, static_cast<int>(a.moves.size())));
        for (const std::string& n : a.notes)
            notes << tr("Note: %1").arg(qs(n));
        notes << tr("Data map after the moves:");
        if (a.findings_after.empty())
            notes << tr("No findings.");
        for (const MapFinding& f : a.findings_after)
            notes << tr("warning: %1").arg(qs(f.text));
    }
    TE_Notes->setPlainText(notes.join(QLatin1Char('\n')));
    // Arrange is enabled only when there are moves to make. Cancel always stays enabled.
    Btn_OK->setEnabled(a.ok() && !a.moves.empty());
    resize(760, 480);
}

void add_arrange_actions(TFModbus_TCP_Master_Set_Access& window) {
    // Pages 0 and 1 both get the entry. Each action's lambda holds a reference to this window and
    // runs arrange_positions on it.
    for (int page = 0; page < 2; ++page)
        window.addGridAction(page, "Act_Arrange", QT_TRANSLATE_NOOP("GridMenu", "Arrange positions..."),
                             [&window] { arrange_positions(window); });
}

void arrange_positions(TFModbus_TCP_Master_Set_Access& window) {
    const auto tr_ = [](const char* text) { return QCoreApplication::translate("Arrange", text); };
    // A non-empty gap text stops the entry before anything is read. The text is shown in the error
    // box.
    if (const std::string gap = window_key_gap(window); !gap.empty()) {
        window.platform().boxes.error(
            &window,
            tr_(QT_TRANSLATE_NOOP(
                    "Arrange",
                    "The arrays can be arranged only from whole tables, and a rule would be lost here: %1"))
                .arg(qs(gap)));
        return;
    }
    // Any failure while reading the window's rows, including one reported by within_memory, ends
    // up in the error box below.
    const Result<ProjectRows> rows =
        within_memory("read the tables", [&window] { return window_rows(window); });
    if (!rows) {
        window.platform().boxes.error(
            &window,
            tr_(QT_TRANSLATE_NOOP("Arrange", "The tables cannot be read: %1")).arg(qs(rows.error().message)));
        return;
    }
    const Arrangement a = arrange_arrays(rows->tables());
    ArrangeDialog dialog(a, &window);
    // Nothing changes unless the dialog was accepted and the arrangement is both allowed and has
    // moves.
    if (dialog.exec() != QDialog::Accepted || !a.ok() || a.moves.empty())
        return;

    GridEdit read_moves("Arrange positions");
    GridEdit write_moves("Arrange positions");
    // The companion starts from the pending companion's edit cells and link_topics, if there is
    // one, so topic edits already waiting are kept and the new cells are appended after them.
    TableWindow::Companion companion;
    if (const TableWindow::Companion* before = window.pendingCompanion()) {
        companion.edit = before->edit;
        companion.link_topics = before->link_topics;
    }
    // The topic rows are the very rows the arrangement was computed from. Each topic move also
    // updates its own row here, so the rows agree with the edit cells.
    companion.first = rows->publish;
    companion.second = rows->subscribe;
    bool topics_moved = false;
    for (const PositionMove& m : a.moves) {
        const std::string to = std::to_string(m.to);
        switch (m.owner.table) {
        case TableId::ModbusRead:
            read_moves.set_cell(m.owner.row, ReadCol::Position, to);
            break;
        case TableId::ModbusWrite:
            write_moves.set_cell(m.owner.row, WriteCol::Position, to);
            break;
        case TableId::Publish:
            companion.edit.cells.push_back({TableId::Publish, m.owner.row, PubCol::Position, to});
            // Owner rows are 1-based, so Publish row 3 changes companion.first[2].
            companion.first[static_cast<std::size_t>(m.owner.row - 1)][PubCol::Position] = to;
            topics_moved = true;
            break;
        case TableId::Subscribe:
            companion.edit.cells.push_back({TableId::Subscribe, m.owner.row, SubCol::Position, to});
            companion.second[static_cast<std::size_t>(m.owner.row - 1)][SubCol::Position] = to;
            topics_moved = true;
            break;
        }
    }
    // The rule edits are always passed, even when empty. The companion is passed only if at least
    // one topic moved.
    change_window_tables(window, std::move(read_moves), std::move(write_moves),
                         topics_moved ? std::optional<TableWindow::Companion>(std::move(companion))
                                      : std::nullopt);
}

} // namespace kt

/*
 * A dialog that watches the project's broker live: the constructor builds the run, the publish
 * table behind a sort/filter proxy, the subscribe table, the line log and the button bar, and
 * start() puts the run on the worker thread. That thread and the test-value thread feed text into
 * pending_lines_ under lines_lock_ and end by setting done_ or send_done_. On the GUI thread,
 * batch_timer_ calls takeBatch every Batch_Ms; it drains the lines, pulls the run's changes into
 * both pages, and joins a finished thread through finished() or sendDone(). reject() and the
 * destructor set cancel_ and join both threads before the window goes away.
 */
#include "watch/watch_window.h"

#include "common/time_text.h"
#include "net/peer_probes.h"
#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/window_style.h"
#include "watch/send_value.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace kt {

namespace {

constexpr int Client_Width = 980;
constexpr int Client_Height = 620;
constexpr int Least_Width = 520;
constexpr int Least_Height = 360;
/// The buttons of the bar, wide enough for "Acceptance report...".
constexpr int Button_Width = 140;
constexpr int Button_Height = 26;

/// What "Acceptance report..." does, for every watch window.
Watch_Acceptance_Report& acceptance_report() {
    // A function-local static, so setAcceptanceReport and every TFWatch share one value; it starts
    // empty, which hides the report button.
    static Watch_Acceptance_Report make;
    return make;
}

// Only the editable flag is cleared, so the cell can still be selected and copied; the table takes
// the item when setItem is called.
QTableWidgetItem* fixed_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Each line is converted with qs and joined with '\n', e.g. {"a", "b"} gives "a\nb"; an empty
// vector gives an empty string.
QString joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& l : lines)
        out << qs(l);
    return out.join(QLatin1Char('\n'));
}

/// The columns of the subscribe page.
enum SubscribeColumn { SubRow, SubMnemonic, SubTopic, SubQos, SubMessages, SubPayload, SubReaches, SubCount };

/// Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab leave a table of the watch, whose cells are only
/// read, for the next or the previous control (Ctrl+Tab would otherwise turn the page).
class LeaveOnTab : public QObject {
public:
    using QObject::QObject;

protected:
    // Every Tab or Backtab press on a filtered widget that has a window is swallowed (true), even
    // when no other control qualifies; all other events pass on (false).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = widget ? widget->window() : nullptr;
        if (!window)
            return false;
        // Going back is Key_Backtab or a Tab with Shift held; Ctrl does not change the direction.
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        QWidget* next = widget;
        // The next control that takes focus by Tab, in the window's chain, past the table itself.
        do
            next = back ? next->previousInFocusChain() : next->nextInFocusChain();
        // The walk stops at null or after a full circle back to the table, and skips hidden,
        // disabled or non-Tab controls, controls of another window, and the table's own children,
        // so focus really leaves the table.
        while (next && next != widget &&
               (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
                next->window() != window || widget->isAncestorOf(next)));
        // When nothing else qualifies, focus stays where it is, but the key is still consumed.
        if (next && next != widget)
            next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
};

/// The proxy of the publish table, which can apply its filter again once the lines changed (the
/// order is kept between two sorts the user asked for).
class WatchFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // invalidateFilter is protected in QSortFilterProxyModel; this makes it callable from
    // applyFilter.
    void refilter() { invalidateFilter(); }
};

} // namespace

TFWatch::TFWatch(std::unique_ptr<WatchPlan> plan, Platform platform, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), platform_(platform) {
    setObjectName(QStringLiteral("FWatch"));
    setWindowTitle(tr("Watch the broker"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);
    resize(Client_Width, Client_Height);
    setMinimumSize(Least_Width, Least_Height);
    setSizeGripEnabled(true);

    // The factory lambda keeps references into platform_ and *plan_; run_ is declared after both,
    // so it is destroyed before them.
    PeerProbes& probes = platform_.probes;
    const WatchPlan& watched = *plan_;
    run_ = std::make_unique<WatchRun>(
        watched,
        [&probes, &watched](const std::string& suffix) {
            // Each session uses the plan's broker settings plus the suffix the run passes in, and
            // may speak MQTT 5 or 3.1.1.
            return probes.mqttSession(watched.settings, suffix, MqttVersion::V5OrV311);
        },
        true);

    QWidget* P_Title = title_panel(this, L_SW_Code, L_SW_Desc);
    // L_SW_Desc is used right away, so title_panel must have created it.
    L_SW_Desc->setText(
        tr("Watch the broker: %1:%2").arg(qs(plan_->settings.host), QString::number(plan_->settings.port)));
    L_Watch_Status = new QLabel(this);
    L_Watch_Status->setObjectName(QStringLiteral("L_Watch_Status"));
    L_Watch_Status->setWordWrap(true);
    L_Watch_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    E_Watch_Filter = new QLineEdit(this);
    E_Watch_Filter->setObjectName(QStringLiteral("E_Watch_Filter"));
    E_Watch_Filter->setPlaceholderText(tr("Filter: topic, mnemonic, state, payload..."));
    E_Watch_Filter->setClearButtonEnabled(true);

    // The publish topics: what the gateway sends.
    model_ = new WatchTableModel(run_->rows(), this);
    proxy_ = new WatchFilterProxy(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(WatchTableModel::SortRole);
    // Column -1 makes the filter match text in any column.
    proxy_->setFilterKeyColumn(-1);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The order is kept while the batches come in, so that a line does not move under the pointer
    // between two sorts the user asked for.
    proxy_->setDynamicSortFilter(false);
    // Each keystroke in the filter box filters both pages again.
    connect(E_Watch_Filter, &QLineEdit::textChanged, this, &TFWatch::applyFilter);
    TV_Watch = new QTableView(this);
    TV_Watch->setObjectName(QStringLiteral("TV_Watch"));
    TV_Watch->setModel(proxy_);
    TV_Watch->setSortingEnabled(true);
    // Only this first sort and the user's header clicks order the lines, since the dynamic sort is
    // off.
    TV_Watch->sortByColumn(WatchTableModel::Row, Qt::AscendingOrder);
    TV_Watch->setSelectionBehavior(QAbstractItemView::SelectRows);
    TV_Watch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_Watch->verticalHeader()->hide();
    TV_Watch->verticalHeader()->setDefaultSectionSize(20);
    TV_Watch->horizontalHeader()->setStretchLastSection(true);
    TV_Watch->setWordWrap(false);
    // Every column from Row through Expected gets 82 px and Row gets 44; the three lines below
    // then widen State, Topic and Payload.
    for (int c = WatchTableModel::Row; c <= WatchTableModel::Expected; ++c)
        TV_Watch->setColumnWidth(c, c == WatchTableModel::Row ? 44 : 82);
    // "not in the project" and "not subscribed" are read whole.
    TV_Watch->setColumnWidth(WatchTableModel::State, 120);
    TV_Watch->setColumnWidth(WatchTableModel::Topic, 200);
    TV_Watch->setColumnWidth(WatchTableModel::Payload, 200);
    // The headers of a selected line are drawn in bold: each column is wide enough for its header
    // so ("Mean interval" is not cut).
    QFont bold = TV_Watch->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics header_metrics(bold);
    // Width = bold header text + twice the style's header margin + 16 px, never below the width
    // set above; e.g. a 90 px header with a 4 px margin needs 114 px, so 82 becomes 114.
    for (int c = 0; c < WatchTableModel::Count; ++c) {
        const int header = header_metrics.horizontalAdvance(
                               model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                           2 * TV_Watch->style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
        TV_Watch->setColumnWidth(c, std::max(TV_Watch->columnWidth(c), header));
    }
    // With cell-to-cell Tab off, Tab reaches the table's LeaveOnTab filter instead.
    TV_Watch->setTabKeyNavigation(false);

    // The subscribe topics: what the gateway takes, and a test value sent down one of them.
    auto* subscribe_page = new QWidget(this);
    // Table line i stays plan_->subscribe[i]: the table is never sorted, so takeChanges's
    // to_gateway index and currentSubscribeRow can address lines directly.
    TW_Watch_Subscribe =
        new QTableWidget(static_cast<int>(plan_->subscribe.size()), SubCount, subscribe_page);
    TW_Watch_Subscribe->setObjectName(QStringLiteral("TW_Watch_Subscribe"));
    TW_Watch_Subscribe->setHorizontalHeaderLabels({tr("Row"), tr("Mnemonic"), tr("Topic"), tr("QoS"),
                                                   tr("Messages"), tr("Last payload sent to the gateway"),
                                                   tr("Reaches")});
    TW_Watch_Subscribe->setTabKeyNavigation(false);
    TW_Watch_Subscribe->setSelectionBehavior(QAbstractItemView::SelectRows);
    TW_Watch_Subscribe->setSelectionMode(QAbstractItemView::SingleSelection);
    TW_Watch_Subscribe->verticalHeader()->hide();
    TW_Watch_Subscribe->horizontalHeader()->setStretchLastSection(true);
    TW_Watch_Subscribe->setColumnWidth(SubRow, 44);
    TW_Watch_Subscribe->setColumnWidth(SubTopic, 220);
    TW_Watch_Subscribe->setColumnWidth(SubQos, 44);
    TW_Watch_Subscribe->setColumnWidth(SubMessages, 76);
    TW_Watch_Subscribe->setColumnWidth(SubPayload, 200);
    for (std::size_t i = 0; i < plan_->subscribe.size(); ++i) {
        const SubscribeRow& s = plan_->subscribe[i];
        QStringList reaches;
        for (const WriteTarget& t : s.targets)
            reaches << qs(t.text);
        // Three cases: not subscribed gives the fixed text, subscribed with no write target gives
        // s.no_target, otherwise the targets are joined with "; ".
        const QString reach = !s.subscribed       ? tr("not subscribed by the gateway in this working mode")
                              : reaches.isEmpty() ? qs(s.no_target)
                                                  : reaches.join(QStringLiteral("; "));
        // Messages starts at "0" only for subscribed lines; the payload stays empty until
        // takeChanges reports a send.
        const QString cells[SubCount] = {QString::number(s.row),
                                         qs(s.mnemonic),
                                         qs(payload_text(s.topic)),
                                         QString::number(s.qos),
                                         s.subscribed ? QStringLiteral("0") : QString(),
                                         QString(),
                                         reach};
        for (int c = 0; c < SubCount; ++c) {
            QTableWidgetItem* item = fixed_item(cells[c]);
            // Lines the gateway does not subscribe to are greyed but stay in the table.
            if (!s.subscribed)
                item->setForeground(QColor(128, 128, 128));
            TW_Watch_Subscribe->setItem(static_cast<int>(i), c, item);
        }
    }
    Act_Watch_Send = new QAction(tr("Send a test value..."), TW_Watch_Subscribe);
    Act_Watch_Send->setObjectName(QStringLiteral("Act_Watch_Send"));
    TW_Watch_Subscribe->addAction(Act_Watch_Send);
    TW_Watch_Subscribe->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The menu entry and the button both act on the current line; with no line current,
    // currentSubscribeRow gives 0, which sendTestValue refuses.
    connect(Act_Watch_Send, &QAction::triggered, this, [this] { sendTestValue(currentSubscribeRow()); });
    auto* value_label = new QLabel(tr("Test value:"), subscribe_page);
    E_Watch_Value = new QLineEdit(subscribe_page);
    E_Watch_Value->setObjectName(QStringLiteral("E_Watch_Value"));
    E_Watch_Value->setPlaceholderText(tr("the value in place of $VALUE$"));
    Btn_Watch_Send = new QPushButton(tr("Send a test value..."), subscribe_page);
    Btn_Watch_Send->setObjectName(QStringLiteral("Btn_Watch_Send"));
    // Not auto-default, so having focus does not make it the dialog's default button for Enter.
    Btn_Watch_Send->setAutoDefault(false);
    connect(Btn_Watch_Send, &QPushButton::clicked, this, [this] { sendTestValue(currentSubscribeRow()); });
    auto* send_line = new QHBoxLayout;
    send_line->addWidget(value_label);
    send_line->addWidget(E_Watch_Value, 1);
    send_line->addWidget(Btn_Watch_Send);
    auto* subscribe_layout = new QVBoxLayout(subscribe_page);
    subscribe_layout->setContentsMargins(0, 4, 0, 0);
    subscribe_layout->addWidget(TW_Watch_Subscribe, 1);
    subscribe_layout->addLayout(send_line);

    PC_Watch = new QTabWidget(this);
    PC_Watch->setObjectName(QStringLiteral("PC_Watch"));
    PC_Watch->addTab(TV_Watch, tr("Publish topics"));
    PC_Watch->addTab(subscribe_page, tr("Subscribe topics"));

    M_Watch_Lines = new QPlainTextEdit(this);
    M_Watch_Lines->setObjectName(QStringLiteral("M_Watch_Lines"));
    M_Watch_Lines->setReadOnly(true);
    M_Watch_Lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The lines of a long watch are kept to the last ones; the log keeps every message.
    M_Watch_Lines->setMaximumBlockCount(5000);
    // Tab moves focus instead of typing a tab character; the shared filter below handles the Tab
    // keys.
    M_Watch_Lines->setTabChangesFocus(true);
    // One filter, owned by the dialog, serves all three widgets.
    auto* leave_on_tab = new LeaveOnTab(this);
    TV_Watch->installEventFilter(leave_on_tab);
    TW_Watch_Subscribe->installEventFilter(leave_on_tab);
    M_Watch_Lines->installEventFilter(leave_on_tab);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(PC_Watch);
    splitter->addWidget(M_Watch_Lines);
    // The pages get four parts of extra height to the lines' one.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    // The bar creates the three buttons and writes them through the given pointers.
    QWidget* P_Button = right_button_bar(this, "P_Bottom", Bottom_Panel_Height,
                                         {{&Btn_Watch_Report, "Btn_Watch_Report"},
                                          {&Btn_Watch_SaveLog, "Btn_Watch_SaveLog"},
                                          {&Btn_Watch_Close, "Btn_Watch_Close"}},
                                         Button_Width, Button_Height);
    Btn_Watch_Report->setText(tr("Acceptance report..."));
    Btn_Watch_Report->setToolTip(
        tr("Save the acceptance report of the project with this watch as PDF or HTML"));
    // Read once here: a report maker set after this window was built does not show the button.
    Btn_Watch_Report->setVisible(static_cast<bool>(acceptance_report()));
    connect(Btn_Watch_Report, &QPushButton::clicked, this, [this] {
        // The watch as it stands now; it goes on while the report is saved.
        if (const Watch_Acceptance_Report& make = acceptance_report())
            make(this, plan_->project, run_->summary());
    });
    Btn_Watch_SaveLog->setText(tr("Save log..."));
    Btn_Watch_SaveLog->setToolTip(tr("Write every message so far to a CSV file"));
    connect(Btn_Watch_SaveLog, &QPushButton::clicked, this, &TFWatch::saveLog);
    Btn_Watch_Close->setText(tr("Close"));
    Btn_Watch_Close->setToolTip(tr("End the connection and close the window"));
    connect(Btn_Watch_Close, &QPushButton::clicked, this, &TFWatch::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(P_Title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(L_Watch_Status);
    body->addWidget(E_Watch_Filter);
    body->addWidget(splitter, 1);
    layout->addLayout(body, 1);
    layout->addWidget(P_Button);

    // The timer is created stopped; start() and sendTestValue start it.
    batch_timer_ = new QTimer(this);
    batch_timer_->setInterval(Batch_Ms);
    connect(batch_timer_, &QTimer::timeout, this, &TFWatch::takeBatch);
    L_Watch_Status->setText(tr("Connecting to the broker..."));
    press_buttons_on_enter(this);
}

TFWatch::~TFWatch() {
    // Both threads use this; a joinable std::thread destroyed unjoined calls std::terminate.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    if (sender_.joinable())
        sender_.join();
}

// setModal plus show, not exec, so the caller returns at once while input to other windows is
// blocked.
void TFWatch::start() {
    setModal(true);
    show();
    running_ = true;
    batch_timer_->start();
    // running_ is set before the thread starts; done_ is written last by the thread and read by
    // takeBatch on the GUI thread.
    worker_ = std::thread([this] {
        run_->run(ProbeControl{&cancel_}, std::nullopt, [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(lines_lock_);
            pending_lines_.push_back(line);
        });
        done_ = true;
    });
}

void TFWatch::takeBatch() {
    // One batch a timer period: the table repaints at most ten times a second however fast the
    // messages come.
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(lines_lock_);
        // The swap holds the lock only briefly and leaves the queue empty for both threads to
        // refill.
        lines.swap(pending_lines_);
    }
    for (const std::string& line : lines)
        M_Watch_Lines->appendPlainText(qs(line));
    takeChanges();
    // After finished() the status keeps its final text and is no longer overwritten.
    if (running_)
        L_Watch_Status->setText(statusText());
    // done_ is set just before the worker returns, so the join in finished() waits only briefly.
    if (running_ && done_)
        finished();
    // Same hand-off for the test-value thread.
    if (sending_ && send_done_)
        sendDone();
}

void TFWatch::takeChanges() {
    const WatchRun::Changes changes = run_->takeChanges();
    // Each entry updates one subscribe line, e.g. 12 messages with 3 retained shows "12 (+3
    // retained)", with 0 retained just "12".
    for (const auto& [index, sent] : changes.to_gateway) {
        const int line = static_cast<int>(index);
        TW_Watch_Subscribe->item(line, SubMessages)
            ->setText(sent.retained > 0
                          ? tr("%1 (+%2 retained)")
                                .arg(QString::number(sent.messages), QString::number(sent.retained))
                          : QString::number(sent.messages));
        TW_Watch_Subscribe->item(line, SubPayload)
            ->setText(sent.retained_only ? tr("(retained from before) %1").arg(qs(sent.last_payload))
                                         : qs(sent.last_payload));
    }
    model_->apply(changes, std::chrono::steady_clock::now());
    // A line whose state or payload changed is shown or hidden as the filter says.
    const bool changed = !changes.rows.empty() || changes.unexpected_changed || !changes.to_gateway.empty();
    if (changed && !E_Watch_Filter->text().isEmpty())
        applyFilter(E_Watch_Filter->text());
}

void TFWatch::applyFilter(const QString& text) {
    // proxy_ is always the WatchFilterProxy made in the constructor, so the cast holds.
    static_cast<WatchFilterProxy*>(proxy_)->setFilterFixedString(text);
    static_cast<WatchFilterProxy*>(proxy_)->refilter();
    // The subscribe page shows the lines of which a cell holds the text.
    for (int line = 0; line < TW_Watch_Subscribe->rowCount(); ++line) {
        // With an empty text every line is shown; otherwise the scan stops at the first cell that
        // holds the text, ignoring case.
        bool shown = text.isEmpty();
        for (int c = 0; c < SubCount && !shown; ++c)
            if (const QTableWidgetItem* item = TW_Watch_Subscribe->item(line, c))
                shown = item->text().contains(text, Qt::CaseInsensitive);
        TW_Watch_Subscribe->setRowHidden(line, !shown);
    }
}

QString TFWatch::statusText() const {
    const WatchSummary s = run_->summary();
    // Protocol 0 means no session yet.
    if (s.protocol == 0)
        return tr("Connecting to the broker...");
    return tr("%1 of %2 topics live, %3 messages, MQTT %4; watching for %5")
        .arg(s.live)
        .arg(s.counted)
        .arg(s.messages +
             [&] {
                 // Messages on unexpected topics are added to the watched ones, e.g. 100 watched,
                 // 2 not listed and two topics of 3 and 4 give 109.
                 std::uint64_t n = s.unexpected_not_listed;
                 for (const UnexpectedTopic& t : s.unexpected)
                     n += t.messages;
                 return n;
             }())
        .arg(s.protocol == 5 ? QStringLiteral("5") : QStringLiteral("3.1.1"))
        .arg(qs(tenths(s.watched)));
}

void TFWatch::setAcceptanceReport(Watch_Acceptance_Report make) {
    // Windows already open still read the new value when their button is clicked.
    acceptance_report() = std::move(make);
}

// Reached from takeBatch once done_ is set; running_ turns false before takeChanges so the last
// status line comes from the summary below.
void TFWatch::finished() {
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    // Picks up the changes made after the last batch.
    takeChanges();
    const WatchSummary summary = run_->summary();
    const QString lines = joined(summary_lines(summary));
    M_Watch_Lines->appendPlainText(lines);
    L_Watch_Status->setText(summary.failure.empty() ? tr("The watch has ended. %1").arg(statusText())
                                                    : tr("The watch has ended: %1").arg(qs(summary.failure)));
    // The send stays: it connects on its own.
    if (!sending_)
        batch_timer_->stop();
}

QString TFWatch::linesText() const {
    return M_Watch_Lines->toPlainText();
}

void TFWatch::saveLog() {
    // The name is "watch-" plus the first 19 characters of the local ISO 8601 stamp with every ':'
    // turned to '-', e.g. "12:30:05" becomes "12-30-05".
    const std::string stamp = iso8601_local(std::chrono::system_clock::now());
    std::string name = "watch-" + stamp.substr(0, 19) + ".csv";
    std::replace(name.begin(), name.end(), ':', '-');
    const QString chosen = platform_.files.saveFile(this, tr("Save log"), path_qs(plan_->project / name),
                                                    tr("CSV files (*.csv)"));
    // An empty choice means the dialog was cancelled; nothing is written.
    if (chosen.isEmpty())
        return;
    if (const Status saved = run_->saveLog(to_path(chosen)); !saved) {
        platform_.boxes.error(this, tr("The log was not written: %1").arg(qs(saved.error().message)));
        return;
    }
    // The line is added only after the log was written without error.
    M_Watch_Lines->appendPlainText(
        tr("the log of %1 messages is in %2").arg(QString::number(run_->logged()), chosen));
}

int TFWatch::currentSubscribeRow() const {
    const int at = TW_Watch_Subscribe->currentRow();
    // Out of range or no current line both give 0, a row number sendTestValue refuses.
    if (at < 0 || static_cast<std::size_t>(at) >= plan_->subscribe.size())
        return 0;
    return plan_->subscribe[static_cast<std::size_t>(at)].row;
}

// Refused while a send is running, for row 0, or when plan_send rejects the value; each case shows
// an error box and sends nothing.
bool TFWatch::sendTestValue(int row) {
    if (sending_) {
        platform_.boxes.error(this, tr("A test value is still on its way; wait for its read-back."));
        return false;
    }
    if (row == 0) {
        platform_.boxes.error(this, tr("Choose a subscribe topic first."));
        return false;
    }
    const Result<SendPlan> send = plan_send(*plan_, row, E_Watch_Value->text().toStdString(), false);
    if (!send) {
        platform_.boxes.error(this, qs(send.error().message));
        return false;
    }
    // Writing to a plant is a deliberate act: Enter alone answers No.
    const QString question =
        tr("%1\n\nSend this test value now? It can move a machine.").arg(joined(send_plan_lines(*send)));
    // Only an explicit Yes goes on; the box's default answer is No.
    if (platform_.boxes.yesNoDefaultNo(this, question) != MessageBoxes::Answer::Yes)
        return false;
    sending_ = true;
    // Reset before the thread starts, so takeBatch does not see the previous send's true.
    send_done_ = false;
    Btn_Watch_Send->setEnabled(false);
    Act_Watch_Send->setEnabled(false);
    // Restarts the timer even after the watch ended, so the send's lines and end are still taken.
    batch_timer_->start();
    if (sender_.joinable())
        sender_.join();
    // The SendPlan is copied into the thread; its lines share the watch's queue with a "send: "
    // prefix.
    sender_ = std::thread([this, plan = *send] {
        send_test_value(*plan_, plan, platform_.probes, ProbeControl{&cancel_},
                        [this](const std::string& line) {
                            std::lock_guard<std::mutex> hold(lines_lock_);
                            pending_lines_.push_back("send: " + line);
                        });
        send_done_ = true;
    });
    return true;
}

void TFWatch::sendDone() {
    if (sender_.joinable())
        sender_.join();
    sending_ = false;
    Btn_Watch_Send->setEnabled(true);
    Act_Watch_Send->setEnabled(true);
    // With the watch still running, the timer keeps going for it.
    if (!running_)
        batch_timer_->stop();
}

void TFWatch::reject() {
    // The connection ends at once: every wait of the watch and of a test value looks at the cancel.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    if (sender_.joinable())
        sender_.join();
    if (running_ || sending_)
        takeBatch();
    // Stopped in any case; the destructor's joins then have nothing left to wait for.
    batch_timer_->stop();
    QDialog::reject();
}

TFWatch* open_watch(QWidget* parent, const std::filesystem::path& project, Platform platform) {
    Result<WatchPlan> plan = load_watch_plan(project);
    // A plan that fails to load or has no publish row gives an error box and nullptr, and no
    // window is made.
    if (!plan) {
        platform.boxes.error(parent,
                             TFWatch::tr("The project cannot be watched: %1").arg(qs(plan.error().message)));
        return nullptr;
    }
    if (plan->rows.empty()) {
        platform.boxes.error(parent, TFWatch::tr("The project has no publish topic to watch."));
        return nullptr;
    }
    auto* window = new TFWatch(std::make_unique<WatchPlan>(std::move(*plan)), platform, parent);
    // The window frees itself when closed, so the returned pointer is only good while it is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->start();
    return window;
}

} // namespace kt

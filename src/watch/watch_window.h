#pragma once

#include "shell/platform.h"
#include "watch/watch_plan.h"
#include "watch/watch_run.h"
#include "watch/watch_table_model.h"

#include <QDialog>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;

// "Watch the broker": the running gateway's publish topics watched on the project's broker, live,
// in a sortable and filterable table coloured by state, with the lines of what happened below it
// and the project's subscribe topics on a second page, from which a test value is sent (after a
// question whose default is No). The connection runs on a thread of its own; the table takes its
// changes in batches, at most ten a second. "Save log..." writes every message so far; Close ends
// the connection.
namespace kt {

/// Makes the acceptance report of `project` with the watch as it stands in `summary`.
using Watch_Acceptance_Report =
    std::function<void(QWidget* parent, const std::filesystem::path& project, const WatchSummary& summary)>;

class TFWatch : public QDialog {
    Q_OBJECT

public:
    /// Offers "Acceptance report..." in every watch window opened from now on; the composition
    /// root sets it, since the report is made above the watch. Empty: no such button.
    static void setAcceptanceReport(Watch_Acceptance_Report make);

    /// The repaint period of the table: at most ten batches a second.
    static constexpr int Batch_Ms = 100;

    TFWatch(std::unique_ptr<WatchPlan> plan, Platform platform, QWidget* parent = nullptr);
    /// Ends the connection and waits for its thread (every wait of the watch is bounded).
    ~TFWatch() override;

    /// Shows the window (modal, without blocking the caller) and starts the watch.
    void start();

    /// Takes the watch's changes since the last batch into the table (the timer calls it).
    void takeBatch();
    /// Writes the log of every message so far to a file chosen in the save dialog.
    void saveLog();
    /// Sends the value of the value box on the subscribe row `row` (counting from 1), after asking;
    /// false when nothing was sent (refused, answered No, or a test value still on its way).
    bool sendTestValue(int row);
    /// The subscribe row of the subscribe table's current line, 0 when none.
    int currentSubscribeRow() const;

    bool running() const { return running_; }
    bool sending() const { return sending_; }
    QLineEdit* filterBox() const { return E_Watch_Filter; }
    QLineEdit* valueBox() const { return E_Watch_Value; }
    QPushButton* saveLogButton() const { return Btn_Watch_SaveLog; }
    QPushButton* reportButton() const { return Btn_Watch_Report; }
    QPushButton* closeButton() const { return Btn_Watch_Close; }
    WatchTableModel* model() const { return model_; }
    QTableView* table() const { return TV_Watch; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    QTableWidget* subscribeTable() const { return TW_Watch_Subscribe; }
    QLabel* status() const { return L_Watch_Status; }
    QString linesText() const;
    const WatchRun& run() const { return *run_; }

    /// Close, Escape and the close box end the watch and close the window.
    void reject() override;

    /// Shows the lines of both pages of which a cell holds `text` (all when it is empty).
    void applyFilter(const QString& text);

private:
    void finished();
    /// Takes the watch's changes into both pages.
    void takeChanges();
    void sendDone();
    QString statusText() const;

    std::unique_ptr<WatchPlan> plan_;
    Platform platform_;
    std::unique_ptr<WatchRun> run_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    bool running_ = false;
    std::thread sender_;
    std::atomic<bool> send_done_{false};
    bool sending_ = false;
    std::mutex lines_lock_;
    std::vector<std::string> pending_lines_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Watch_Status = nullptr;
    QLineEdit* E_Watch_Filter = nullptr;
    QTabWidget* PC_Watch = nullptr;
    QTableView* TV_Watch = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    WatchTableModel* model_ = nullptr;
    QTableWidget* TW_Watch_Subscribe = nullptr;
    QLineEdit* E_Watch_Value = nullptr;
    QPushButton* Btn_Watch_Send = nullptr;
    QPlainTextEdit* M_Watch_Lines = nullptr;
    QPushButton* Btn_Watch_Report = nullptr;
    QPushButton* Btn_Watch_SaveLog = nullptr;
    QPushButton* Btn_Watch_Close = nullptr;
    QAction* Act_Watch_Send = nullptr;
    QTimer* batch_timer_ = nullptr;
};

/// Reads the project's documents and opens the watch window over `parent`; a project that cannot
/// be watched (a document the compile refuses, no publish topic) is said in an error box instead.
/// Returns the window, or nothing.
TFWatch* open_watch(QWidget* parent, const std::filesystem::path& project, Platform platform);

} // namespace kt

#pragma once

#include "common/result.h"
#include "report/report_print.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

// The window of "Acceptance report..." while the report is made: the making runs on a thread of
// its own, the window shows what it does and how far it is, and Cancel stops it; the rest of the
// program keeps painting. save_acceptance_report (report_window.h) uses it.
namespace kt {

class ReportProgress : public QDialog {
    Q_OBJECT

public:
    /// What the making has reached, reported from its thread.
    enum class Stage { Gathering, LayingOut, Writing };
    using Progress = std::function<void(Stage stage, int done, int total)>;
    /// The making: it looks at `cancel` between its steps and gives the file's bytes.
    using Job = std::function<Result<std::string>(const std::atomic<bool>& cancel, const Progress& progress)>;

    ReportProgress(QWidget* parent, Job job);
    /// Cancels a running job and waits for it (it looks at `cancel` at least once a page).
    ~ReportProgress() override;

    /// Shows the window (modal) and runs the job until it ends; gives its result, or nothing
    /// when the user cancelled.
    std::optional<Result<std::string>> run();

    /// Cancel, Escape and the close box: the job is cancelled, and the window closes once it
    /// has stopped.
    void reject() override;

private:
    void showProgress(Stage stage, int done, int total);
    void jobDone(Result<std::string> result);

    Job job_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    std::optional<Result<std::string>> result_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Report_Status = nullptr;
    QProgressBar* PB_Report = nullptr;
    QPushButton* Btn_Report_Cancel = nullptr;
};

} // namespace kt

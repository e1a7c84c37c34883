/*
 * Runs a report job on a worker thread while this modal dialog shows its stage and a progress bar.
 * run starts the thread and enters exec. The job's progress calls and its result are posted back
 * onto the dialog's event queue, so showProgress and jobDone touch widgets only on the dialog's
 * thread. jobDone stores the result and closes the dialog; run then joins the thread and gives
 * back the result, or nothing after a cancel. While the job runs, reject only sets cancel_, so the
 * window stays open until the job returns.
 */
#include "report/report_progress.h"

#include "shell/window_style.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 440;
constexpr int Button_Width = 90;
constexpr int Button_Height = 26;
// The bar runs over the whole making: the facts, the layout and the pages in these shares.
constexpr int Bar_End = 1000;
// The bar's shares are 0–100 for gathering, 100–400 for laying out and 400–1000 for writing.
constexpr int Gathered = 100;
constexpr int Laid_Out = 400;

} // namespace

ReportProgress::ReportProgress(QWidget* parent, Job job) : QDialog(parent), job_(std::move(job)) {
    setObjectName(QStringLiteral("FReport_Progress"));
    setWindowTitle(tr("Making the acceptance report"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    apply_window_style(this);

    // title_panel hands its labels back through L_SW_Code and L_SW_Desc, so L_SW_Desc is set only
    // after this call.
    QWidget* P_Title = title_panel(this, L_SW_Code, L_SW_Desc);
    L_SW_Desc->setText(tr("Acceptance report"));
    L_Report_Status = new QLabel(tr("Gathering the facts of the project..."), this);
    L_Report_Status->setObjectName(QStringLiteral("L_Report_Status"));
    PB_Report = new QProgressBar(this);
    PB_Report->setObjectName(QStringLiteral("PB_Report"));
    PB_Report->setRange(0, Bar_End);
    PB_Report->setValue(0);
    QWidget* P_Button =
        right_button_bar(this, "P_Bottom", Bottom_Panel_Height, {{&Btn_Report_Cancel, "Btn_Report_Cancel"}},
                         Button_Width, Button_Height);
    Btn_Report_Cancel->setText(tr("Cancel"));
    // Cancel goes through the overriding reject, which asks a running job to stop rather than
    // closing the window.
    connect(Btn_Report_Cancel, &QPushButton::clicked, this, &ReportProgress::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(P_Title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->addWidget(L_Report_Status);
    body->addWidget(PB_Report);
    layout->addLayout(body, 1);
    layout->addWidget(P_Button);
    setFixedWidth(Client_Width);
}

ReportProgress::~ReportProgress() {
    // Setting cancel and joining keeps the thread from outliving the dialog whose members it reads
    // and posts to.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

std::optional<Result<std::string>> ReportProgress::run() {
    // running_ is set before the thread starts, so an early Cancel only raises the flag.
    running_ = true;
    // Progress and the result reach the window through its event queue; the window waits for
    // the thread before it goes.
    Progress progress = [this](Stage stage, int done, int total) {
        // A queued call posts the update from the worker to the dialog's thread, where it runs.
        QMetaObject::invokeMethod(
            this, [this, stage, done, total] { showProgress(stage, done, total); }, Qt::QueuedConnection);
    };
    worker_ = std::thread([this, progress] {
        Result<std::string> result = job_(cancel_, progress);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)]() mutable { jobDone(std::move(result)); },
            Qt::QueuedConnection);
    });
    // exec returns once jobDone accepts or rejects the window.
    exec();
    if (worker_.joinable())
        worker_.join();
    // After a cancel, nothing is returned, even when the job finished with a result.
    if (cancel_)
        return std::nullopt;
    return std::move(result_);
}

void ReportProgress::showProgress(Stage stage, int done, int total) {
    // Progress is ignored after a cancel, which keeps "Cancelling..." shown, and after the job has
    // ended.
    if (cancel_ || !running_)
        return;
    // A share of the stage, clamped to 1 and 0 when total is 0. For example, Writing 3 of 6 gives
    // 0.5, so the bar shows 400 + 0.5 * 600 = 700.
    const double part = total > 0 ? static_cast<double>(std::min(done, total)) / total : 0.0;
    switch (stage) {
    case Stage::Gathering:
        L_Report_Status->setText(tr("Gathering the facts of the project..."));
        PB_Report->setValue(static_cast<int>(part * Gathered));
        break;
    case Stage::LayingOut:
        L_Report_Status->setText(tr("Laying out the pages..."));
        PB_Report->setValue(Gathered + static_cast<int>(part * (Laid_Out - Gathered)));
        break;
    case Stage::Writing:
        L_Report_Status->setText(tr("Writing page %1 of %2...").arg(done).arg(total));
        PB_Report->setValue(Laid_Out + static_cast<int>(part * (Bar_End - Laid_Out)));
        break;
    }
}

void ReportProgress::jobDone(Result<std::string> result) {
    running_ = false;
    result_ = std::move(result);
    if (cancel_) {
        // Closing through QDialog::reject ends exec without acceptance; run then returns nothing
        // because cancel_ is set.
        QDialog::reject();
        return;
    }
    // The bar is filled before accepting, since the last progress post may not reach Bar_End.
    PB_Report->setValue(Bar_End);
    accept();
}

void ReportProgress::reject() {
    // When no job runs, Cancel, Escape and the close box close the window normally.
    if (!running_) {
        QDialog::reject();
        return;
    }
    cancel_ = true;
    L_Report_Status->setText(tr("Cancelling..."));
    Btn_Report_Cancel->setEnabled(false);
}

} // namespace kt

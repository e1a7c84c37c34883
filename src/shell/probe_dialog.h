#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The window of a test against the real broker or Modbus devices: the test runs on a thread of
// its own while this window shows its progress, the seconds passed and its lines, and Cancel
// stops it; the window that asked stays responsive. The results wrap, the window can be
// resized and everything it shows can be copied. The parameter window and the access window
// use it.
namespace kt {

class ProbeDialog : public QDialog {
    Q_OBJECT

public:
    /// Reports one line of a running test; may be called from the test's thread.
    using Report = std::function<void(const QString& line)>;
    /// The test: it looks at `cancel` between its steps and reports each result as a line.
    using Job = std::function<void(const std::atomic<bool>& cancel, const Report& report)>;

    /// What the window says when the test was cancelled after `done` of its steps.
    using CancelledText = std::function<QString(int done)>;

    /// `steps`: the lines the job will report (the progress bar's end), 0 when unknown.
    ProbeDialog(QWidget* parent, const QString& title, const QString& waiting, int steps, Job job);
    /// Cancels a running test and waits for it (every wait of a test is bounded).
    ~ProbeDialog() override;

    /// A line shown before the results (a value the test uses other than configured); call it
    /// before start(). It is no step of the test.
    void addNote(const QString& note);
    /// A live view: each reported line (which may hold several) replaces what the results show,
    /// and the button that cancels says "Stop". Call it before start().
    void setLive() { live_ = true; }
    /// Replaces "Cancelled after N s." as what a cancelled test says.
    void setCancelledText(CancelledText text) { cancelled_text_ = std::move(text); }

    /// Shows the window (modal, without blocking the caller) and starts the test.
    void start();

    bool running() const { return running_; }
    /// The lines reported so far.
    QStringList lines() const { return lines_; }
    /// Everything the results show: the notes, the lines and what a cancel said.
    QString resultsText() const;
    /// Puts the selected part of the results, or all of them, on the clipboard.
    void copyResults();

    /// Cancel, Escape and the close box: a running test is cancelled, and the window stays
    /// until it has stopped; afterwards it closes.
    void reject() override;

signals:
    /// The test has ended (done or cancelled).
    void jobFinished();

private:
    void addLine(const QString& line);
    void jobDone();
    void showWaiting();

    Job job_;
    int steps_;
    QString waiting_;
    CancelledText cancelled_text_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    bool live_ = false;
    QString notes_; ///< the notes, kept above a live view's text
    QStringList lines_;
    QElapsedTimer clock_;
    QTimer* ticker_ = nullptr;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Probe_Status = nullptr;
    QPlainTextEdit* M_Probe_Lines = nullptr;
    QProgressBar* PB_Probe = nullptr;
    QPushButton* Btn_Probe_Copy = nullptr;
    QPushButton* Btn_Probe_Close = nullptr;
};

} // namespace kt

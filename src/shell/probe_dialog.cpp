#include "shell/probe_dialog.h"

#include "shell/button_keys.h"
#include "shell/window_style.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 620;
constexpr int Client_Height = 320;
constexpr int Least_Width = 380;
constexpr int Least_Height = 240;
constexpr int Button_Width = 90;
constexpr int Button_Height = 26;

} // namespace

ProbeDialog::ProbeDialog(QWidget* parent, const QString& title, const QString& waiting, int steps, Job job)
    : QDialog(parent), job_(std::move(job)), steps_(steps), waiting_(waiting) {
    setObjectName(QStringLiteral("FProbe"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);
    // The results are as long as the broker's or device's answer: the window grows with them.
    resize(Client_Width, Client_Height);
    setMinimumSize(Least_Width, Least_Height);
    setSizeGripEnabled(true);

    QWidget* P_Title = title_panel(this, L_SW_Code, L_SW_Desc);
    L_SW_Desc->setText(title);
    L_Probe_Status = new QLabel(waiting, this);
    L_Probe_Status->setObjectName(QStringLiteral("L_Probe_Status"));
    L_Probe_Status->setWordWrap(true);
    L_Probe_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PB_Probe = new QProgressBar(this);
    PB_Probe->setObjectName(QStringLiteral("PB_Probe"));
    PB_Probe->setRange(0, steps_); // 0 to 0 shows a busy bar
    PB_Probe->setValue(0);
    M_Probe_Lines = new QPlainTextEdit(this);
    M_Probe_Lines->setObjectName(QStringLiteral("M_Probe_Lines"));
    M_Probe_Lines->setReadOnly(true);
    M_Probe_Lines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long line (a TLS reason, an exception's name, many values) wraps; a word longer than the
    // window breaks anywhere rather than run off its edge.
    M_Probe_Lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    M_Probe_Lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QWidget* P_Button =
        right_button_bar(this, "P_Bottom", Bottom_Panel_Height,
                         {{&Btn_Probe_Copy, "Btn_Probe_Copy"}, {&Btn_Probe_Close, "Btn_Probe_Close"}},
                         Button_Width, Button_Height);
    Btn_Probe_Copy->setText(tr("Copy"));
    Btn_Probe_Copy->setToolTip(tr("Copy the selected results, or all of them"));
    connect(Btn_Probe_Copy, &QPushButton::clicked, this, &ProbeDialog::copyResults);
    Btn_Probe_Close->setText(tr("Cancel"));
    connect(Btn_Probe_Close, &QPushButton::clicked, this, &ProbeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(P_Title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(L_Probe_Status);
    body->addWidget(PB_Probe);
    body->addWidget(M_Probe_Lines, 1);
    layout->addLayout(body, 1);
    layout->addWidget(P_Button);

    // Every second of a wait is shown, so that a long one is seen to go on.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &ProbeDialog::showWaiting);
    press_buttons_on_enter(this);
}

ProbeDialog::~ProbeDialog() {
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ProbeDialog::addNote(const QString& note) {
    notes_ += note + QLatin1Char('\n');
    M_Probe_Lines->appendPlainText(note);
}

void ProbeDialog::start() {
    setModal(true);
    show();
    running_ = true;
    if (live_)
        Btn_Probe_Close->setText(tr("Stop"));
    clock_.start();
    ticker_->start();
    // The lines reach the window through its event queue; Qt drops them when the window is
    // gone, and the window waits for the thread before it goes.
    Report report = [this](const QString& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { addLine(line); }, Qt::QueuedConnection);
    };
    worker_ = std::thread([this, report] {
        job_(cancel_, report);
        QMetaObject::invokeMethod(
            this, [this] { jobDone(); }, Qt::QueuedConnection);
    });
}

void ProbeDialog::showWaiting() {
    if (!running_)
        return;
    const qint64 seconds = clock_.elapsed() / 1000;
    L_Probe_Status->setText(tr("%1 (%2 s so far)")
                                .arg(cancel_ ? (live_ ? tr("Stopping...") : tr("Cancelling...")) : waiting_,
                                     QString::number(seconds)));
}

void ProbeDialog::addLine(const QString& line) {
    if (live_) {
        // The view stays where the user scrolled it while its text is replaced.
        QScrollBar* bar = M_Probe_Lines->verticalScrollBar();
        const int at = bar->value();
        lines_ = QStringList{line};
        M_Probe_Lines->setPlainText(notes_ + line);
        bar->setValue(at);
        return;
    }
    lines_ << line;
    M_Probe_Lines->appendPlainText(line);
    if (steps_ > 0)
        PB_Probe->setValue(std::min<int>(static_cast<int>(lines_.size()), steps_));
}

void ProbeDialog::jobDone() {
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    ticker_->stop();
    if (cancel_) {
        // The bar stays where the test stopped: a cancelled test is no finished one.
        if (steps_ == 0)
            PB_Probe->setRange(0, 1);
        const int done = static_cast<int>(lines_.size());
        const QString said = cancelled_text_ ? cancelled_text_(done)
                                             : tr("Cancelled after %1 s.").arg(clock_.elapsed() / 1000);
        L_Probe_Status->setText(said);
        M_Probe_Lines->appendPlainText(said);
    } else {
        if (steps_ == 0)
            PB_Probe->setRange(0, 1);
        PB_Probe->setValue(PB_Probe->maximum());
        L_Probe_Status->setText(tr("Done."));
    }
    Btn_Probe_Close->setText(tr("Close"));
    Btn_Probe_Close->setEnabled(true);
    emit jobFinished();
}

QString ProbeDialog::resultsText() const {
    return M_Probe_Lines->toPlainText();
}

void ProbeDialog::copyResults() {
    const QString selected = M_Probe_Lines->textCursor().selectedText();
    // A selection across lines holds paragraph separators in place of line ends.
    QString text = selected.isEmpty() ? resultsText() : selected;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QApplication::clipboard()->setText(text);
}

void ProbeDialog::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    cancel_ = true;
    L_Probe_Status->setText(live_ ? tr("Stopping...") : tr("Cancelling..."));
    Btn_Probe_Close->setEnabled(false);
}

} // namespace kt

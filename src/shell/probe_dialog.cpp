#include "shell/probe_dialog.h"

#include "shell/button_keys.h"
#include "shell/window_style.h"

#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 620;
constexpr int Client_Height = 320;
constexpr int Button_Width = 90;
constexpr int Button_Height = 26;

} // namespace

ProbeDialog::ProbeDialog(QWidget* parent, const QString& title, const QString& waiting, int steps, Job job)
    : QDialog(parent), job_(std::move(job)), steps_(steps) {
    setObjectName(QStringLiteral("FProbe"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);
    setFixedSize(Client_Width, Client_Height);

    QWidget* P_Title = title_panel(this, L_SW_Code, L_SW_Desc);
    L_SW_Desc->setText(title);
    L_Probe_Status = new QLabel(waiting, this);
    L_Probe_Status->setObjectName(QStringLiteral("L_Probe_Status"));
    L_Probe_Status->setWordWrap(true);
    PB_Probe = new QProgressBar(this);
    PB_Probe->setObjectName(QStringLiteral("PB_Probe"));
    PB_Probe->setRange(0, steps_); // 0 to 0 shows a busy bar
    M_Probe_Lines = new QPlainTextEdit(this);
    M_Probe_Lines->setObjectName(QStringLiteral("M_Probe_Lines"));
    M_Probe_Lines->setReadOnly(true);
    M_Probe_Lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    QWidget* P_Button = button_bar(this, "P_Bottom", Bottom_Panel_Height,
                                   {{&Btn_Probe_Close, "Btn_Probe_Close", Client_Width - Button_Width - 12,
                                     Button_Width, Button_Height}});
    Btn_Probe_Close->setText(QStringLiteral("Cancel"));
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
    press_buttons_on_enter(this);
}

ProbeDialog::~ProbeDialog() {
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ProbeDialog::start() {
    setModal(true);
    show();
    running_ = true;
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

void ProbeDialog::addLine(const QString& line) {
    lines_ << line;
    M_Probe_Lines->appendPlainText(line);
    if (steps_ > 0)
        PB_Probe->setValue(std::min<int>(static_cast<int>(lines_.size()), steps_));
}

void ProbeDialog::jobDone() {
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    if (steps_ == 0)
        PB_Probe->setRange(0, 1);
    PB_Probe->setValue(PB_Probe->maximum());
    L_Probe_Status->setText(cancel_ ? QStringLiteral("Cancelled.") : QStringLiteral("Done."));
    Btn_Probe_Close->setText(QStringLiteral("Close"));
    Btn_Probe_Close->setEnabled(true);
    emit jobFinished();
}

void ProbeDialog::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    cancel_ = true;
    L_Probe_Status->setText(QStringLiteral("Cancelling..."));
    Btn_Probe_Close->setEnabled(false);
}

} // namespace kt

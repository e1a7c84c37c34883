#include "tables/fill_series_dialog.h"

#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace kt {

namespace {

constexpr int Client_Width = 460;
// What a window manager's frame and title bar may take around the dialog before it was shown.
constexpr int Frame_Allowance = 40;
// The most a step may add; a larger step leaves any table's numbers at once.
constexpr int Max_Amount = 1000000;

bool takes_amount(SeriesStep step) {
    return step == SeriesStep::Add || step == SeriesStep::NextTopic;
}

// How a column goes on, as its list names it.
QString step_caption(const TextTable& texts, const Grid& grid, const SeriesColumn& step) {
    switch (step.step) {
    case SeriesStep::Copy:
        return FillSeriesDialog::tr("Copy");
    case SeriesStep::Add:
        return FillSeriesDialog::tr("Add");
    case SeriesStep::AddColumn:
        return FillSeriesDialog::tr("Add %1").arg(qs(column_title(texts, grid, step.by)));
    case SeriesStep::RuleBytes:
        return FillSeriesDialog::tr("Add the bytes of the rule");
    case SeriesStep::NextTopic:
        return FillSeriesDialog::tr("Next topic");
    }
    return {};
}

} // namespace

FillSeriesDialog::FillSeriesDialog(const TextTable& texts, QWidget* parent) : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("FFillSeries"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    apply_window_style(this);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(4);
    P_Title = title_panel(this, L_SW_Code, L_SW_Desc);
    frame->addWidget(P_Title);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SB_Steps"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    P_Steps = new QWidget(scroll_);
    P_Steps->setObjectName(QStringLiteral("P_Steps"));
    scroll_->setWidget(P_Steps);
    frame->addWidget(scroll_, 1);
    P_Bottom = bottom_panel(this, Btn_OK, Btn_Cancel);
    frame->addWidget(P_Bottom);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    press_buttons_on_enter(this);
    resize(Client_Width, 300);
    retranslate();
}

void FillSeriesDialog::retranslate() {
    setWindowTitle(tr("Fill Series"));
    L_SW_Desc->setText(tr("Fill Series: the first selected row goes on into the rows below it"));
    Btn_OK->setText(tr("OK"));
    Btn_Cancel->setText(tr("Cancel"));
}

void FillSeriesDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void FillSeriesDialog::setBlock(const Grid& grid, const CellBlock& block) {
    delete P_Steps->layout();
    for (QWidget* child : P_Steps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    lines_.clear();
    auto* layout = new QGridLayout(P_Steps);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(new QLabel(tr("Column"), P_Steps), 0, 0);
    layout->addWidget(new QLabel(tr("Each row below"), P_Steps), 0, 1);
    layout->addWidget(new QLabel(tr("By"), P_Steps), 0, 2);
    for (const int column : block.columns) {
        Line line{series_choices(grid, column), new QComboBox(P_Steps), new QSpinBox(P_Steps)};
        const QString name = QStringLiteral("_%1").arg(column);
        line.step->setObjectName(QStringLiteral("CB_Step") + name);
        line.amount->setObjectName(QStringLiteral("E_Amount") + name);
        for (const SeriesColumn& choice : line.choices)
            line.step->addItem(step_caption(texts_, grid, choice));
        line.amount->setRange(-Max_Amount, Max_Amount);
        line.amount->setValue(1);
        QSpinBox* amount = line.amount;
        std::vector<SeriesColumn> choices = line.choices;
        auto enable = [amount, choices](int index) {
            amount->setEnabled(index >= 0 && takes_amount(choices[static_cast<std::size_t>(index)].step));
        };
        connect(line.step, &QComboBox::currentIndexChanged, this, enable);
        enable(line.step->currentIndex());
        const int row = static_cast<int>(lines_.size()) + 1;
        layout->addWidget(new QLabel(qs(column_title(texts_, grid, column)), P_Steps), row, 0);
        layout->addWidget(line.step, row, 1);
        layout->addWidget(line.amount, row, 2);
        lines_.push_back(std::move(line));
    }
    layout->setRowStretch(static_cast<int>(lines_.size()) + 1, 1);
    fitToLines();
    // OK has the focus: Enter takes the steps proposed, and no list has the focus that would let
    // the wheel change its step; Tab reaches the lists.
    Btn_OK->setFocus();
}

// Every column of the block in sight: the dialog grows to its lines as far as the screen lets
// it (the access table's 13 columns fit any usual screen); beyond that the lines scroll, and the
// user can resize the dialog.
void FillSeriesDialog::fitToLines() {
    P_Steps->layout()->activate();
    const QSize lines = P_Steps->sizeHint();
    const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const int spacing = layout()->spacing();
    // The panels have fixed heights, which their size hints do not tell.
    const auto height_of = [](const QWidget* panel) {
        return std::max(panel->sizeHint().height(), panel->minimumHeight());
    };
    QSize wanted(std::max(Client_Width, lines.width() + bar + 2 * scroll_->frameWidth()),
                 height_of(P_Title) + height_of(P_Bottom) + 2 * spacing + lines.height() +
                     2 * scroll_->frameWidth());
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (on) {
        // The window's frame and title bar take their part of the screen as well: as much as they
        // took when the dialog was last shown, a usual amount before that.
        const QSize frame = testAttribute(Qt::WA_WState_Created) && frameGeometry().size() != size()
                                ? frameGeometry().size() - size()
                                : QSize(Frame_Allowance, Frame_Allowance);
        wanted = wanted.boundedTo(on->availableGeometry().size() - frame);
    }
    resize(wanted);
}

std::vector<SeriesColumn> FillSeriesDialog::steps() const {
    std::vector<SeriesColumn> chosen;
    for (const Line& line : lines_) {
        const int index = line.step->currentIndex();
        if (index < 0)
            continue;
        SeriesColumn step = line.choices[static_cast<std::size_t>(index)];
        if (takes_amount(step.step))
            step.amount = line.amount->value();
        chosen.push_back(step);
    }
    return chosen;
}

std::optional<std::vector<SeriesColumn>> FillSeriesDialog::choose(const Grid& grid, const CellBlock& block) {
    setBlock(grid, block);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return steps();
}

} // namespace kt

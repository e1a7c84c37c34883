#include "tables/fill_series_dialog.h"

#include "shell/button_keys.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kt {

namespace {

constexpr int Client_Width = 460;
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
    frame->addWidget(title_panel(this, L_SW_Code, L_SW_Desc));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    P_Steps = new QWidget(scroll);
    P_Steps->setObjectName(QStringLiteral("P_Steps"));
    scroll->setWidget(P_Steps);
    frame->addWidget(scroll, 1);
    frame->addWidget(bottom_panel(this, Btn_OK, Btn_Cancel));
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

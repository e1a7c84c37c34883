/*
 * Builds the find and replace bar's widgets in a two-row grid and turns their edits and clicks
 * into the bar's signals. The window that listens to those signals does the searching, then calls
 * showCount, showNotFound or showReplaced to report in the count label. open shows or hides the
 * replace row each time it is called, so one bar serves both Find and Replace. Every visible text
 * comes from retranslate, which runs once at construction and again on each language change.
 */
#include "tables/find_bar.h"

#include "shell/button_keys.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kt {

namespace {

// Gives a new widget its object name and hands the widget back, so creating and naming fit in one
// expression.
template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Buttons are not auto-default, so a button that takes the focus does not become the default
// button that Enter would press.
QPushButton* button(QWidget* parent, const char* name) {
    auto* b = named(new QPushButton(parent), name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P_Find"));
    E_Find = named(new QLineEdit(this), "E_Find");
    E_Replace = named(new QLineEdit(this), "E_Replace");
    CB_MatchCase = named(new QCheckBox(this), "CB_MatchCase");
    CB_WholeCell = named(new QCheckBox(this), "CB_WholeCell");
    L_FindCount = named(new QLabel(this), "L_FindCount");
    // Keeps the count label wide enough that the row does not reflow as the count text grows and
    // shrinks.
    L_FindCount->setMinimumWidth(150);
    L_Find = named(new QLabel(this), "L_Find");
    L_Replace = named(new QLabel(this), "L_Replace");
    Btn_FindPrevious = button(this, "Btn_FindPrevious");
    Btn_FindNext = button(this, "Btn_FindNext");
    Btn_Replace = button(this, "Btn_Replace");
    Btn_ReplaceAll = button(this, "Btn_ReplaceAll");
    Btn_CloseFind = button(this, "Btn_CloseFind");
    // Texts are set before the layout is built and set again from changeEvent on each
    // LanguageChange.
    retranslate();

    // Row 0 holds the find controls and row 1 the replace controls. Columns 1 and 6 stretch, so
    // extra width goes to the find field and the count label.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(L_Find, 0, 0);
    layout->addWidget(E_Find, 0, 1);
    layout->addWidget(Btn_FindPrevious, 0, 2);
    layout->addWidget(Btn_FindNext, 0, 3);
    layout->addWidget(CB_MatchCase, 0, 4);
    layout->addWidget(CB_WholeCell, 0, 5);
    layout->addWidget(L_FindCount, 0, 6);
    layout->addWidget(Btn_CloseFind, 0, 7);
    layout->addWidget(L_Replace, 1, 0);
    layout->addWidget(E_Replace, 1, 1);
    layout->addWidget(Btn_Replace, 1, 2);
    layout->addWidget(Btn_ReplaceAll, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(6, 1);

    // Any change to the text or either option emits searchChanged so the window can recount. Enter
    // in the find field goes to the next match; Enter in the replace field replaces one.
    connect(E_Find, &QLineEdit::textChanged, this, &FindBar::searchChanged);
    connect(CB_MatchCase, &QCheckBox::toggled, this, &FindBar::searchChanged);
    connect(CB_WholeCell, &QCheckBox::toggled, this, &FindBar::searchChanged);
    connect(E_Find, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(E_Replace, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    connect(Btn_FindNext, &QPushButton::clicked, this, &FindBar::findNext);
    connect(Btn_FindPrevious, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(Btn_Replace, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(Btn_ReplaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);
    // The Close button hides the bar and emits closed, the same as Escape in keyPressEvent.
    connect(Btn_CloseFind, &QPushButton::clicked, this, [this] {
        close();
        emit closed();
    });
    press_buttons_on_enter(this);
    // The bar starts hidden until open is called.
    hide();
}

void FindBar::retranslate() {
    L_Find->setText(tr("Find:"));
    L_Replace->setText(tr("Replace with:"));
    CB_MatchCase->setText(tr("Match case"));
    CB_WholeCell->setText(tr("Whole cell"));
    Btn_FindPrevious->setText(tr("Previous"));
    Btn_FindNext->setText(tr("Next"));
    Btn_Replace->setText(tr("Replace"));
    Btn_ReplaceAll->setText(tr("Replace All"));
    Btn_CloseFind->setText(tr("Close"));
}

void FindBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The replace row's visibility is reset on every open. Selecting the find text lets typing replace
// the previous search.
void FindBar::open(bool replacing) {
    for (QWidget* w : std::initializer_list<QWidget*>{L_Replace, E_Replace, Btn_Replace, Btn_ReplaceAll})
        w->setVisible(replacing);
    show();
    E_Find->setFocus(Qt::ShortcutFocusReason);
    E_Find->selectAll();
}

// Only hides the bar: closed is emitted by the Close button and by Escape, not by a call to close.
void FindBar::close() {
    hide();
}

FindOptions FindBar::options() const {
    return {E_Find->text().toStdString(), CB_MatchCase->isChecked(), CB_WholeCell->isChecked()};
}

QString FindBar::replacement() const {
    return E_Replace->text();
}

// An empty find text clears the label rather than reporting that no cell matches.
void FindBar::showCount(int matches) {
    if (E_Find->text().isEmpty())
        L_FindCount->clear();
    else if (matches == 0)
        showNotFound();
    else
        L_FindCount->setText(matches == 1 ? tr("1 cell matches") : tr("%1 cells match").arg(matches));
}

void FindBar::showNotFound() {
    L_FindCount->setText(tr("No cell matches"));
}

void FindBar::showReplaced(int cells) {
    L_FindCount->setText(cells == 1 ? tr("Replaced in 1 cell") : tr("Replaced in %1 cells").arg(cells));
}

// Only a bare Escape is taken here; every other key goes on to QWidget.
void FindBar::keyPressEvent(QKeyEvent* event) {
    // Escape closes the bar, not the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        emit closed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kt

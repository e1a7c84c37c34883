/*
 * A resizable dialog that lists the project folders of state_.Path_Projects and records the one
 * chosen. Each show reloads names_ from disk and fills the list in the same order, so a list row
 * is also an index into names_. It then clears the earlier choice and preselects the row that
 * initial_selection picks for the active project. Row changes store the matching name in
 * Name_Conf_. OK, Enter and a double click only accept the dialog, and the caller reads Name_Conf
 * afterwards.
 */
#include "shell/open_conf_window.h"

#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/projects.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt {

TFOpenConf::TFOpenConf(const AppState& state, const TextTable& texts, QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts) {
    setObjectName(QStringLiteral("TFOpenConf"));
    apply_window_style(this);

    QWidget* title = title_panel(this, L_SW_Code, L_SW_Desc);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    QWidget* bottom = bottom_panel(this, Btn_OK, Btn_Cancel);

    // The list grows with the window; the buttons keep to the right edge of the bottom panel.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(8, 4, 8, 0);
    middle->addWidget(Label1);
    // The stretch factor of 1 gives all extra height to the list.
    middle->addWidget(ListBox1, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(bottom);

    // Selecting with the mouse or the keyboard both count as a click on the entry.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK is the default button, so Enter opens the selected name; so does a double click on it.
    Btn_OK->setDefault(true);
    connect(ListBox1, &QListWidget::doubleClicked, this, &QDialog::accept);

    // The dialog uses resize rather than a fixed size, so the user can enlarge it and the layout
    // stretches the list.
    resize(377, 351);
    press_buttons_on_enter(this);
    Set_Lang();
}

QString TFOpenConf::text(int index) const {
    return QString::fromStdString(texts_.text(index));
}

void TFOpenConf::Set_Lang() {
    setWindowTitle(text(200));
    L_SW_Desc->setText(text(201));
    Label1->setText(text(202));
    ListBox1->setToolTip(text(205));
    Btn_OK->setText(text(203));
    Btn_OK->setToolTip(text(206));
    Btn_Cancel->setText(text(204));
    Btn_Cancel->setToolTip(text(207));
}

void TFOpenConf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
    FormShow();
}

void TFOpenConf::Load_Existing_Configuration() {
    names_ = list_projects(state_.Path_Projects);
    // With signals blocked, clearing and refilling the list cannot call ListBox1Click while rows
    // and names_ are being rebuilt.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (const std::string& name : names_)
        ListBox1->addItem(QString::fromStdString(name));
}

int TFOpenConf::Search_Open_Conf(std::string_view snc) const {
    // The search runs over the names as last loaded, not over the folder as it is now.
    return kt::Search_Open_Conf(names_, snc);
}

void TFOpenConf::FormShow() {
    Load_Existing_Configuration();
    // The choice is reset so that a name from an earlier opening is not carried over. An empty
    // list leaves it empty.
    Name_Conf_.reset();
    const int row = initial_selection(names_, active_project_name(state_));
    if (row >= 0) {
        ListBox1->setCurrentRow(row);
        // The preselected name is recorded as the choice, so OK without touching the list opens
        // it.
        ListBox1Click(row);
    }
}

void TFOpenConf::ListBox1Click(int row) {
    // A row of -1, which is reported when the selection is cleared, keeps the previous choice.
    if (row >= 0 && row < static_cast<int>(names_.size()))
        Name_Conf_ = names_[static_cast<std::size_t>(row)];
}

} // namespace kt

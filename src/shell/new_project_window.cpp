/*
 * A fixed-size dialog that asks for a project name and creates that project. Each time it is shown
 * it clears the name field and focuses it. OK and Enter in the field both pass the typed name to
 * create_project inside state_.Path_Projects. A refused name shows its message and leaves the
 * dialog open with the name still typed. An accepted name becomes the active project in the shared
 * state before the dialog closes.
 */
#include "shell/new_project_window.h"

#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/product.h"
#include "shell/projects.h"
#include "shell/text_table.h"
#include "shell/window_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kt {

namespace {
constexpr int Width = 331;
constexpr int Height = 162;
} // namespace

TFNew_Project::TFNew_Project(AppState& state, const TextTable& texts, Platform platform, QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), platform_(platform) {
    setObjectName(QStringLiteral("TFNew_Project"));
    apply_window_style(this);
    title_panel(this, L_SW_Code, L_SW_Desc)->setGeometry(0, 0, Width, Title_Panel_Height);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 58, 297, 16);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 78, 297, 22);

    // The bottom panel sits flush with the lower edge: its top is Height minus its own height.
    bottom_panel(this, Btn_OK, Btn_Cancel)
        ->setGeometry(0, Height - Bottom_Panel_Height, Width, Bottom_Panel_Height);
    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the name field confirms it, like the OK button.
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);

    setFixedSize(Width, Height);
    press_buttons_on_enter(this);
    // Set_Lang dereferences every widget pointer, including the buttons that bottom_panel fills
    // in, so it runs only after all of them exist.
    Set_Lang();
}

QString TFNew_Project::text(int index) const {
    return QString::fromStdString(texts_.text(index));
}

void TFNew_Project::Set_Lang() {
    setWindowTitle(text(100));
    L_SW_Desc->setText(text(101));
    Label1->setText(text(102));
    E_New_Proj->setToolTip(text(108));
    Btn_OK->setText(text(103));
    Btn_OK->setToolTip(text(109));
    Btn_Cancel->setText(text(104));
    Btn_Cancel->setToolTip(text(110));
}

void TFNew_Project::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_on_screen(this);
    FormShow();
}

void TFNew_Project::FormShow() {
    // Clearing on every show keeps the name typed at an earlier opening from coming back.
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::Btn_OKClick() {
    const std::string name = E_New_Proj->text().toStdString();
    const CreatedProject created = create_project(state_.Path_Projects, name);
    if (created.refusal != ProjectRefusal::None) {
        // The refusal's enum value is used directly as the text index, so each refusal other than
        // None must equal the index of its message.
        platform_.boxes.error(this, text(static_cast<int>(created.refusal)));
        return;
    }
    // The project is activated only after it was created, so a refused name never becomes the
    // active project.
    activate_project(state_, name);
    accept();
}

} // namespace kt

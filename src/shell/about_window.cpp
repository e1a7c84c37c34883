/*
 * Builds the fixed-size About dialog from labels at fixed pixel positions: captions at x 104 with
 * their values at x 214, a drawn logo, a link to the maker's home page and an OK button. FormShow
 * fills the values from the product constants and the data folder, both when the dialog is built
 * and at every show, then sizes each label to its text. A click on the logo or the link opens the
 * home page; a click on the folder opens it in the file manager.
 */
#include "shell/about_window.h"

#include "shell/app_state.h"
#include "shell/button_keys.h"
#include "shell/click_label.h"
#include "shell/product.h"
#include "shell/qt_text.h"
#include "shell/settings.h"
#include "shell/window_style.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace kt {

namespace {

constexpr int Width = 425;
// One line more than the original 148 pixels: the folder in use.
constexpr int Height = 166;
// The value column's x also bounds the folder text: 425 − 8 − 214 = 203 pixels.
constexpr int Value_Left = 214;

// The maker's logo: a plain drawn mark, so the program needs no picture file.
QPixmap logo_picture() {
    // 81 by 81 pixels, the size of I_Logo's geometry.
    QPixmap pm(81, 81);
    pm.fill(QColor(0, 70, 140));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return pm;
}

// Labels are placed without a size; FormShow's adjustSize gives them one.
QLabel* label_at(QWidget* parent, const char* name, int left, int top, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    return l;
}

} // namespace

TFAbout::TFAbout(const AppState& state, Platform platform, QWidget* parent)
    : QDialog(parent), state_(state), platform_(platform) {
    setObjectName(QStringLiteral("TFAbout"));
    setWindowTitle(QStringLiteral("About..."));
    apply_window_style(this);

    I_Logo = new ClickLabel(this);
    I_Logo->setObjectName(QStringLiteral("I_Logo"));
    I_Logo->setGeometry(8, 8, 81, 81);
    I_Logo->setPixmap(logo_picture());
    I_Logo->setCursor(Qt::PointingHandCursor);

    L_Title = label_at(this, "L_Title", 104, 8, QStringLiteral("Software Veltrano "));
    QFont bold = L_Title->font();
    bold.setBold(true);
    L_Title->setFont(bold);
    L_Desc = label_at(this, "L_Desc", 104, 28);
    label_at(this, "Label1", 104, 48, QStringLiteral("Software Code : "));
    L_Code = label_at(this, "L_Code", 214, 48);
    label_at(this, "Label2", 104, 66, QStringLiteral("Version :"));
    L_Version = label_at(this, "L_Version", 214, 66);
    label_at(this, "Label3", 104, 84, QStringLiteral("Document Code :"));
    L_Doc_Code = label_at(this, "L_Doc_Code", 214, 84);
    label_at(this, "Label5", 104, 102, QStringLiteral("Folder :"));
    L_Folder = new ClickLabel(this);
    L_Folder->setObjectName(QStringLiteral("L_Folder"));
    L_Folder->move(Value_Left, 102);
    L_Folder->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    L_Folder->setCursor(Qt::PointingHandCursor);

    // The link shows web_address_text of Maker_Server and is drawn blue and underlined like the
    // folder.
    Label4 = new ClickLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(8, Height - 36);
    Label4->setText(web_address_text(state_.Maker_Server));
    Label4->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label4->setCursor(Qt::PointingHandCursor);

    Btn_OK = new QPushButton(QStringLiteral("OK"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    // The OK button sits at the bottom right: x 425 − 88 = 337, y 130.
    Btn_OK->setGeometry(Width - 88, Height - 36, 80, 28);

    // The logo opens the home page just as the link does.
    connect(I_Logo, &ClickLabel::clicked, this, &TFAbout::Label4Click);
    connect(Label4, &ClickLabel::clicked, this, &TFAbout::Label4Click);
    connect(L_Folder, &ClickLabel::clicked, this, &TFAbout::L_FolderClick);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(Width, Height);
    press_buttons_on_enter(this);
    // A first fill gives the labels text and size before the first show.
    FormShow();
}

void TFAbout::showEvent(QShowEvent* event) {
    // Refills before the base handling so the texts are current; the window is centred only after
    // it is shown.
    FormShow();
    QDialog::showEvent(event);
    center_on_screen(this);
}

void TFAbout::FormShow() {
    L_Desc->setText(QString::fromUtf8(SW_Desc));
    L_Code->setText(QString::fromUtf8(SW_Code));
    L_Version->setText(QString::fromUtf8(SW_Version));
    L_Doc_Code->setText(QString::fromUtf8(SW_Doc_Code));
    // A long folder is shortened in its middle; the hint holds it whole.
    const QString folder = path_qs(state_.Path_Data);
    // A folder wider than 203 pixels is cut in the middle, keeping both of its ends visible.
    L_Folder->setText(L_Folder->fontMetrics().elidedText(folder, Qt::ElideMiddle, Width - 8 - Value_Left));
    L_Folder->setToolTip(folder);
    // The casts give the initializer list one element type, QLabel*.
    for (QLabel* l : {L_Desc, L_Code, L_Version, L_Doc_Code, static_cast<QLabel*>(L_Folder),
                      static_cast<QLabel*>(Label4)})
        l->adjustSize();
    // Sets the fixed size again after the labels are resized.
    setFixedSize(Width, Height);
}

// The folder opens in the desktop's file manager.
void TFAbout::L_FolderClick() {
    platform_.urls.open(QUrl::fromLocalFile(path_qs(state_.Path_Data)));
}

void TFAbout::Label4Click() {
    platform_.urls.open(QUrl(QString::fromStdString(home_page_url(state_.Maker_Server))));
}

} // namespace kt

#include "shell/about_window.h"

#include "shell/app_state.h"
#include "shell/click_label.h"
#include "shell/product.h"
#include "shell/settings.h"
#include "shell/window_style.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace kt {

namespace {

constexpr int Width = 425;
constexpr int Height = 148;

// The maker's logo: a plain drawn mark, so the program needs no picture file.
QPixmap logo_picture() {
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

    Label4 = new ClickLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(8, 112);
    Label4->setText(web_address_text(state_.Maker_Server));
    Label4->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label4->setCursor(Qt::PointingHandCursor);

    Btn_OK = new QPushButton(QStringLiteral("OK"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(Width - 88, Height - 36, 80, 28);

    connect(I_Logo, &ClickLabel::clicked, this, &TFAbout::Label4Click);
    connect(Label4, &ClickLabel::clicked, this, &TFAbout::Label4Click);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(Width, Height);
    FormShow();
}

void TFAbout::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    center_on_screen(this);
}

void TFAbout::FormShow() {
    L_Desc->setText(QString::fromUtf8(SW_Desc));
    L_Code->setText(QString::fromUtf8(SW_Code));
    L_Version->setText(QString::fromUtf8(SW_Version));
    L_Doc_Code->setText(QString::fromUtf8(SW_Doc_Code));
    for (QLabel* l : {L_Desc, L_Code, L_Version, L_Doc_Code, static_cast<QLabel*>(Label4)})
        l->adjustSize();
    setFixedSize(Width, Height);
}

void TFAbout::Label4Click() {
    platform_.urls.open(QUrl(QString::fromStdString(home_page_url(state_.Maker_Server))));
}

} // namespace kt

/*
 * Builds the common parts of the shell's windows: the font and background, centring, the title
 * panel, the bottom panel and the button bars. apply_window_style and each panel or bar builder
 * call guard_wheel_of_lists, which installs its filter only on the first call. The bars and the
 * bottom panel make none of their buttons a default button and pass the panel to
 * press_buttons_on_enter. add_bottom_button expects a panel made by bottom_panel.
 */
#include "shell/window_style.h"

#include "shell/button_keys.h"
#include "shell/product.h"
#include "shell/wheel_guard.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace kt {

void apply_window_style(QWidget* window) {
    guard_wheel_of_lists();
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    window->setFont(font);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Window_Background);
    window->setPalette(pal);
    // Without this the widget does not fill itself with the Window colour set above, and its
    // background is left to whatever lies beneath.
    window->setAutoFillBackground(true);
}

void center_on_screen(QWidget* window) {
    // A window not yet shown may report no screen, so the primary screen is used; with no screen
    // at all the window stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, and the available area leaves out task bars. For example,
    // a 400 x 300 frame on a 1920 x 1040 area gets its top left at about (760, 370).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QWidget* title_panel(QWidget* window, QLabel*& code, QLabel*& desc, int height) {
    guard_wheel_of_lists();
    auto* panel = new QWidget(window);
    panel->setObjectName(QStringLiteral("P_Title"));
    // A plain QWidget paints a style-sheet background only with this attribute. The object-name
    // selector keeps the white on the panel and off its labels.
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#P_Title { background: white; }"));
    code = new QLabel(QString::fromUtf8(SW_Code), panel);
    code->setObjectName(QStringLiteral("L_SW_Code"));
    QFont code_font = code->font();
    code_font.setPixelSize(20);
    code_font.setBold(true);
    code->setFont(code_font);
    code->setStyleSheet(QStringLiteral("color: grey;"));
    // Starts empty; the caller fills it through the reference.
    desc = new QLabel(panel);
    desc->setObjectName(QStringLiteral("L_SW_Desc"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    layout->addWidget(code);
    layout->addWidget(desc);
    panel->setFixedHeight(height);
    return panel;
}

QWidget* bottom_panel(QWidget* window, QPushButton*& ok, QPushButton*& cancel, int height) {
    guard_wheel_of_lists();
    auto* panel = new QWidget(window);
    panel->setObjectName(QStringLiteral("P_Bottom"));
    ok = new QPushButton(panel);
    ok->setObjectName(QStringLiteral("Btn_OK"));
    cancel = new QPushButton(panel);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    // Enter belongs to the window's own handlers, not to a default button.
    for (QPushButton* b : {ok, cancel}) {
        // Turning off auto-default as well keeps a focused button in a dialog from becoming the
        // default one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(80);
    }
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    panel->setFixedHeight(height);
    press_buttons_on_enter(panel);
    return panel;
}

QPushButton* add_bottom_button(QWidget* bottom, const char* name) {
    auto* button = new QPushButton(bottom);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(80);
    // Unchecked cast: the panel must have the horizontal layout bottom_panel gave it. Its order
    // there is stretch, OK, Cancel, so the first added button goes in at index 1. Each later one
    // also goes just before OK, right of the earlier ones. Without OK it is appended.
    auto* layout = static_cast<QHBoxLayout*>(bottom->layout());
    auto* ok = bottom->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    layout->insertWidget(ok ? layout->indexOf(ok) : layout->count(), button);
    // The panel itself was already passed in bottom_panel, so only the new button is passed here.
    press_buttons_on_enter(button);
    return button;
}

QWidget* button_bar(QWidget* window, const char* name, int height, std::initializer_list<BarButton> buttons) {
    guard_wheel_of_lists();
    auto* panel = new QWidget(window);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedHeight(height);
    for (const BarButton& b : buttons) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        button->setDefault(false);
        // No layout: the positions are fixed. The top is centred by integer division; a 28-pixel
        // button in a 40-pixel bar starts at 6, and an odd difference rounds down.
        button->setGeometry(b.left, (height - b.height) / 2, b.width, b.height);
        *b.slot = button;
    }
    press_buttons_on_enter(panel);
    return panel;
}

QWidget* right_button_bar(QWidget* window, const char* name, int height,
                          std::initializer_list<std::pair<QPushButton**, const char*>> buttons, int width,
                          int button_height) {
    guard_wheel_of_lists();
    auto* panel = new QWidget(window);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFixedHeight(height);
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(8, 0, 12, 0);
    // The stretch before the buttons takes all the spare width, so the buttons stay at the right,
    // 12 pixels from the edge.
    bar->addStretch(1);
    for (const auto& [slot, button_name] : buttons) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QString::fromLatin1(button_name));
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFixedSize(width, button_height);
        bar->addWidget(button);
        *slot = button;
    }
    press_buttons_on_enter(panel);
    return panel;
}

QString link_html(const QString& target, const QString& text) {
    // Both parts are escaped, so a quote or "&" in either cannot break the markup; "A&B" becomes
    // "A&amp;B".
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

void focus_for_typing(QWidget* box) {
    box->setFocus(Qt::OtherFocusReason);
    // Only a line edit has text to select; any other widget just gets the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

QString web_address_text(std::string_view server) {
    const QUrl url(QString::fromUtf8(server.data(), static_cast<qsizetype>(server.size())));
    // When QUrl finds no host, for example in a string without a scheme, the whole string is
    // returned as QUrl renders it.
    return url.host().isEmpty() ? url.toString() : url.host();
}

} // namespace kt

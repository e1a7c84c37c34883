#pragma once

#include <QColor>
#include <QString>
#include <initializer_list>
#include <string_view>
#include <utility>

class QLabel;
class QPushButton;
class QWidget;

// The look shared by the shell's windows, and the conventions that come with it: each of the
// functions below also makes the lists and number boxes of every window take the mouse wheel
// only while they have the focus (wheel_guard.h).
namespace kt {

/// Background colour of the windows.
inline const QColor Window_Background(248, 247, 237);

/// Verdana at 11 pixels on the window background colour.
void apply_window_style(QWidget* window);

/// Centres a top-level window on the screen it is on.
void center_on_screen(QWidget* window);

/// Height of the title panel and of the bottom panel of the dialogs, where a window's own
/// description gives none.
inline constexpr int Title_Panel_Height = 48;
inline constexpr int Bottom_Panel_Height = 44;

/// The frame of the editors and their companion windows: the title panel, the button bar
/// below and the size of a button on it.
inline constexpr int Editor_Title_Height = 69;
inline constexpr int Editor_Bar_Height = 40;
inline constexpr int Bar_Button_Width = 110;
inline constexpr int Bar_Button_Height = 28;

/// The title panel of a dialog (`P_Title`): `L_SW_Code` showing SW_Code and `L_SW_Desc`
/// below it, `height` pixels high. The caller places the returned panel.
QWidget* title_panel(QWidget* window, QLabel*& code, QLabel*& desc, int height = Title_Panel_Height);

/// The bottom panel of a dialog (`P_Bottom`) with `Btn_OK` and `Btn_Cancel` at its right
/// edge, `height` pixels high. The caller places the returned panel. Here and in the bars below,
/// Enter on a focused button presses it (see button_keys.h).
QWidget* bottom_panel(QWidget* window, QPushButton*& ok, QPushButton*& cancel,
                      int height = Bottom_Panel_Height);

/// Adds a button (object name `name`) to a bottom panel made by bottom_panel, just before
/// `Btn_OK`; like those two it is no default button.
QPushButton* add_bottom_button(QWidget* bottom, const char* name);

/// One button of a button bar at a fixed place: its object name, left edge and size.
struct BarButton {
    QPushButton** slot; ///< receives the created button
    const char* name;
    int left;
    int width;
    int height;
};

/// A bottom bar (object name `name`, `height` pixels high) whose buttons stand at the given
/// left edges, centred vertically; none of them is a default button, so Enter stays with the
/// window's own handlers. The caller places the returned panel.
QWidget* button_bar(QWidget* window, const char* name, int height, std::initializer_list<BarButton> buttons);

/// A bottom bar like button_bar whose buttons (each `width` x `height`, in this order) keep to
/// its right edge as a resizable window grows or shrinks.
QWidget* right_button_bar(QWidget* window, const char* name, int height,
                          std::initializer_list<std::pair<QPushButton**, const char*>> buttons, int width,
                          int button_height);

/// The rich text of a link label: `text` as a link to `target`.
QString link_html(const QString& target, const QString& text);

/// Gives `box` the focus as the keyboard does: an edit box gets its whole text selected, so
/// that typing replaces the old text (the dot key of the address boxes moves on with it).
void focus_for_typing(QWidget* box);

/// The maker's web address as a person reads it: the host part of the server address.
QString web_address_text(std::string_view server);

} // namespace kt

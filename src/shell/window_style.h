#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QLabel;
class QPushButton;
class QWidget;

// The look shared by the shell's windows.
namespace kt {

/// Background colour of the windows.
inline const QColor Window_Background(248, 247, 237);

/// Verdana at 11 pixels on the window background colour.
void apply_window_style(QWidget* window);

/// Centres a top-level window on the screen it is on.
void center_on_screen(QWidget* window);

/// Height of the title panel and of the bottom panel of the dialogs.
inline constexpr int Title_Panel_Height = 48;
inline constexpr int Bottom_Panel_Height = 44;

/// The title panel of a dialog: `L_SW_Code` showing SW_Code and `L_SW_Desc` below it. The
/// caller places the returned panel.
QWidget* title_panel(QWidget* window, QLabel*& code, QLabel*& desc);

/// The bottom panel of a dialog with `Btn_OK` and `Btn_Cancel` at its right edge. The caller
/// places the returned panel.
QWidget* bottom_panel(QWidget* window, QPushButton*& ok, QPushButton*& cancel);

/// The maker's web address as a person reads it: the host part of the server address.
QString web_address_text(std::string_view server);

} // namespace kt

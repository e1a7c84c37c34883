#pragma once

class QWidget;

// The keyboard of the windows' push buttons beyond what Qt gives them: Enter on a focused push
// button presses it, as Space does. Every window calls it once its buttons are made (the
// title panel, bottom panel and button bar of window_style.h do it for theirs).
namespace kt {

/// Enter (or the keypad's Enter) on a focused, enabled push button that is `root` or lies
/// under it presses that button; the key goes no further, so a window's default button or
/// Enter handler does not take it as well. Calling it again for the same buttons changes
/// nothing.
void press_buttons_on_enter(QWidget* root);

} // namespace kt

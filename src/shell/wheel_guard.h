#pragma once

// The mouse wheel over the windows' lists and number boxes: such a control takes the wheel only
// while it has the focus, so that turning the wheel to scroll a window never changes a choice
// under the pointer. window_style.cpp installs it with every window.
namespace kt {

/// Installs, once for the application, the filter that gives a list (combo box) or a number box
/// (spin box) the wheel only while it has the focus: a wheel turned over one without the focus
/// goes on to what holds it (a scroll area scrolls), and the wheel no longer gives it the focus.
/// Calling it again changes nothing.
void guard_wheel_of_lists();

} // namespace kt

#pragma once

#include "registers/device_plan.h"

// The grids' entry "Add device from register list..." of both table windows: the dialog with
// its preview, then the device's rows appended to the window's tables as one step of the user
// and to the other window's document with the window's OK. The composition root adds it.
namespace kt {

class AddDeviceDialog;
class TableWindow;

/// Adds "Add device from register list..." to both grids of a table window.
void add_device_actions(TableWindow& window);

/// The entry: refuses while a table of the window has a row without its key above rules,
/// shows the dialog for the window's tables and, on OK, appends the plan.
void add_device(TableWindow& window);

/// Appends a plan made for `project` (the window's tables as window_rows gives them): the
/// window's own rows into its grids as one step ("Add device"), the other document's as the
/// change that the window's OK writes with it.
void append_device(TableWindow& window, const ProjectRows& project, const DevicePlan& plan);

} // namespace kt

#pragma once

// The read grid's test reads of the access window: the rules as they stand read once from
// their devices, off the user-interface thread. Write rules are never tried.
namespace kt {

class TFModbus_TCP_Master_Set_Access;

/// Adds "Test read of this rule" and "Test read of all enabled rules" to the read grid.
void add_test_read_actions(TFModbus_TCP_Master_Set_Access& window);

/// The rules as they stand (unsaved edits included), the current row's or every enabled one,
/// read once each from their devices with the saved Modbus time-out, with progress and Cancel.
void test_read(TFModbus_TCP_Master_Set_Access& window, bool all_enabled);

} // namespace kt

#pragma once

#include <chrono>

// The read grid's test reads of the access window: the rules as they stand read once from
// their devices, off the user-interface thread. Write rules are never tried.
namespace kt {

class TFModbus_TCP_Master_Set_Access;

/// Adds "Test read of this rule", "Test read of all enabled rules" and "Poll all enabled rules
/// every second" to the read grid.
void add_test_read_actions(TFModbus_TCP_Master_Set_Access& window);

/// The rules as they stand (unsaved edits included), the current row's or every enabled one,
/// read once each from their devices with the saved Modbus time-out, with progress and Cancel.
void test_read(TFModbus_TCP_Master_Set_Access& window, bool all_enabled);

/// The enabled rules as they stand read again and again, a round every `interval`, one request at
/// a time, in a live view (response times, errors so far, values as unsigned, signed, hex, and
/// register pairs as 32-bit integers and floats) until Stop.
void poll_rules(TFModbus_TCP_Master_Set_Access& window, std::chrono::milliseconds interval);

} // namespace kt

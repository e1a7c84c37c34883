#pragma once

// The grids' context menus of the two table windows, filled by the capabilities above the
// table editors: the file exchange, the add-device assistant, the data map and the arrangement of
// the arrays, the watch of the broker and the test reads. Used by the
// composition root and by the window tests that need the whole menu.
namespace kt {

class TFMQTT_Set_Topic;
class TFModbus_TCP_Master_Set_Access;

/// Adds every context-menu entry of the grids to both table windows, in the menus' order.
void add_table_menus(TFMQTT_Set_Topic& topics, TFModbus_TCP_Master_Set_Access& access);

} // namespace kt

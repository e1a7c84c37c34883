/*
 * Adds each capability's context-menu actions to the topic window and then to the access window.
 * Watch actions go only to topics, while arrange and test-read actions go only to access.
 */
#include "app/table_menus.h"

#include "data_map/arrange_window.h"
#include "data_map/data_map_window.h"
#include "exchange/exchange_actions.h"
#include "project/test_read_actions.h"
#include "registers/device_actions.h"
#include "tables/access_window.h"
#include "tables/topic_window.h"
#include "watch/watch_actions.h"

namespace kt {

void add_table_menus(TFMQTT_Set_Topic& topics, TFModbus_TCP_Master_Set_Access& access) {
    add_exchange_actions(topics);
    add_device_actions(topics);
    add_data_map_actions(topics);
    add_watch_actions(topics);
    // The access window gets the same first two capabilities as the topic window, in the same
    // order.
    add_exchange_actions(access);
    add_device_actions(access);
    add_arrange_actions(access);
    add_data_map_actions(access);
    add_test_read_actions(access);
}

} // namespace kt

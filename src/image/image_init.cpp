/*
 * Sets the starting values that every compile begins from: fixed bytes of the parameter record,
 * the MQTT configuration's identifiers and version, and 1024 zero access entries. Each function
 * overwrites its whole argument first, so nothing earlier survives.
 */
#include "image/image_types.h"
#include "image/le_bytes.h"

namespace kt {

void Init_Param_Device(TParam_Device& record) {
    record.fill(0);
    le::put_u32(record, 0x000, 250000);
    le::put_u32(record, 0x004, 250000);
    le::put_u32(record, 0x00C, 9600);
    // The twelve bytes go in order to 0x028 through 0x033, just before the u16 values at 0x034.
    constexpr std::uint8_t master_ip[] = {192, 168, 2, 205, 255, 255, 255, 0, 255, 255, 255, 255};
    for (std::size_t i = 0; i < sizeof master_ip; ++i)
        record[0x028 + i] = master_ip[i];
    le::put_u16(record, 0x034, 10000);
    le::put_u16(record, 0x036, 10001);
    le::put_u16(record, 0x038, 10001);
    for (std::size_t at = 0x1B4; at <= 0x1BB; ++at)
        record[at] = 8;
}

void Init_MQTT_Conf(TMQTT& conf) {
    conf = TMQTT{};
    conf.Connect_Data.Struct_ID = {'M', 'Q', 'T', 'C'};
    conf.Connect_Data.MQTTVersion = 4;
    conf.Connect_Data.Will.Struct_ID = {'M', 'Q', 'T', 'W'};
}

void Init_ModbusTCPM_Access(std::vector<TModbusTCPM_Access>& table) {
    table.assign(Access_Entry_Count, TModbusTCPM_Access{});
}

} // namespace kt

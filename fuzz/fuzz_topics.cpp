// "MQTT_Set_Topic.xml" through the compile's reader, the block offsets and the block packer.
// The first byte picks the working mode the reader sees.
#include "fuzz_check.h"
#include "image/image_types.h"
#include "image/pack.h"
#include "image/readers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    kt::TMQTT conf;
    kt::Init_MQTT_Conf(conf);
    conf.Mode = data[0] % 4 == 3 ? data[0] : data[0] % 4u; // 0, 1, 2 and values that pass through
    if (!kt::Read_MQTT_Set_Topic(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), conf))
        return 0;
    const std::uint64_t length = kt::Assign_MQTT_Offsets(conf);
    if (length > kt::MQTT_Block_Capacity)
        return 0; // the compile refuses it before packing
    std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
    bool agree = false;
    FUZZ_CHECK(kt::Pack_MQTT_Conf(conf, kt::Bank2_Base + kt::Access_Table_Size, 0, block, &agree) ==
               block.size());
    FUZZ_CHECK(agree);
    return 0;
}

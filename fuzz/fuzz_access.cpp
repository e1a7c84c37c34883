// "ModbusTCPM_SetAccess.xml" through the compile's reader and the access table packer. The
// first byte picks the working mode the reader sees.
#include "fuzz_check.h"
#include "image/image_types.h"
#include "image/pack.h"
#include "image/readers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    auto state = std::make_unique<kt::ImageState>();
    kt::Init_ModbusTCPM_Access(state->ModbusTCPM_Access);
    if (!kt::Read_ModbusTCPM_SetAccess(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                                       data[0], *state))
        return 0;
    FUZZ_CHECK(state->Access_Count <= kt::Access_Entry_Count);
    FUZZ_CHECK(state->ModbusTCPM_Access.size() == kt::Access_Entry_Count);
    std::vector<std::uint8_t> table(kt::Access_Table_Size);
    FUZZ_CHECK(kt::Pack_ModbusTCPM_Access(state->ModbusTCPM_Access, 0, table) == kt::Access_Table_Size);
    return 0;
}

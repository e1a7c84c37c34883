// The maker's answer to the version request: judged without a fault, and counted as newer only
// when the number its version characters spell is above this program's.
#include "common/text.h"
#include "fuzz_check.h"
#include "shell/soft_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const int version = kt::Conv_Version(answer);
    // Four characters spell at most four digits, or a sign and three.
    FUZZ_CHECK(version >= -999 && version <= 9999);
    const bool newer = kt::newer_version_offered(answer);
    const std::string upper = kt::upper_ascii(answer);
    FUZZ_CHECK(newer == kt::newer_version_offered(upper));
    if (newer)
        FUZZ_CHECK(kt::Conv_Version(kt::trim(upper)) > kt::Conv_Version("1.203"));
    return 0;
}

// The check of a test value typed for a subscribe topic (`kt40551 send`, the watch window).
// Input: the data type in the first byte, the length in the second, the value after them.
#include "fuzz_check.h"
#include "watch/test_value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A whole number of at most 30 digits, read independently of the check.
bool whole(std::string_view t, __int128& v) {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.size() > 30)
        return false;
    v = 0;
    for (const char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const kt::ValueCarrier carrier{true, data[0] % 6u, data[1] % 20, false};
    const std::string_view value(reinterpret_cast<const char*>(data) + 2, size - 2);
    const bool accepted = kt::check_test_value(carrier, 1, value).ok();
    FUZZ_CHECK(!accepted || !value.empty());
    const int bits = static_cast<int>(carrier.length) * 8;
    __int128 v = 0;
    if (carrier.data_type == 1 && carrier.length <= 8 && carrier.length > 0 && value.size() <= 30) {
        const bool fits = whole(value, v) && v >= 0 && v < (static_cast<__int128>(1) << bits);
        FUZZ_CHECK(accepted == fits);
    }
    if (carrier.data_type == 4 && carrier.length <= 8 && carrier.length > 0 && value.size() <= 30) {
        const __int128 half = static_cast<__int128>(1) << (bits - 1);
        const bool fits = whole(value, v) && v >= -half && v < half;
        FUZZ_CHECK(accepted == fits);
    }
    if ((carrier.data_type == 0 || carrier.data_type == 5) && accepted)
        FUZZ_CHECK(static_cast<std::int64_t>(value.size()) <= carrier.length);
    if (carrier.data_type == 3 && accepted)
        FUZZ_CHECK(value.size() % 4 == 0 &&
                   static_cast<std::int64_t>(value.size() / 4 * 3) <= carrier.length + 2);
    return 0;
}

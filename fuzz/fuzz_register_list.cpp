// A device's register list through its reader and the plan of the device; the first byte picks
// a CSV file or a workbook and the address notation. A list is taken whole or refused, each
// value it gives stays within the protocol's bounds, and a plan that may be added puts every
// rule and topic inside the data arrays and passes the tables' own checks.
#include "fuzz_check.h"
#include "registers/device_plan.h"
#include "registers/register_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool workbook = (data[0] & 1) != 0;
    kt::RegisterListOptions options;
    options.addresses = static_cast<kt::AddressNotation>((data[0] >> 1) % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const kt::RegisterList list = kt::read_register_list(bytes, workbook, options);
    FUZZ_CHECK(list.problems.empty() || list.values.empty());
    for (const kt::RegisterValue& v : list.values) {
        FUZZ_CHECK(!v.name.empty());
        FUZZ_CHECK(v.address >= 0 && v.end() <= 65536);
        FUZZ_CHECK(v.registers >= 1 && v.registers <= 125);
        FUZZ_CHECK(!kt::is_bit_kind(v.kind) || (v.type == kt::ValueType::Bool && v.registers == 1));
    }
    if (!list.ok() || list.values.empty() || list.values.size() > 64)
        return 0;

    kt::DeviceChoices choices;
    choices.ip = "192.0.2.10";
    choices.prefix = "device";
    choices.read_only = (data[0] & 8) != 0;
    const kt::DevicePlan plan = kt::plan_device(list, choices, kt::ProjectRows{1});
    if (!plan.ok())
        return 0;
    FUZZ_CHECK(plan.publish.size() == list.values.size());
    FUZZ_CHECK(plan.requests >= 1 && plan.requests <= plan.requests_one_per_value);
    for (const kt::PlannedRule& r : plan.rules)
        FUZZ_CHECK(r.position >= 0 && r.points >= 1 && r.points <= 125);
    for (const kt::PlannedValue& p : plan.values)
        FUZZ_CHECK(p.position >= 0 && p.position + p.dimension <= kt::Topic_Byte_IN);
    return 0;
}

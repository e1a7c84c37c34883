// The add-device assistant: a register list of 2,000 rows read, grouped, placed and previewed
// (the goal is under 100 ms; 2,000 values are more topics than the publish table holds, so the
// plan ends in that refusal after grouping and placing them all), the same for 300 rows that fit
// (with the rows made, checked as the windows check them and the data map after), and the
// requests per poll cycle of a typical meter map (80 registers in four ranges), which must be at
// least ten times fewer than one read rule per register.
#include "registers/device_plan.h"
#include "registers/device_preview.h"
#include "registers/register_list.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace kt;

// A list of `rows` values in ranges of 40 registers, as makers lay them out: measurements of
// several data types and byte orders, status bits and writable settings.
std::string register_list(int rows) {
    static const char* const types[] = {"float32,CDAB", "uint16,", "int32,ABCD", "float32,ABCD",
                                        "int16,BADC"};
    std::string text = "Name,Address,Register type,Data type,Byte order,Unit,Writable,Description\n";
    int address = 0;
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        if (i % 50 == 49) {
            text += "alarm " + n + "," + std::to_string(i) + ",discrete input,bool,,,no,\n";
            continue;
        }
        const char* type = types[(i / 20) % 5];
        text += "value " + n + "," + std::to_string(address) + "," + (i % 7 == 0 ? "holding" : "input") +
                "," + type + ",V," + (i % 7 == 0 ? "yes" : "no") + ",measurement " + n + "\n";
        address += 2;
        if (i % 20 == 19)
            address += 60; // the next range
    }
    return text;
}

DeviceChoices choices() {
    DeviceChoices c;
    c.ip = "192.0.2.10";
    c.prefix = "plant/meter";
    return c;
}

void pipeline(benchmark::State& state, int rows) {
    const std::string text = register_list(rows);
    std::size_t lines = 0;
    int requests = 0;
    bool added = false;
    for (auto _ : state) {
        const RegisterList list = read_register_list(text, false);
        if (!list.ok())
            throw std::runtime_error("the list does not read: " + list.problems.front().message);
        const DevicePlan plan = plan_device(list, choices(), ProjectRows{1});
        const std::vector<PreviewRow> preview = preview_rows(plan);
        lines = preview_lines(plan, "meter.csv").size() + preview.size();
        requests = plan.requests;
        added = plan.ok();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["rows"] = rows;
    state.counters["requests"] = requests;
    state.counters["preview_lines"] = static_cast<double>(lines);
    state.counters["added"] = added ? 1 : 0;
}

void ReadGroupPlacePreview2000(benchmark::State& state) {
    pipeline(state, 2000);
}
BENCHMARK(ReadGroupPlacePreview2000)->Unit(benchmark::kMillisecond);

void ReadGroupPlacePreview300(benchmark::State& state) {
    pipeline(state, 300);
}
BENCHMARK(ReadGroupPlacePreview300)->Unit(benchmark::kMillisecond);

// A meter map: 80 float32 registers in four ranges of 20 values.
void MeterMapRequests(benchmark::State& state) {
    std::string text = "Name,Address,Register type,Data type,Byte order,Unit\n";
    for (int range = 0; range < 4; ++range)
        for (int i = 0; i < 20; ++i)
            text += "v" + std::to_string(range) + "_" + std::to_string(i) + "," +
                    std::to_string(3000 + 1000 * range + 2 * i) + ",input,float32,CDAB,V\n";
    DevicePlan plan;
    for (auto _ : state) {
        plan = plan_device(read_register_list(text, false), choices(), ProjectRows{1});
        benchmark::DoNotOptimize(plan.requests);
    }
    if (!plan.ok())
        throw std::runtime_error("the meter map is refused: " + plan.refusals.front());
    state.counters["requests"] = plan.requests;
    state.counters["rule_per_register"] = plan.requests_one_per_value;
    state.counters["times_fewer"] = static_cast<double>(plan.requests_one_per_value) / plan.requests;
    if (plan.requests * 10 > plan.requests_one_per_value)
        throw std::runtime_error("fewer than ten times fewer requests than a rule per register");
}
BENCHMARK(MeterMapRequests)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

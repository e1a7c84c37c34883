// The watch's reading of what arrives from a broker: a received topic matched to a row whose topic
// holds keywords, its payload matched to the row's template and shown, and the rows' table and
// summary written. Input: the row's topic, its template and the received topic on the first three
// lines, the payload after them.
#include "fuzz_check.h"
#include "watch/watch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) // matching a keyword text takes time in proportion to the lengths' product
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view lines[3];
    for (std::string_view& line : lines) {
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // A broker delivers a topic that begins with "$" through no wildcard filter, so the watch
    // never receives one for a row with keywords; such topics are left out here.
    if (lines[2].starts_with('$'))
        return 0;
    kt::WatchPlan plan;
    kt::WatchRow row;
    row.row = 1;
    row.topic = lines[0];
    row.pattern = kt::topic_pattern(row.topic);
    row.filter = kt::topic_filter(row.pattern);
    row.payload = kt::keyword_text(lines[1]);
    row.expected = std::chrono::milliseconds{100};
    plan.rows.push_back(row);
    plan.filters = {row.filter, "#"};
    plan.row_filters = 1;

    const auto start = std::chrono::steady_clock::now();
    kt::Watch watch(plan, start);
    const kt::MqttSubscription answers[] = {{row.filter, true, "", 1}, {"#", true, "", 2}};
    watch.subscribed(answers, 5);
    const int ids[] = {1, 2};
    const bool matches = kt::topic_matches(row.pattern, lines[2]);
    // The row's filter receives every topic the row stands for.
    if (matches)
        FUZZ_CHECK(kt::filter_matches(row.filter, lines[2]));
    const kt::Watch::Arrival arrival =
        watch.message(kt::MqttMessage{lines[2], rest, 0, false, ids}, start + std::chrono::milliseconds{5});
    FUZZ_CHECK(arrival.counted);
    FUZZ_CHECK(arrival.rows.empty() != matches);
    (void)watch.update(start + std::chrono::milliseconds{500});
    const kt::WatchSummary summary = watch.summary(start + std::chrono::milliseconds{500});
    FUZZ_CHECK(summary.rows.size() == 1);
    FUZZ_CHECK(summary.rows[0].messages == (matches ? 1u : 0u));
    (void)kt::rows_table(summary.rows);
    (void)kt::summary_lines(summary);
    // What is shown of a payload holds no control character and is cut at 200 characters (at most
    // four bytes each, "[hex]" and "..." around them).
    const std::string shown = kt::payload_text(rest);
    for (const char c : shown)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    FUZZ_CHECK(shown.size() <= 200 * 4 + 8);
    return 0;
}

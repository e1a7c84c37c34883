#include "common/time_text.h"

#include "test_support/time_zone.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

using namespace std::chrono;

// The local time with the zone's offset on that day, to the second and to the millisecond (the
// millisecond of an instant before 1970 belongs to the second it falls in).
TEST(TimeText, LocalTimeWithItsOffset) {
    const struct {
        const char* tz;
        system_clock::time_point at;
        const char* text;
        const char* with_ms;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2024, 5, 3, 12, 22, 5) + milliseconds{120},
         "2024-05-03T14:22:05+02:00", "2024-05-03T14:22:05.120+02:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2024, 1, 10, 0, 0, 0), "2024-01-10T01:00:00+01:00",
         "2024-01-10T01:00:00.000+01:00"},
        {"EST5", utc(2024, 1, 10, 0, 0, 0) + milliseconds{999}, "2024-01-09T19:00:00-05:00",
         "2024-01-09T19:00:00.999-05:00"},
        {"IST-5:30", utc(2023, 12, 31, 20, 0, 59), "2024-01-01T01:30:59+05:30",
         "2024-01-01T01:30:59.000+05:30"},
        {"UTC0", utc(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59+00:00", "2024-02-29T23:59:59.000+00:00"},
        {"UTC0", utc(1969, 12, 31, 23, 59, 59) + milliseconds{250}, "1969-12-31T23:59:59+00:00",
         "1969-12-31T23:59:59.250+00:00"},
    };
    for (const auto& c : cases) {
        const TimeZone zone(c.tz);
        EXPECT_EQ(iso8601_local(c.at), c.text) << c.tz;
        EXPECT_EQ(iso8601_local_ms(c.at), c.with_ms) << c.tz;
    }
}

} // namespace
} // namespace kt::test

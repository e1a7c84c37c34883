#pragma once

#include <chrono>
#include <string>

// Times as people and spreadsheets read them: ISO 8601 in the local time zone with its offset
// from UTC. The update record and the watch's message log write them.
namespace kt {

/// A time as ISO 8601 in the local time zone with its offset from UTC, to the second
/// ("2024-05-03T14:22:05+02:00", "-05:30").
std::string iso8601_local(std::chrono::system_clock::time_point time);

/// The same to the millisecond ("2024-05-03T14:22:05.120+02:00"), for events many to a second.
std::string iso8601_local_ms(std::chrono::system_clock::time_point time);

} // namespace kt

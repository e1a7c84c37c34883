#include "common/time_text.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kt {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The local time of a whole second, with `fraction` (".120" or nothing) before the offset.
std::string local_text(std::time_t t, const char* fraction) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // The offset is the local time read as if it were UTC, less the time itself.
    const std::int64_t local_seconds =
        days_from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                        static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t offset_minutes = (local_seconds - static_cast<std::int64_t>(t)) / 60;
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const std::int64_t abs_minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                  static_cast<int>(abs_minutes / 60), static_cast<int>(abs_minutes % 60));
    return std::string(text, n) + fraction + zone;
}

// The whole second a time falls in (also before 1970) and the milliseconds after it.
std::pair<std::time_t, int> second_and_ms(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const long long second = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    return {static_cast<std::time_t>(second), static_cast<int>(ms - second * 1000)};
}

} // namespace

std::string iso8601_local(std::chrono::system_clock::time_point time) {
    return local_text(second_and_ms(time).first, "");
}

std::string iso8601_local_ms(std::chrono::system_clock::time_point time) {
    const auto [second, ms] = second_and_ms(time);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", ms);
    return local_text(second, fraction);
}

} // namespace kt

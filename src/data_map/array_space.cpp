/*
 * Tracks the taken bytes of one array as runs of first and last byte. The runs are sorted, never
 * overlap and never touch, because take merges any run that touches a new range. The queries
 * binary-search these runs for the first run ending at or after a byte. taken_space fills one
 * space for each array from every row of a project that has a range.
 */
#include "data_map/array_space.h"

#include <algorithm>

namespace kt {

void ArraySpace::take(std::int64_t first, std::int64_t last) {
    // Clamping to the array drops the parts outside it. With size 100, take(-5, 120) takes bytes
    // 0-99; a range lying fully outside leaves first > last.
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, size_ - 1);
    if (first > last)
        return;
    int a = static_cast<int>(first);
    int b = static_cast<int>(last);
    // The runs that touch [a, b] become one.
    auto lo = std::lower_bound(taken_.begin(), taken_.end(), a - 1,
                               [](const std::pair<int, int>& run, int byte) { return run.second < byte; });
    auto hi = lo;
    // lo is the first run that ends at a - 1 or later, so a run ending just before a also merges.
    // The loop then absorbs every run starting by b + 1. Example: with runs {0,9} and {20,29},
    // take(10,19) leaves the single run {0,29}.
    while (hi != taken_.end() && hi->first <= b + 1) {
        a = std::min(a, hi->first);
        b = std::max(b, hi->second);
        ++hi;
    }
    lo = taken_.erase(lo, hi);
    taken_.insert(lo, {a, b});
}

bool ArraySpace::is_free(int first, int count) const {
    if (first < 0 || count < 1 || first + count > size_)
        return false;
    const int last = first + count - 1;
    const auto run = std::lower_bound(taken_.begin(), taken_.end(), first,
                                      [](const std::pair<int, int>& r, int byte) { return r.second < byte; });
    // The bytes are free when the first run ending at or after `first` starts after `last`, or
    // when there is no such run.
    return run == taken_.end() || run->first > last;
}

std::optional<int> ArraySpace::first_fit(int count, int from) const {
    if (count < 1)
        return std::nullopt;
    int start = std::max(from, 0);
    auto run = std::lower_bound(taken_.begin(), taken_.end(), start,
                                [](const std::pair<int, int>& r, int byte) { return r.second < byte; });
    // Each pass checks the gap from start up to the next run, then jumps past that run. Example:
    // size 100, runs {0,9} and {12,49}, count 5 gives 50.
    for (;; ++run) {
        const int end = run == taken_.end() ? size_ : run->first; // the free bytes end before this
        if (end - start >= count)
            return start;
        if (run == taken_.end())
            return std::nullopt;
        start = std::max(start, run->second + 1);
    }
}

int ArraySpace::free_bytes() const {
    int taken = 0;
    for (const auto& [a, b] : taken_)
        taken += b - a + 1;
    return size_ - taken;
}

int ArraySpace::largest_free() const {
    int largest = 0;
    int next = 0;
    for (const auto& [a, b] : taken_) {
        // The gap before each run is counted, and after the loop so is the gap from the last run
        // to the end of the array.
        largest = std::max(largest, a - next);
        next = b + 1;
    }
    return std::max(largest, size_ - next);
}

ProjectSpace taken_space(const MapTables& t, int input_size, int output_size) {
    ProjectSpace space{ArraySpace(input_size), ArraySpace(output_size)};
    // Both spaces keep their sizes but are left entirely free.
    if (t.mode == 0)
        return space;
    // Read rules and publish topics take input bytes; subscribe topics and write rules take output
    // bytes. The Enable cell is not checked here.
    for (const Row& row : t.read)
        if (const std::optional<DataRange> r = access_row_range(Read_Table, row))
            space.input.take(*r);
    for (const Row& row : t.publish)
        if (const std::optional<DataRange> r = publish_row_range(row))
            space.input.take(*r);
    for (const Row& row : t.subscribe)
        if (const std::optional<DataRange> r = subscribe_row_range(row))
            space.output.take(*r);
    for (const Row& row : t.write)
        if (const std::optional<DataRange> r = access_row_range(Write_Table, row))
            space.output.take(*r);
    return space;
}

} // namespace kt

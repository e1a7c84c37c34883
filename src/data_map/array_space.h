#pragma once

#include "data_map/data_map.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Which bytes of the gateway's data arrays a project's rules and topics cover, and where a run
// of free bytes is found first. The add-device assistant places new rules and topics with it;
// the arrangement of the arrays places moved rules around what stays.
namespace kt {

/// The bytes 0 to size - 1 of one data array and which of them are taken.
class ArraySpace {
public:
    explicit ArraySpace(int size = 0) : size_(size) {}

    int size() const { return size_; }
    /// Takes the bytes `first` to `last` (inclusive); what lies outside the array is ignored.
    void take(std::int64_t first, std::int64_t last);
    void take(const DataRange& range) { take(range.first_byte(), range.last_byte()); }
    /// True when the `count` bytes from `first` are inside the array and free.
    bool is_free(int first, int count) const;
    /// The first byte from `from` on where `count` free bytes follow one another; nothing when
    /// there is no such run.
    std::optional<int> first_fit(int count, int from = 0) const;
    /// Free bytes in all.
    int free_bytes() const;
    /// The longest run of free bytes.
    int largest_free() const;

private:
    int size_;
    std::vector<std::pair<int, int>> taken_; ///< first and last byte of each run, sorted, apart
};

/// The bytes of the two arrays that a project covers: every read and write rule that can be
/// placed, enabled or not (a disabled rule may be enabled again), and every publish and
/// subscribe topic. Working mode 0 has no arrays: nothing is taken then.
struct ProjectSpace {
    ArraySpace input;
    ArraySpace output;
};
ProjectSpace taken_space(const MapTables& tables, int input_size, int output_size);

} // namespace kt

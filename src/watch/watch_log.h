#pragma once

#include "common/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The watch's log of every message: a CSV file (UTF-8 with its byte-order mark, commas, CR LF)
// with the local time of arrival to the millisecond and its offset, the topic, the rows it
// belongs to, whether the broker kept it from before, and the payload as text or as hex. It is
// kept in memory and written whole when the watch ends or the user saves it.
namespace kt {

class WatchLog {
public:
    /// The most the log keeps in memory; later messages are counted, not logged.
    static constexpr std::size_t Default_Limit = std::size_t{256} << 20;

    explicit WatchLog(std::size_t limit_bytes = Default_Limit);

    /// One message; `rows` names the rows it belongs to ("3", "3 7") and is empty when no row
    /// expects it.
    void add(std::chrono::system_clock::time_point at, std::string_view topic, std::string_view rows,
             bool retained, std::string_view payload);

    /// The file as it stands: the header line and one line a message.
    const std::string& text() const { return text_; }
    std::uint64_t logged() const { return logged_; }
    std::uint64_t left_out() const { return left_out_; }
    /// What the log could not keep, in words; empty when it kept everything.
    std::string note() const;

    /// Writes the file whole or not at all.
    Status save(const std::filesystem::path& path) const;

private:
    std::size_t limit_;
    std::string text_;
    std::string line_;
    std::uint64_t logged_ = 0;
    std::uint64_t left_out_ = 0;
};

/// Whether a payload is written as text: UTF-8 without control characters other than line
/// breaks and tabs.
bool payload_is_text(std::string_view payload);

} // namespace kt

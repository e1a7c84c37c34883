/*
 * Builds a CSV log entirely in memory: a byte-order mark and header, then one CR LF line per
 * message, with the payload as text or as hex. A line that would push the text past the limit is
 * counted as left out rather than kept. note() reports those losses, and save() writes the whole
 * text in one go.
 */
#include "watch/watch_log.h"

#include "common/csv.h"
#include "common/files.h"
#include "common/text.h"
#include "common/time_text.h"

namespace kt {

namespace {

// The column order must match the order of the fields written in add.
constexpr const char* Header[] = {"Time", "Topic", "Row", "Retained", "Payload as", "Payload"};

// Two lowercase digits per byte. For example, the bytes 0x0A 0xFF give "0aff".
std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

// Text only if the payload is valid UTF-8 with no control character other than LF, CR or TAB, and
// no DEL. For example, "21.5\n" is text and a payload containing a zero byte is hex.
bool payload_is_text(std::string_view payload) {
    if (first_non_utf8(payload) != std::string_view::npos)
        return false;
    for (unsigned char c : payload)
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F)
            return false;
    return true;
}

// The byte-order mark comes first and counts against the limit, as does the header.
WatchLog::WatchLog(std::size_t limit_bytes) : limit_(limit_bytes), text_(Utf8_Bom) {
    for (std::size_t i = 0; i < std::size(Header); ++i) {
        if (i > 0)
            text_ += ',';
        append_csv_field(text_, Header[i]);
    }
    text_ += "\r\n";
}

void WatchLog::add(std::chrono::system_clock::time_point at, std::string_view topic, std::string_view rows,
                   bool retained, std::string_view payload) {
    const bool as_text = payload_is_text(payload);
    // A member buffer, cleared on each call so its capacity is reused across messages.
    line_.clear();
    append_csv_field(line_, iso8601_local_ms(at));
    line_ += ',';
    append_csv_field(line_, topic);
    line_ += ',';
    // An empty rows value means no row expects the topic.
    append_csv_field(line_, rows.empty() ? std::string_view("not in the project") : rows);
    line_ += retained ? ",Y," : ",N,";
    line_ += as_text ? "text," : "hex,";
    append_csv_field(line_, as_text ? std::string(payload) : hex_of(payload));
    line_ += "\r\n";
    // Each line is checked on its own against the limit, counting everything already kept.
    if (text_.size() + line_.size() > limit_) {
        ++left_out_;
        return;
    }
    text_ += line_;
    ++logged_;
}

std::string WatchLog::note() const {
    if (left_out_ == 0)
        return {};
    // For example, the default limit of 256 << 20 shows as "256 MiB"; a limit under 1 MiB would
    // show as 0.
    return "the log holds the first " + std::to_string(logged_) + " messages (" +
           std::to_string(limit_ >> 20) + " MiB); " + std::to_string(left_out_) +
           " later ones were counted but not logged";
}

Status WatchLog::save(const std::filesystem::path& path) const {
    // Writes the text exactly as it stands; lines that were left out are not included.
    return write_file_atomic(path, text_);
}

} // namespace kt

#pragma once

#include "common/result.h"
#include "update/boot_document.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The record of every hand-off to the updater: "Update_Log.csv" in the project folder, one line
// per hand-off with the time, the device, the options, the SHA-256 of each file handed over and
// whether the updater started. The update window appends to it; `kt40551 history` reads it.
namespace kt {

inline constexpr const char* Update_Log_File = "Update_Log.csv";
/// Far more than any real record (a line is under 400 bytes); a larger file is not read.
inline constexpr std::size_t Update_Log_Max_Bytes = std::size_t{16} << 20;

/// The files a hand-off can pass to the updater, in the order of the record's columns.
enum class HandedFile { Firmware, Bank1, Bank2 };
inline constexpr std::size_t Handed_File_Count = 3;

/// The hash field of a file that was part of the hand-off but could not be read.
inline constexpr const char* Missing_File_Hash = "missing";

/// One hand-off, as the record holds it.
struct UpdateRecord {
    std::string time;   ///< ISO 8601, local time with its offset: "2024-05-03T14:22:05+02:00"
    std::string device; ///< the device address as typed
    std::string option; ///< "Firmware + Configuration", "Firmware" or "Configuration"
    bool read_back = false;
    /// SHA-256 of each file as lower-case hex; empty when the file was not part of the hand-off,
    /// Missing_File_Hash when it could not be read.
    std::array<std::string, Handed_File_Count> sha256;
    bool updater_started = false;

    bool operator==(const UpdateRecord&) const = default;
    /// True when the hand-off passed both banks to the updater and the updater started.
    bool sent_configuration() const;
};

/// The record's name of an update option (the English texts of the update window's list).
const char* update_option_name(Update_Option option);

/// The SHA-256 of bytes, as lower-case hex.
std::string sha256_hex(std::string_view bytes);
/// The SHA-256 of a file's contents, read in pieces.
Result<std::string> sha256_file(const std::filesystem::path& path);

/// The record of a hand-off about to be made (the updater not started yet): the time, the
/// parameters and the SHA-256 of each file the option hands over.
UpdateRecord hand_off_record(const Boot_Parameters& parameters, std::chrono::system_clock::time_point now);

/// A record file holding `records`: a byte-order mark, the header, then one line each, comma
/// separated with CR LF line ends.
std::string update_log_text(std::span<const UpdateRecord> records);

/// Adds one line to the project's record, written whole or not at all: a new file gets a
/// byte-order mark and the header first; an existing one keeps its separator.
Status append_update_record(const std::filesystem::path& project_dir, const UpdateRecord& record);

/// Reads a record file: RFC 4180 with comma or semicolon, the header naming the columns (in any
/// order; further columns are ignored). A missing column, a line with another number of fields
/// than the header, a "Read_Back" or "Updater_Started" other than "Y" or "N", or a hash that is
/// not empty, "missing" or 64 hexadecimal digits refuses the file, naming the line.
Result<std::vector<UpdateRecord>> parse_update_log(std::string_view bytes);

/// Reads the project's record; no file gives no records.
Result<std::vector<UpdateRecord>> load_update_log(const std::filesystem::path& project_dir);

} // namespace kt

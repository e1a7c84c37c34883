#pragma once

#include "common/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

/// Reads a whole file as bytes. A file longer than `max_bytes` is refused unread: every kind
/// of document has a size far beyond any valid one, so a wrong or damaged file cannot take
/// all the memory.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

/// The refusal of a file of `size` bytes, which is more than `max_bytes`.
Error too_large(const std::filesystem::path& path, std::uintmax_t size, std::size_t max_bytes);

/// Writes a file whole or not at all: the bytes go to a temporary file in the same folder,
/// which then replaces the target. On failure the target is untouched and no temporary remains.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

struct FileContent {
    std::filesystem::path path;
    std::string_view bytes;
};

/// Writes several files as one set: every file is first written completely to a temporary
/// file beside its target, and only when all of them are complete are they renamed into place.
/// A failure while writing leaves every target untouched. When a rename fails, the targets
/// replaced before it are put back from their previous files, which are kept under temporary
/// names until the whole set is in place. Temporary files of the targets' own naming that a
/// stopped program left behind are removed first.
Status write_files_atomic(const std::vector<FileContent>& files);

/// Moves a file into place, replacing the target; gives 0 or the errno value of the failure.
using RenameFile = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

/// write_files_atomic with the renames done by `rename_file`, so that tests can make one fail.
Status write_files_atomic(const std::vector<FileContent>& files, const RenameFile& rename_file);

/// True when `name` names exactly one entry directly inside a folder: not empty, not "." or
/// "..", and free of folder separators ("/", "\\") and NUL characters. Names that come from
/// documents or from the user are checked with it before they become paths.
bool is_plain_file_name(std::string_view name);

/// A path as UTF-8 text, for messages.
std::string path_text(const std::filesystem::path& path);

} // namespace kt

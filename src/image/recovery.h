#pragma once

#include "common/result.h"
#include "image/image_decode.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A project recovered from the bank files of a configuration image: reading a bank folder,
// telling it from a project folder, and writing the recovered documents and certificates the
// way the windows save them. Used by `kt40551 decode`, `kt40551 diff` and the configurator's
// new project from bank files.
namespace kt {

/// The two bank files of an image.
struct Banks {
    std::vector<std::uint8_t> bank1;
    std::vector<std::uint8_t> bank2;
};

/// True when `folder` holds bank1.bin and bank2.bin and none of the three project documents
/// (a project's "bin" folder, or a copy of it); a project folder holds its documents or a
/// "bin" folder instead.
bool is_bank_folder(const std::filesystem::path& folder);

/// Reads bank1.bin and bank2.bin of a bank folder; a file that is missing, unreadable or far
/// larger than any image fails with its path.
Result<Banks> read_banks(const std::filesystem::path& folder);

/// The image in a bank folder, read back: read_banks, then Decode_Image; a refused image fails
/// with "the image in FOLDER cannot be read back: " and the decoder's reason.
Result<DecodedImage> decode_bank_folder(const std::filesystem::path& folder, Banks& banks);

/// The project's files as the windows write them, relative to its folder: "ParGen.xml" (when
/// the image has parameters), "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml" and each
/// certificate text as a file of "Certificates".
std::vector<std::pair<std::filesystem::path, std::string>> recovered_files(const DecodedImage& decoded);

/// Writes the recovered project into `project_dir`: a folder that does not exist yet, or one
/// that holds nothing but an empty "bin" folder (a project just made by the new-project
/// window). The files are written as one set, whole or not at all, with the "bin" folder
/// beside them. Then the project is compiled and compared with `banks`: a difference (a
/// fault of the decoder) removes what was written and is the error.
Status write_recovered_project(const DecodedImage& decoded, const Banks& banks,
                               const std::filesystem::path& project_dir);

/// What the image does not keep, one line per item ("ParGen.xml: the DNS servers while DNS is
/// off (...)"), by document in document order, each ended by a line feed.
std::string not_kept_lines(const std::vector<NotKept>& items);

/// What was recovered, in one line: working mode, topics, rules and certificate files.
std::string recovered_summary(const DecodedImage& decoded);

} // namespace kt

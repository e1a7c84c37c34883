#pragma once

#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// The configuration image compiler: what the main window's "Update Device UDP" and
// `kt40551 compile` call. Typical use:
//
//     kt::Result<kt::Image> image = kt::Compile_Image(project_dir);
//     if (!image) show(image.error().message);
//     else if (kt::Status s = kt::Write_Banks(*image, project_dir); !s) show(s.error().message);
namespace kt {

/// The two bank files of one compile, and what went into them.
struct Image {
    std::vector<std::uint8_t> bank1; ///< bin/bank1.bin: the 2048-byte parameter record
    std::vector<std::uint8_t> bank2; ///< bin/bank2.bin: the access table and the MQTT block
    std::size_t access_entries = 0;
    std::size_t publish_topics = 0;
    std::size_t subscribe_topics = 0;
};

/// Compiles the documents of a project folder (ParGen.xml, MQTT_Set_Topic.xml,
/// ModbusTCPM_SetAccess.xml and the Certificates folder) into both banks. A missing document
/// gives defaults; a malformed one, a missing required value or an image that does not fit
/// the gateway fails with a message naming the document, the row and the attribute.
Result<Image> Compile_Image(const std::filesystem::path& project_dir);

/// Writes bin/bank1.bin and bin/bank2.bin of the project folder as one pair: both are
/// written completely to temporary files first and renamed into place only then, so the
/// files on disk always come from one compile. The bin folder must exist.
Status Write_Banks(const Image& image, const std::filesystem::path& project_dir);

} // namespace kt

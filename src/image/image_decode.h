#pragma once

#include "common/result.h"
#include "params/pargen_document.h"
#include "tables/grid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The configuration image read back into the values of a project: the decoder behind
// `kt40551 decode`, the comparison of images in `kt40551 diff` and the configurator's new
// project from bank files. It reads bytes only; recovery.h writes the documents.
namespace kt {

/// A certificate or key text of the image and the file of the Certificates folder it goes to.
struct RecoveredCertificate {
    std::string file; ///< name in the Certificates folder, as the parameters give it
    std::string text; ///< the text as the image holds it (every line ended by CR LF)
};

/// A value that the image does not keep, restored as the windows set it for a new project.
struct NotKept {
    const char* document; ///< file name of the document the value belongs to
    std::string what;     ///< what is not kept, e.g. "the mnemonics of the read rules"
    std::string rows;     ///< the rows it concerns ("rows 2, 5-7"), or "" for all of them
};

/// The documents of a project as far as its image keeps them.
struct DecodedImage {
    /// The parameters; nothing when the image comes from a project without "ParGen.xml".
    std::optional<ParGenValues> parameters;
    /// Whether the image keeps each parameter, by its position in pargen_elements(); a
    /// parameter it does not keep holds its new-document value. Empty without parameters.
    std::vector<bool> parameter_kept;
    /// The rows of the four tables as their documents hold them (document values at their
    /// logical columns; a read row's topic column holds its "Index_Topic" text).
    std::vector<Row> publish;
    std::vector<Row> subscribe;
    bool allow_cr_lf = false;
    std::vector<Row> read;
    std::vector<Row> write;
    /// The certificate and key texts that go into the Certificates folder, one file each (two
    /// parameters with the same text share one).
    std::vector<RecoveredCertificate> certificates;
    std::vector<NotKept> not_kept;
};

/// Reads the two bank files of a configuration image. Refuses, with the file, the offset and
/// what was expected there, every image that no project compiles to: wrong sizes, a checksum
/// that does not match, reserved bytes or fixed addresses other than the compile writes,
/// counts beyond the tables, text addresses out of their place, texts without their end or
/// that no document can hold, codes and flags that no rule gives. For every image it accepts,
/// the documents it gives compile to the same bytes.
Result<DecodedImage> Decode_Image(std::span<const std::uint8_t> bank1, std::span<const std::uint8_t> bank2);

} // namespace kt

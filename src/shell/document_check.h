#pragma once

#include "common/result.h"

#include <string>
#include <vector>

// What the check of one project document reports; each editor subsystem checks its own
// document as its window does on OK.
namespace kt {

/// How much a document check reports.
enum class Findings {
    First, ///< the failure the window's OK shows, as the window words it
    All,   ///< every failing check, each naming its place (row, field) in the document
};

/// The lines of a document check: none when it passes. An Error when the document cannot be
/// read.
using DocumentFindings = Result<std::vector<std::string>>;

} // namespace kt

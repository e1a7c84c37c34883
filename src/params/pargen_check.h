#pragma once

#include "shell/document_check.h"

#include <filesystem>

namespace kt {

class TextTable;

/// Checks the "ParGen.xml" of a project folder exactly as the "Set Communication" window does
/// on OK. Gives nothing when it passes and the first failure (or every failure) as
/// "CONTROL: message" when it does not; a missing document fails with what the gateway would
/// get instead. A document that cannot be read gives an Error with the reader's message.
DocumentFindings check_pargen(const std::filesystem::path& project_dir, const TextTable& texts,
                              Findings which = Findings::First);

} // namespace kt

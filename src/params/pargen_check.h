#pragma once

#include "common/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kt {

class TextTable;

/// Checks the "ParGen.xml" of a project folder exactly as the "Set Communication" window does
/// on OK. Gives nothing when it passes and the first failure as "CONTROL: message" when it
/// does not; a missing document fails with what the gateway would get instead. A document
/// that cannot be read gives an Error with the reader's message.
Result<std::optional<std::string>> check_pargen(const std::filesystem::path& project_dir,
                                                const TextTable& texts);

} // namespace kt

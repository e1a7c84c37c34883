#pragma once

#include "common/result.h"
#include "registers/device_plan.h"

#include <filesystem>

// A device plan written into a project folder: its rows appended to both table documents, every
// other row and everything else in them kept, both documents written or neither.
namespace kt {

/// Appends the plan's rows to the project's documents, both written whole or neither; a plan
/// with a refusal writes nothing.
Status add_device_to_project(const std::filesystem::path& project_dir, const DevicePlan& plan);

} // namespace kt

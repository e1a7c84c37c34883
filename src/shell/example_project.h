#pragma once

#include "common/result.h"

#include <filesystem>

// The example plant that comes with the program (examples/Booster_Station in the source, also
// installed for reading): its three documents, compiled in, so that the main window's "New
// Configuration from the Example Plant..." makes a project of it wherever the program runs.
namespace kt {

/// The folder name of the example plant in the source tree and the package.
inline constexpr const char* Example_Project_Name = "Booster_Station";

/// Writes the example plant's three documents into the project folder `project`, as one set:
/// all of them or, on a failure that is then named, none.
Status write_example_project(const std::filesystem::path& project);

} // namespace kt

#pragma once

#include "shell/command.h"

#include <iosfwd>
#include <string>
#include <vector>

// The command-line tool kt40551: compiles, checks and prints a project without a window.
namespace kt {

/// Runs the tool with its arguments (without the program name).
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kt

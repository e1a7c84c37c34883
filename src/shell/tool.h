#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The command-line tool kt40551: compiles, checks and prints a project without a window.
namespace kt {

/// Exit codes of the tool.
enum ToolExit : int { Exit_Ok = 0, Exit_Failed = 1, Exit_Usage = 2 };

/// Runs the tool with its arguments (without the program name).
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// Arguments of one command (after the command word) and its output streams.
struct ToolCall {
    std::vector<std::string> args;
    std::ostream& out;
    std::ostream& err;
};

} // namespace kt

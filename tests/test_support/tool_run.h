#pragma once

#include "cli/tool.h"

#include <sstream>
#include <string>
#include <vector>

namespace kt {

/// What one run of the command-line tool returned and printed.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

/// Runs kt40551 with `args` (without the program name) and captures its output.
inline ToolRun run_kt40551(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run_tool(args, out, err);
    return {code, out.str(), err.str()};
}

/// Runs one command with the words that follow the command word and captures its output.
inline ToolRun run_command(int (*command)(const ToolCall&), std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = command(ToolCall{std::move(args), out, err});
    return {code, out.str(), err.str()};
}

} // namespace kt

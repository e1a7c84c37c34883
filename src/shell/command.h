#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// What one command of the command-line tool kt40551 gets and returns. Each subsystem keeps
// its own command; the tool's dispatcher (cli/) only picks the command by its word.
namespace kt {

/// Exit codes of the tool.
enum ToolExit : int { Exit_Ok = 0, Exit_Failed = 1, Exit_Usage = 2 };

/// Arguments of one command (after the command word) and its output streams.
struct ToolCall {
    std::vector<std::string> args;
    std::ostream& out;
    std::ostream& err;
};

} // namespace kt

#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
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

/// The arguments of a command that takes one folder and at most one option with a value
/// ("PROJECT_DIR [--svg FILE]"), in any order.
struct FolderAndOption {
    std::string folder;
    std::optional<std::string> value; ///< the option's value, when it was given
};

/// Reads such arguments; nothing when they are not one folder (not empty, not starting with
/// "--") and at most one `option` followed by a value that is not empty.
inline std::optional<FolderAndOption> folder_and_option(const std::vector<std::string>& args,
                                                        std::string_view option) {
    FolderAndOption found;
    bool has_folder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == option && !found.value && i + 1 < args.size() && !args[i + 1].empty())
            found.value = args[++i];
        else if (!has_folder && !args[i].empty() && !args[i].starts_with("--")) {
            found.folder = args[i];
            has_folder = true;
        } else
            return std::nullopt;
    }
    if (!has_folder)
        return std::nullopt;
    return found;
}

} // namespace kt

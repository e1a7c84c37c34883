/*
 * Runs the tool's map command: it reads the arguments, loads the data map of a project folder and
 * prints its text. When asked, it also writes an SVG picture of the map to a file. Each failure
 * writes one message to the error stream and returns an exit code instead.
 */
#include "tables/map_command.h"

#include "common/files.h"
#include "tables/data_map.h"
#include "tables/data_map_picture.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace kt {

int cmd_map(const ToolCall& call) {
    std::optional<std::string> folder;
    std::optional<std::string> svg;
    bool usage_ok = true;
    // Parsing goes on after a bad argument. Each of these marks a usage error: a second --svg, an
    // --svg with no non-empty value after it, a second folder, an empty argument or any other
    // argument starting with --.
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const std::string& arg = call.args[i];
        if (arg == "--svg" && !svg && i + 1 < call.args.size() && !call.args[i + 1].empty())
            svg = call.args[++i];
        else if (!folder && !arg.empty() && !arg.starts_with("--"))
            folder = arg;
        else
            usage_ok = false;
    }
    if (!usage_ok || !folder) {
        call.err << "kt40551 map: expected the project folder and at most one --svg FILE\n"
                    "usage: kt40551 map PROJECT_DIR [--svg FILE]\n";
        return Exit_Usage;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(*folder, ec)) {
        call.err << "kt40551 map: the project folder \"" << *folder << "\" does not exist\n";
        return Exit_Failed;
    }
    const Result<DataMap> map = load_data_map(*folder);
    if (!map) {
        call.err << "kt40551 map: " << map.error().message << "\n";
        return Exit_Failed;
    }
    call.out << data_map_text(*map);
    if (!svg)
        return Exit_Ok;
    // The text is printed before the picture is written, so a failed write still leaves the map on
    // the output.
    if (Status s = write_file_atomic(*svg, picture_svg(data_map_picture(*map))); !s) {
        call.err << "kt40551 map: the picture could not be written: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "The picture of the map is in " << *svg << "\n";
    return Exit_Ok;
}

} // namespace kt

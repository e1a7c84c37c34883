#include "data_map/map_command.h"

#include "common/files.h"
#include "data_map/data_map.h"
#include "data_map/data_map_picture.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace kt {

int cmd_map(const ToolCall& call) {
    const std::optional<FolderAndOption> args = folder_and_option(call.args, "--svg");
    if (!args) {
        call.err << "kt40551 map: expected the project folder and at most one --svg FILE\n"
                    "usage: kt40551 map PROJECT_DIR [--svg FILE]\n";
        return Exit_Usage;
    }
    const std::string& folder = args->folder;
    const std::optional<std::string>& svg = args->value;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        call.err << "kt40551 map: the project folder \"" << folder << "\" does not exist\n";
        return Exit_Failed;
    }
    const Result<DataMap> map = load_data_map(folder);
    if (!map) {
        call.err << "kt40551 map: " << map.error().message << "\n";
        return Exit_Failed;
    }
    call.out << data_map_text(*map);
    if (!svg)
        return Exit_Ok;
    if (Status s = write_file_atomic(*svg, picture_svg(data_map_picture(*map, {.findings = true}))); !s) {
        call.err << "kt40551 map: the picture could not be written: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "The picture of the map is in " << *svg << "\n";
    return Exit_Ok;
}

} // namespace kt

/*
 * Runs the map subcommand. It reads the project folder and the optional --svg and --json flags
 * from the call's words, then loads the data map from that folder. Without --json it prints the
 * map as text, and with it the map goes out as one JSON document. When --svg names a file, the
 * picture with its findings is written there after any text has already been printed.
 */
#include "data_map/map_command.h"

#include "common/files.h"
#include "data_map/data_map.h"
#include "data_map/data_map_picture.h"
#include "data_map/map_json.h"

#include <optional>
#include <ostream>
#include <system_error>

namespace kt {

int cmd_map(const ToolCall& call) {
    std::vector<std::string> words = call.args;
    const bool json = take_flag(words, "--json");
    // Yields nothing unless the remaining words hold exactly a folder and at most one --svg value;
    // that case leads to the usage message.
    const std::optional<FolderAndOption> args = folder_and_option(words, "--svg");
    if (!args) {
        call.err << "kt40551 map: expected the project folder and at most one --svg FILE\n"
                    "usage: kt40551 map PROJECT_DIR [--svg FILE] [--json]\n";
        return Exit_Usage;
    }
    const std::string& folder = args->folder;
    const std::optional<std::string>& svg = args->value;
    Json doc = json_document("map");
    doc["project"] = folder;
    // A failure goes to the error stream and, with --json, into the document.
    const auto fail = [&](const std::string& message) {
        call.err << "kt40551 map: " << message << "\n";
        // With --json the message also goes into the document written to the output stream.
        // Without it, only the exit code carries the failure.
        return json ? json_error(doc, message, Exit_Failed, call.out) : Exit_Failed;
    };
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return fail("the project folder \"" + folder + "\" does not exist");
    const Result<DataMap> map = load_data_map(folder);
    if (!map)
        return fail(map.error().message);
    if (!json)
        call.out << data_map_text(*map);
    if (svg) {
        if (Status s = write_file_atomic(*svg, picture_svg(data_map_picture(*map, {.findings = true}))); !s)
            return fail("the picture could not be written: " + s.error().message);
        if (!json)
            call.out << "The picture of the map is in " << *svg << "\n";
    }
    if (!json)
        return Exit_Ok;
    // The map's own fields are merged into the document first, and "picture" and "findings" are
    // added after them.
    doc.update(data_map_json(*map));
    doc["picture"] = svg ? Json(*svg) : Json(nullptr);
    doc["findings"] = data_map_findings_json(*map);
    return json_done(doc, Exit_Ok, call.out);
}

} // namespace kt

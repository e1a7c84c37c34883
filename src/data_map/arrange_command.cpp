/*
 * Runs `kt40551 arrange`. It takes the project folder and the two flags, loads the project's rows
 * and computes their arrangement. It then reports the moves, notes and findings either as text or
 * as one JSON document. Unless the arrangement is refused or the run is a dry run, it writes the
 * changed Position cells back into the project's documents. The JSON document is filled in step by
 * step, so even a late failure still reports the project, dry_run and written fields.
 */
#include "data_map/arrange_command.h"

#include "data_map/arrange.h"
#include "data_map/map_json.h"
#include "shell/json_output.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kt {

namespace {

// data_map_findings_json takes a whole map, so the findings are put into an otherwise empty
// DataMap to render just this list.
Json findings_json(const std::vector<MapFinding>& findings) {
    DataMap map;
    map.findings = findings;
    return data_map_findings_json(map);
}

} // namespace

int cmd_arrange(const ToolCall& call) {
    std::vector<std::string> words = call.args;
    const bool json = take_flag(words, "--json");
    const bool dry_run = take_flag(words, "--dry-run");
    // After the flags are taken out, exactly one word must remain, and it must not be empty. A
    // leftover word starting with "--", such as an unknown flag, is treated as a usage error
    // rather than as a folder.
    if (words.size() != 1 || words.front().empty() || words.front().starts_with("--")) {
        call.err << "kt40551 arrange: expected the project folder\n"
                    "usage: kt40551 arrange PROJECT_DIR [--dry-run] [--json]\n";
        return Exit_Usage;
    }
    const std::string& folder = words.front();
    Json doc = json_document("arrange");
    doc["project"] = folder;
    doc["dry_run"] = dry_run;
    doc["written"] = false;
    // The message always goes to the error stream. In JSON mode the document is also written with
    // the error and Exit_Failed.
    const auto fail = [&](const std::string& message) {
        call.err << "kt40551 arrange: " << message << "\n";
        return json ? json_error(doc, message, Exit_Failed, call.out) : Exit_Failed;
    };
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return fail("the project folder \"" + folder + "\" does not exist");
    const Result<ProjectRows> project = load_project_rows(folder);
    if (!project)
        return fail(project.error().message);
    const int mode = project->mode;
    // The arrangement is computed in every mode. In mode 0 it has no moves, and the mode decides
    // the text shown further down.
    const Arrangement a = arrange_arrays(project->tables());

    doc["mode"] = mode;
    doc["moves"] = Json::array();
    for (const PositionMove& m : a.moves)
        doc["moves"].push_back({{"table", table_desc(m.owner.table).element},
                                {"row", m.owner.row},
                                {"name", m.name},
                                {"from", m.from},
                                {"to", m.to}});
    doc["notes"] = a.notes;
    doc["findings_before"] = findings_json(a.findings_before);
    // A refused arrangement returns here, before the write block, so nothing is ever written for
    // it. In JSON mode the refusals also become error findings in the document.
    if (!a.ok()) {
        Json findings = Json::array();
        for (const std::string& r : a.refusals) {
            call.err << "kt40551 arrange: " << r << "\n";
            findings.push_back(json_finding({.severity = Severity::Error, .message = r}));
        }
        call.err << "kt40551 arrange: nothing was moved\n";
        if (!json)
            return Exit_Failed;
        doc["findings"] = std::move(findings);
        return json_done(doc, Exit_Failed, call.out);
    }
    if (!json) {
        if (mode == 0)
            call.out << "Working mode 0 (synchronous) has no data arrays: nothing to arrange.\n";
        else if (a.moves.empty())
            call.out << "No two rules fill the same bytes: nothing to arrange.\n";
        else
            call.out << (a.moves.size() == 1 ? "1 move parts"
                                             : std::to_string(a.moves.size()) + " moves part")
                     << " the rules that fill the same bytes, each with the topics that read them:\n";
        for (const std::string& line : move_lines(a))
            call.out << "  " << line << "\n";
        for (const std::string& note : a.notes)
            call.out << "note: " << note << "\n";
        if (!a.moves.empty()) {
            call.out << "Data map after the moves:\n";
            if (a.findings_after.empty())
                call.out << "  No findings.\n";
            for (const MapFinding& f : a.findings_after)
                call.out << "  warning: " << f.text << "\n";
        }
    }
    // Both documents are edited in one call. "written" becomes true only after that call succeeds,
    // so a failed write reports false.
    if (!a.moves.empty() && !dry_run) {
        const auto [topic_edit, access_edit] = arrangement_edits(a);
        if (Status s = edit_project_documents(folder, topic_edit, access_edit); !s)
            return fail("nothing was moved: " + s.error().message);
        doc["written"] = true;
    }
    if (!json) {
        if (!a.moves.empty())
            call.out << (dry_run ? "Nothing was written (--dry-run).\n" : "The moves are written.\n");
        return Exit_Ok;
    }
    // The JSON findings are those after the moves, on a dry run as well as when the moves are
    // written.
    doc["findings"] = findings_json(a.findings_after);
    return json_done(doc, Exit_Ok, call.out);
}

} // namespace kt

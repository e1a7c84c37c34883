/*
 * Runs the diff subcommand: it checks for exactly two folder arguments and an optional --json
 * flag, asks diff_projects to compare the folders, and reports the result as a JSON document or as
 * plain lines. In JSON each difference line becomes a finding, split by difference() into
 * document, table place or column, and message. The exit code is Exit_Ok when the two are the
 * same, Exit_Failed when they differ, and Exit_Usage for bad arguments or a comparison that cannot
 * run.
 */
#include "project/diff_command.h"

#include "common/files.h"
#include "project/check_findings.h"
#include "project/project_diff.h"

#include <ostream>

namespace kt {

namespace {

// Gives the JSON "sides" value; the return after the switch covers a value outside the four
// enumerators.
const char* sides_name(DiffSides sides) {
    switch (sides) {
    case DiffSides::Projects:
        return "projects";
    case DiffSides::ProjectAndImage:
        return "project_and_image";
    case DiffSides::ImageAndProject:
        return "image_and_project";
    case DiffSides::Images:
        return "images";
    }
    return "projects";
}

// A difference as a finding: "DOCUMENT: ELEMENT row N: ..." or "ParGen.xml: ELEMENT: ...".
JsonFinding difference(const std::string& line) {
    // The finding starts as the whole line with no document; a line whose text before the first ":
    // " does not end in ".xml" stays a bare message.
    JsonFinding f{.severity = Severity::Difference, .message = line};
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || !line.substr(0, colon).ends_with(".xml"))
        return f;
    f.document = line.substr(0, colon);
    const std::string_view rest = std::string_view(line).substr(colon + 2);
    // For a table row ("Publish row 3: Topic ..."), the message is what follows the next ": ", so
    // the row place itself is not repeated.
    if (read_table_place(rest, f)) {
        // Several fields may have changed: the message names them, no column.
        f.column.reset();
        f.message = std::string(rest.substr(rest.find(": ") + 2));
        return f;
    }
    f.message = std::string(rest);
    // Otherwise a single word before ": ", as in "E_NTP_Poll_Time: 5 -> 6", becomes the column;
    // "row 2: ..." holds a space and so stays whole in the message.
    if (const std::size_t c = rest.find(": ");
        c != std::string_view::npos && rest.substr(0, c).find(' ') == std::string_view::npos) {
        f.column = std::string(rest.substr(0, c));
        f.message = std::string(rest.substr(c + 2));
    }
    return f;
}

} // namespace

int cmd_diff(const ToolCall& call) {
    std::vector<std::string> args = call.args;
    const bool json = take_flag(args, "--json");
    // The check runs on what is left once --json has been taken: exactly two non-empty paths,
    // neither starting with "--".
    if (args.size() != 2 || args[0].empty() || args[1].empty() || args[0].starts_with("--") ||
        args[1].starts_with("--")) {
        call.err << "kt40551 diff: expected two project or bank folders\nusage: kt40551 diff [--json] "
                    "PROJECT_A PROJECT_B\n";
        return Exit_Usage;
    }
    const Result<ProjectDiff> diff = diff_projects(args[0], args[1]);
    Json doc = json_document("diff");
    doc["a"] = args[0];
    doc["b"] = args[1];
    // The error goes to err in both modes; with --json the document also carries the message, and
    // both modes exit with Exit_Usage.
    if (!diff) {
        call.err << "kt40551 diff: " << diff.error().message << "\n";
        // like diff: 2 for trouble
        return json ? json_error(doc, diff.error().message, Exit_Usage, call.out) : Exit_Usage;
    }
    if (json) {
        doc["sides"] = sides_name(diff->sides);
        doc["same"] = diff->same();
        doc["banks_differ"] = diff->banks_differ;
        doc["banks"] = diff->banks;
        doc["left_out"] = diff->left_out;
        doc["findings"] = Json::array();
        for (const std::string& line : diff->documents)
            doc["findings"].push_back(json_finding(difference(line)));
        // Exit_Ok when nothing differs, otherwise Exit_Failed, the same as in text mode.
        return json_done(doc, diff->same() ? Exit_Ok : Exit_Failed, call.out);
    }
    // What an image does not keep was not compared; said once, after the result.
    const auto left_out = [&call, &diff] {
        if (diff->left_out.empty())
            return;
        call.out << "Not compared, as an image does not keep them:\n";
        for (const std::string& line : diff->left_out)
            call.out << "  " << line << "\n";
    };
    if (diff->same()) {
        switch (diff->sides) {
        case DiffSides::Projects:
            call.out << "The projects are the same: parameters, rules and compiled banks.\n";
            break;
        case DiffSides::ProjectAndImage:
        case DiffSides::ImageAndProject:
            call.out << "The project and the image are the same: parameters, rules and banks.\n";
            break;
        case DiffSides::Images:
            call.out << "The images are the same: parameters, rules and banks.\n";
            break;
        }
        left_out();
        return Exit_Ok;
    }
    for (const std::string& line : diff->documents)
        call.out << line << "\n";
    // The banks line is printed even when only the documents differ, so it may read "... the
    // same".
    call.out << diff->banks << "\n";
    left_out();
    return Exit_Failed;
}

} // namespace kt

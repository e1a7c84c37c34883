/*
 * Runs the project check from the command line and reports it either as text or as a JSON
 * document. The exit code is Exit_Usage for bad arguments, Exit_Ok when the check passes, and
 * Exit_Failed otherwise.
 */
#include "project/check_command.h"

#include "project/check_findings.h"
#include "project/project_check.h"
#include "shell/text_table.h"

#include <ostream>

namespace kt {

int cmd_check(const ToolCall& call) {
    std::vector<std::string> args = call.args;
    const bool json = take_flag(args, "--json");
    // --all lists every failing check of each document instead of the first.
    const bool all = args.size() == 2 && args.front() == "--all";
    if (args.size() != 1 + (all ? 1u : 0u) || args.back().starts_with("--")) {
        call.err << "kt40551 check: expected the project folder and at most --all before it (kt40551 check "
                    "[--all] [--json] PROJECT_DIR)\n";
        return Exit_Usage;
    }
    const Result<ProjectCheck> check =
        check_project(args.back(), TextTable(), all ? Findings::All : Findings::First);
    Json doc = json_document("check");
    if (json) {
        doc["project"] = args.back();
        doc["all"] = all;
    }
    // When the check cannot run at all, --json still writes an error document to out, as well as
    // the message on err.
    if (!check) {
        call.err << "kt40551 check: " << check.error().message << "\n";
        return json ? json_error(doc, check.error().message, Exit_Failed, call.out) : Exit_Failed;
    }
    const int code = passed(*check) ? Exit_Ok : Exit_Failed;
    if (json) {
        doc["passed"] = code == Exit_Ok;
        doc["sections"] = check_sections_json(*check);
        doc["findings"] = Json::array();
        for (const JsonFinding& f : check_findings(*check))
            doc["findings"].push_back(json_finding(f));
        return json_done(doc, code, call.out);
    }
    print_check(*check, call.out, call.err, "kt40551 check: ", true);
    return code;
}

} // namespace kt

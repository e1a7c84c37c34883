#include "project/check_command.h"

#include "project/project_check.h"
#include "shell/text_table.h"

#include <ostream>

namespace kt {

int cmd_check(const ToolCall& call) {
    // --all lists every failing check of each document instead of the first.
    const bool all = call.args.size() == 2 && call.args.front() == "--all";
    if (call.args.size() != 1 + (all ? 1u : 0u) || call.args.back().starts_with("--")) {
        call.err << "kt40551 check: expected the project folder and at most --all before it (kt40551 check "
                    "[--all] PROJECT_DIR)\n";
        return Exit_Usage;
    }
    const Result<ProjectCheck> check =
        check_project(call.args.back(), TextTable(), all ? Findings::All : Findings::First);
    if (!check) {
        call.err << "kt40551 check: " << check.error().message << "\n";
        return Exit_Failed;
    }
    print_check(*check, call.out, call.err, "kt40551 check: ", true);
    return passed(*check) ? Exit_Ok : Exit_Failed;
}

} // namespace kt

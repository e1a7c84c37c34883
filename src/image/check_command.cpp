/*
 * Runs the check subcommand: given exactly one argument, the project folder, it checks the
 * project, prints the findings and exits Ok only when the check passed; a wrong argument count
 * exits Usage, and a check that cannot run exits Failed.
 */
#include "image/check_command.h"

#include "image/project_check.h"
#include "shell/text_table.h"

#include <ostream>

namespace kt {

int cmd_check(const ToolCall& call) {
    if (call.args.size() != 1) {
        call.err << "kt40551 check: expected one argument, the project folder (kt40551 check PROJECT_DIR)\n";
        return Exit_Usage;
    }
    // A default TextTable is passed in; a Result without a value means the check itself could not
    // run, which is a different case from a check that ran and found faults.
    const Result<ProjectCheck> check = check_project(call.args.front(), TextTable());
    if (!check) {
        call.err << "kt40551 check: " << check.error().message << "\n";
        return Exit_Failed;
    }
    print_check(*check, call.out, call.err, "kt40551 check: ", true);
    // print_check has already reported each finding, so only the exit code is left to decide here.
    return passed(*check) ? Exit_Ok : Exit_Failed;
}

} // namespace kt

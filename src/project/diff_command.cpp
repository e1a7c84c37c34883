#include "project/diff_command.h"

#include "common/files.h"
#include "project/project_diff.h"

#include <ostream>

namespace kt {

int cmd_diff(const ToolCall& call) {
    if (call.args.size() != 2 || call.args[0].empty() || call.args[1].empty() ||
        call.args[0].starts_with("--") || call.args[1].starts_with("--")) {
        call.err << "kt40551 diff: expected two project folders\nusage: kt40551 diff PROJECT_A PROJECT_B\n";
        return Exit_Usage;
    }
    const Result<ProjectDiff> diff = diff_projects(call.args[0], call.args[1]);
    if (!diff) {
        call.err << "kt40551 diff: " << diff.error().message << "\n";
        return Exit_Usage; // like diff: 2 for trouble
    }
    if (diff->same()) {
        call.out << "The projects are the same: parameters, rules and compiled banks.\n";
        return Exit_Ok;
    }
    for (const std::string& line : diff->documents)
        call.out << line << "\n";
    call.out << diff->banks << "\n";
    return Exit_Failed;
}

} // namespace kt

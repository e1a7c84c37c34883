#include "project/diff_command.h"

#include "common/files.h"
#include "project/project_diff.h"

#include <ostream>

namespace kt {

int cmd_diff(const ToolCall& call) {
    if (call.args.size() != 2 || call.args[0].empty() || call.args[1].empty() ||
        call.args[0].starts_with("--") || call.args[1].starts_with("--")) {
        call.err << "kt40551 diff: expected two project or bank folders\nusage: kt40551 diff PROJECT_A "
                    "PROJECT_B\n";
        return Exit_Usage;
    }
    const Result<ProjectDiff> diff = diff_projects(call.args[0], call.args[1]);
    if (!diff) {
        call.err << "kt40551 diff: " << diff.error().message << "\n";
        return Exit_Usage; // like diff: 2 for trouble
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
    call.out << diff->banks << "\n";
    left_out();
    return Exit_Failed;
}

} // namespace kt

/*
 * Compiles a project folder into bank1.bin and bank2.bin. Unless --force is given, the project
 * check runs first, and a failing check stops the compile before anything is written. Reports go
 * to err, and only the final summary goes to out.
 */
#include "project/compile_command.h"

#include "common/files.h"
#include "image/image.h"
#include "project/project_check.h"
#include "shell/text_table.h"

#include <optional>
#include <ostream>

namespace kt {

int cmd_compile(const ToolCall& call) {
    // The checks of `kt40551 check` run first; --force compiles a project that fails them, as
    // the configurator does when the user confirms.
    bool force = false;
    std::optional<std::string> folder;
    bool usage_ok = true;
    // The order of arguments is free: "P --force" works. A second --force, a second folder, an
    // empty argument or any other "--" option marks the call as a usage error.
    for (const std::string& arg : call.args) {
        if (arg == "--force" && !force)
            force = true;
        else if (!folder && !arg.empty() && !arg.starts_with("--"))
            folder = arg;
        else
            usage_ok = false;
    }
    if (!usage_ok || !folder) {
        call.err << "kt40551 compile: expected the project folder and at most one --force\n"
                    "usage: kt40551 compile [--force] PROJECT_DIR\n";
        return Exit_Usage;
    }
    const std::filesystem::path project_dir(*folder);
    if (!force) {
        const Result<ProjectCheck> check = check_project(project_dir, TextTable());
        if (!check) {
            call.err << "kt40551 compile: " << check.error().message << "\n";
            return Exit_Failed;
        }
        if (!passed(*check)) {
            // Both streams are err, so a failed check never writes to out.
            print_check(*check, call.err, call.err, "kt40551 compile: ", false);
            // --force is offered only where it could help.
            if (const std::optional<std::string> refusal = compile_refusal(*check, project_dir))
                call.err << "kt40551 compile: the project cannot be compiled, so nothing was written: "
                         << *refusal << "\n";
            else
                call.err << "kt40551 compile: the project fails its checks, so nothing was written; "
                            "kt40551 compile --force compiles it anyway\n";
            return Exit_Failed;
        }
    }
    // With --force the check is skipped entirely, but errors from Compile_Image itself still stop
    // the command.
    Result<Image> image = Compile_Image(project_dir);
    if (!image) {
        call.err << "kt40551 compile: " << image.error().message << "\n";
        return Exit_Failed;
    }
    // The banks are written only after the image has been built, so a failed compile leaves the
    // folder as it was.
    if (Status s = Write_Banks(*image, project_dir); !s) {
        call.err << "kt40551 compile: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "Compiled " << path_text(project_dir) << ": " << image->access_entries << " access entries, "
             << image->publish_topics << " publish topics, " << image->subscribe_topics
             << " subscribe topics; bank1.bin " << image->bank1.size() << " bytes, bank2.bin "
             << image->bank2.size() << " bytes\n";
    return Exit_Ok;
}

} // namespace kt

/*
 * Runs the compile subcommand: it compiles the project folder named by the single argument into an
 * image, writes both bank files as one pair, and prints the counts and sizes. A compile error or a
 * write error is printed with the command's prefix and exits Failed, so nothing is written unless
 * the compile succeeds.
 */
#include "image/compile_command.h"

#include "common/files.h"
#include "image/image.h"

#include <ostream>

namespace kt {

int cmd_compile(const ToolCall& call) {
    // An empty argument is refused like a missing one, since an empty path would name no project
    // folder.
    if (call.args.size() != 1 || call.args[0].empty()) {
        call.err << "kt40551 compile: expected exactly one argument, the project folder\n"
                    "usage: kt40551 compile PROJECT_DIR\n";
        return Exit_Usage;
    }
    const std::filesystem::path project_dir(call.args[0]);
    Result<Image> image = Compile_Image(project_dir);
    if (!image) {
        call.err << "kt40551 compile: " << image.error().message << "\n";
        return Exit_Failed;
    }
    if (Status s = Write_Banks(*image, project_dir); !s) {
        call.err << "kt40551 compile: " << s.error().message << "\n";
        return Exit_Failed;
    }
    // The counts come from the Image itself, so the summary describes exactly the bytes
    // Write_Banks has just written.
    call.out << "Compiled " << path_text(project_dir) << ": " << image->access_entries << " access entries, "
             << image->publish_topics << " publish topics, " << image->subscribe_topics
             << " subscribe topics; bank1.bin " << image->bank1.size() << " bytes, bank2.bin "
             << image->bank2.size() << " bytes\n";
    return Exit_Ok;
}

} // namespace kt

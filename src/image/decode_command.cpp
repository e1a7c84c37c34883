/*
 * Runs the decode subcommand: it reads bank1.bin and bank2.bin from one folder, rebuilds the
 * project they were compiled from into a second folder, and then lists what the image could not
 * keep. Both arguments must be present, non-empty and not options. The banks are decoded
 * completely before anything is written, so a refused image leaves the output folder untouched.
 * The Banks object filled by decode_bank_folder is passed on to write_recovered_project, so the
 * decode step has to come first.
 */
#include "image/decode_command.h"

#include "common/files.h"
#include "image/recovery.h"
#include "shell/project_layout.h"

#include <ostream>

namespace kt {

int cmd_decode(const ToolCall& call) {
    // An argument that starts with "--" is taken for a mistyped option rather than a folder, and
    // the call is refused as a usage error.
    if (call.args.size() != 2 || call.args[0].empty() || call.args[1].empty() ||
        call.args[0].starts_with("--") || call.args[1].starts_with("--")) {
        call.err
            << "kt40551 decode: expected the folder of bank1.bin and bank2.bin and the new project folder\n"
               "usage: kt40551 decode BANK_FOLDER OUT_PROJECT\n";
        return Exit_Usage;
    }
    const std::filesystem::path banks_dir(call.args[0]);
    const std::filesystem::path project(call.args[1]);
    Banks banks;
    const Result<DecodedImage> decoded = decode_bank_folder(banks_dir, banks);
    if (!decoded) {
        call.err << "kt40551 decode: " << decoded.error().message << "\n";
        // A project folder was named instead of its bin folder.
        if (is_bank_folder(banks_dir / Bin_Folder))
            call.err << "kt40551 decode: the image of the project " << path_text(banks_dir) << " is in "
                     << path_text(banks_dir / Bin_Folder) << "\n";
        // On every decode failure this line is printed last, after any hint that the project's bin
        // folder holds the image.
        call.err << "kt40551 decode: nothing was written\n";
        return Exit_Failed;
    }
    if (Status s = write_recovered_project(*decoded, banks, project); !s) {
        call.err << "kt40551 decode: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "Recovered " << path_text(project) << " from the image in " << path_text(banks_dir) << ": "
             << recovered_summary(*decoded) << "\n"
             << "It compiles to the same bank1.bin and bank2.bin.\n"
             << "Not in the image, so set as the windows set them for a new project:\n";
    // not_kept_lines returns newline-ended lines, and each one, including its newline, is printed
    // with a two-space indent under the heading above.
    std::string lines = not_kept_lines(decoded->not_kept);
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        call.out << "  " << lines.substr(at, end - at + 1);
        at = end + 1;
    }
    return Exit_Ok;
}

} // namespace kt

/*
 * Runs the check command on one project folder: it loads the folder's ParGen.xml, lays the panels
 * out from the loaded values with Move_GroupBoxs, and runs Controllo_Dati against that layout. It
 * prints the failing control with its message, or ok. A wrong argument count gives Exit_Usage; a
 * missing folder, an unreadable document or a failed rule gives Exit_Failed.
 */
#include "params/check_command.h"

#include "common/files.h"
#include "params/pargen_document.h"
#include "params/pargen_layout.h"
#include "params/pargen_validation.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kt {

int cmd_check(const ToolCall& call) {
    if (call.args.size() != 1) {
        call.err << "kt40551 check: expected one argument, the project folder (kt40551 check PROJECT_DIR)\n";
        return Exit_Usage;
    }
    const std::filesystem::path project = call.args.front();
    std::error_code ec;
    // With the error_code overload, a folder that cannot be examined reports false instead of
    // throwing, so it fails as missing.
    if (!std::filesystem::is_directory(project, ec)) {
        call.err << "kt40551 check: project folder " << path_text(project) << " does not exist\n";
        return Exit_Failed;
    }
    // Checks the communication parameters exactly as the window does on OK.
    const Result<ParGenValues> values = load_pargen(project / ParGen_File);
    // A missing ParGen.xml is not an error here, because load_pargen then gives the new-document
    // values and those are checked.
    if (!values) {
        call.err << "kt40551 check: " << values.error().message << "\n";
        return Exit_Failed;
    }
    const Layout layout = Move_GroupBoxs(*values);
    if (const std::optional<ValidationFailure> failure = Controllo_Dati(*values, layout)) {
        const TextTable texts;
        call.out << "ParGen.xml: " << failure->control << ": " << texts.text(failure->text_index) << "\n";
        return Exit_Failed;
    }
    call.out << "ParGen.xml: ok\n";
    return Exit_Ok;
}

} // namespace kt

#include "shell/texts_command.h"

#include "common/files.h"
#include "shell/text_table.h"

#include <optional>
#include <ostream>

namespace kt {

// Prints the text table as a language file (UTF-8 with a byte-order mark, CR LF line ends),
// so that a translator can start from it; Load_Lng reads it back to the same entries.
int cmd_texts(const ToolCall& call) {
    std::optional<std::string> language_file;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const std::string& arg = call.args[i];
        if (arg == "--language" && i + 1 < call.args.size() && !language_file) {
            language_file = call.args[++i];
            continue;
        }
        if (arg == "--language")
            call.err << (language_file ? "kt40551 texts: --language may be given only once\n"
                                       : "kt40551 texts: --language needs a file name\n");
        else
            call.err << "kt40551 texts: unknown argument '" << arg
                     << "'; usage: kt40551 texts [--language FILE]\n";
        return Exit_Usage;
    }

    TextTable table;
    if (language_file) {
        const Result<std::string> bytes = read_file(*language_file, Language_File_Max_Bytes);
        if (!bytes) {
            call.err << "kt40551 texts: " << bytes.error().message << "\n";
            return Exit_Failed;
        }
        table.Load_Lng_Bytes(*bytes);
    }

    const Result<std::string> file = Write_Lng(table.texts());
    if (!file) {
        call.err << "kt40551 texts: " << file.error().message << "\n";
        return Exit_Failed;
    }
    // The dispatcher reports an output that could not be written.
    call.out.write(file->data(), static_cast<std::streamsize>(file->size()));
    return Exit_Ok;
}

} // namespace kt

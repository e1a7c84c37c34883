#include "cli/tool.h"

#include "image/check_command.h"
#include "image/compile_command.h"
#include "shell/texts_command.h"
#include "tables/csv_command.h"

#include <new>
#include <ostream>

namespace kt {

namespace {

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(const ToolCall&);
};

constexpr Command commands[] = {
    {"compile", "compile [--force] PROJECT_DIR",
     "check the project as 'check' does, then compile it into PROJECT_DIR/bin/bank1.bin and bank2.bin;\n"
     "      a project that fails a check is compiled only with --force",
     cmd_compile},
    {"check", "check [--all] PROJECT_DIR",
     "check the project's documents as the editors do on OK: the first failure of each document,\n"
     "      or with --all every failure, one line each (document, row, field, message)",
     cmd_check},
    {"export", "export PROJECT_DIR TABLE [FILE]",
     "write a rule table (publish, subscribe, read or write) as a CSV file for spreadsheet programs,\n"
     "      every rule of its document; to standard output when FILE is not given",
     cmd_export},
    {"import", "import PROJECT_DIR TABLE FILE",
     "replace a rule table with the rules of a CSV file after checking every rule as the table's\n"
     "      window does on OK; on any problem nothing is written and each is printed as\n"
     "      FILE:ROW:COLUMN: message",
     cmd_import},
    {"texts", "texts [--language FILE]",
     "print the text table (after loading FILE) as a language file for translators", cmd_texts},
};

void print_help(std::ostream& out) {
    out << "kt40551 - command-line tool of the KT40551 configurator (Modbus TCP Master / MQTT - "
           "Converter)\n\n"
           "Usage:\n";
    for (const Command& c : commands)
        out << "  kt40551 " << c.usage << "\n      " << c.summary << "\n";
    out << "  kt40551 help\n      show this text\n\n"
           "Exit codes: 0 success, 1 the command failed, 2 wrong command or arguments.\n";
}

// A command whose output did not arrive in full (a full disk, a closed pipe) has failed,
// whatever it did besides.
int output_written(int code, const std::string& command, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out)
        return code;
    err << "kt40551 " << command << ": the output could not be written\n";
    return code == Exit_Ok ? Exit_Failed : code;
}

} // namespace

int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "kt40551: no command given; 'kt40551 help' lists the commands\n";
        return Exit_Usage;
    }
    const std::string& word = args.front();
    if (word == "help" || word == "--help" || word == "-h") {
        if (args.size() > 1) {
            err << "kt40551: 'help' takes no arguments\n";
            return Exit_Usage;
        }
        print_help(out);
        return output_written(Exit_Ok, "help", out, err);
    }
    for (const Command& c : commands) {
        if (word != c.name)
            continue;
        int code = Exit_Failed;
        try {
            code = c.run(ToolCall{{args.begin() + 1, args.end()}, out, err});
        } catch (const std::bad_alloc&) {
            // A document too large for the memory left: reported, and nothing was written.
            err << "kt40551 " << c.name
                << ": there is not enough memory for this project; nothing was written\n";
            return Exit_Failed;
        }
        return output_written(code, word, out, err);
    }
    err << "kt40551: unknown command '" << word << "'; 'kt40551 help' lists the commands\n";
    return Exit_Usage;
}

} // namespace kt

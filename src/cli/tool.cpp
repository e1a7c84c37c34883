/*
 * Runs the kt40551 command-line tool: run_tool takes the first argument as the command word, finds
 * it in the constant commands table and calls that entry's run function with the rest of the
 * arguments and both streams. The same table feeds the help: print_help lists each command's usage
 * forms with the first summary line in an aligned column, and print_command_help prints one
 * command's forms and full summary. A '--help' after the command word prints that help instead of
 * running the command. Afterwards output_written flushes the output and turns a success into a
 * failure when the output could not be written.
 */
#include "cli/tool.h"

#include "common/text.h"
#include "data_map/arrange_command.h"
#include "data_map/map_command.h"
#include "exchange/exchange_command.h"
#include "image/decode_command.h"
#include "project/check_command.h"
#include "project/compile_command.h"
#include "project/diff_command.h"
#include "project/try_command.h"
#include "registers/add_device_command.h"
#include "report/report_command.h"
#include "shell/product.h"
#include "shell/texts_command.h"
#include "update/history_command.h"
#include "watch/watch_command.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <string_view>

namespace kt {

namespace {

// One command of the tool. The first line of `summary` is the command's line in
// 'kt40551 help'; the lines after it say more, in 'kt40551 help COMMAND' and in the manual page
// (made from these texts at build time), and the shell completion reads `usage` from there too.
// A command whose forms take different arguments ('try mqtt', 'try modbus') has one line of
// `usage` per form, each with its own options.
struct Command {
    // Compared exactly by find_command against the command word, and printed by output_written and
    // by run_tool's out-of-memory message.
    const char* name;
    // One form per line, split on '\n' by forms_of; every form in the table begins with the
    // command's own name and is printed after 'kt40551 '.
    const char* usage;
    // print_help takes only the text before the first '\n'; print_command_help prints each of its
    // lines trimmed and indented by two blanks.
    const char* summary;
    // Called with the arguments after the command word; its result passes through output_written
    // to become the exit code, unless it throws std::bad_alloc.
    int (*run)(const ToolCall&);
};

// Declared before the table, which names both of them; cmd_help's body in turn uses the table, so
// it can only be defined after it.
int cmd_help(const ToolCall& call);
int cmd_version(const ToolCall& call);

// The order here is the order of 'kt40551 help', and find_command takes the first entry whose name
// matches. '--version' is an entry like any other, so it runs as a command word, while '--help'
// and '-h' reach 'help' only through run_tool's mapping.
constexpr Command commands[] = {
    {"compile", "compile [--force] PROJECT_DIR",
     "check the project, then write its bank files\n"
     "checks the project as 'check' does, then compiles it into PROJECT_DIR/bin/bank1.bin and\n"
     "bank2.bin; a project that fails a check is compiled only with --force, and not at all when\n"
     "the compile itself refuses it",
     cmd_compile},
    {"add-device",
     "add-device PROJECT_DIR --registers FILE --ip ADDRESS [--port PORT] [--slave ID] [--prefix TOPIC] "
     "[--poll MS] "
     "[--gap REGISTERS] [--template value|json] [--timer MS] [--no-on-change] [--read-only] "
     "[--addresses auto|0|1] [--sheet NAME] [--dry-run] [--json]",
     "add a device's register list as read rules and topics\n"
     "reads the register list FILE (CSV or .xlsx: one row per value with Name, Address, Register type,\n"
     "Data type, Byte order, Unit, Writable, Description; doc/register_list.md) and adds the device\n"
     "ADDRESS (port 502, slave ID 1 unless given): neighbouring registers of one type and byte order\n"
     "become one read rule (up to 125 registers, bridging gaps of up to --gap registers, 8 unless\n"
     "given), with Swap and Swap Word after the byte order, on free bytes of the input array; each\n"
     "value a publish topic PREFIX/NAME (the list's file name unless --prefix) reading its bytes,\n"
     "its payload the value alone or with --template json a JSON object with value, unit and time,\n"
     "sent on change (not with --no-on-change) and with --timer MS every MS ms; each writable value a\n"
     "subscribe topic .../set and a write rule (none with --read-only). In working mode 0 each value\n"
     "gets a read rule of its own linked to its topic. Plain addresses are protocol addresses, or\n"
     "with --addresses 1 count from 1; with auto (the default) the classic 40001 notation is taken\n"
     "when every address is written in it. Prints every rule and topic, the requests per poll cycle,\n"
     "the bytes of each array, every assumption and the data map's findings, then appends the rows to\n"
     "both table documents, both or neither; with --dry-run nothing is written. A list with a row\n"
     "that cannot be read, or that does not fit the tables or the arrays, is refused with the reasons\n"
     "and nothing is written; with --json one JSON document instead (doc/json.md)",
     cmd_add_device},
    {"arrange", "arrange PROJECT_DIR [--dry-run] [--json]",
     "lay the data arrays out again without overlaps\n"
     "moves every enabled read rule (and subscribe topic) that fills bytes another one fills to free\n"
     "bytes, each with the topics (and write rules) that read its bytes, keeping the order the rules\n"
     "stand in the array; status rules that fill different bits of one byte and rules one topic\n"
     "reads together stay together. Prints each move (row, old and new Position) and the data map's\n"
     "findings after, then writes the moves into both table documents, both or neither; with\n"
     "--dry-run nothing is written. A project without overlaps is left as it is; one whose arrays\n"
     "cannot hold everything apart is refused with the reason; with --json one JSON document instead",
     cmd_arrange},
    {"check", "check [--all] [--json] PROJECT_DIR",
     "check the documents as the editors do on OK\n"
     "prints the first failure of each document, or with --all every failure, one line each\n"
     "(document, row, field, message); with --json one JSON document instead (doc/json.md)",
     cmd_check},
    {"decode", "decode BANK_FOLDER OUT_PROJECT",
     "recover a project from the bank files of an image\n"
     "reads bank1.bin and bank2.bin in BANK_FOLDER (a project's bin folder, or a copy of it) and\n"
     "writes the project they come from into OUT_PROJECT, a new or empty folder: ParGen.xml,\n"
     "MQTT_Set_Topic.xml and ModbusTCPM_SetAccess.xml as the windows save them and the\n"
     "certificate texts in its Certificates folder; the project is compiled again and must give\n"
     "the same bytes. What the image does not keep (disabled rules, mnemonics, ...) is set as for\n"
     "a new project and named at the end. An image no project compiles to is refused with the\n"
     "offset and what was expected there, and nothing is written",
     cmd_decode},
    {"diff", "diff [--json] PROJECT_A PROJECT_B",
     "compare two projects or images by meaning\n"
     "lists the parameters that differ (old -> new; a secret only as changed), the rules added,\n"
     "removed or changed by table and row with the fields that changed, and whether the compiled\n"
     "banks differ. Either side may be a bank folder (bank1.bin and bank2.bin without the project\n"
     "documents, such as a project's bin folder): its image is read back into documents first,\n"
     "and what an image does not keep is left out of the comparison and named once. Exits 0 when\n"
     "the two are the same, 1 when they differ, 2 on an error; with --json one JSON document instead",
     cmd_diff},
    {"export", "export PROJECT_DIR TABLE|--all [FILE]",
     "write a rule table as a CSV file or a workbook\n"
     "writes a rule table (publish, subscribe, read or write) as a CSV file for spreadsheet\n"
     "programs, every rule of its document; to standard output when FILE is not given. When FILE\n"
     "ends in .xlsx it is a workbook instead: every cell text (no spreadsheet program turns\n"
     "\"0010\" into 10 or runs \"=1+1\"), drop-downs of the grid's items in the project's working\n"
     "mode; with --all the four tables as the sheets publish, subscribe, read and write",
     cmd_export},
    {"import", "import PROJECT_DIR TABLE|--all FILE",
     "replace a rule table with the rules of a CSV file or a workbook\n"
     "checks every rule as the table's window does on OK first; on any problem nothing is\n"
     "written and each is printed as FILE: line L (row R), column COLUMN: message, R being the\n"
     "rule's row in the grid (FILE: SHEET!CELL (row R): message for a workbook, FILE.xlsx); with\n"
     "--all every table from its sheet of a workbook. A cell that a spreadsheet made a number (but\n"
     "an integer of up to 15 digits), a date or a formula is refused",
     cmd_import},
    {"history", "history PROJECT_DIR [--device ADDRESS] [--json]",
     "list the hand-offs to the updater\n"
     "prints the project's record of every hand-off to the updater (Update_Log.csv); with --device\n"
     "the last configuration handed over for that device and whether the project's bank files and\n"
     "a compile of its documents now still match it (exit 0 when the compile matches, 1 when it\n"
     "does not or no configuration was handed over); with --json one JSON document instead",
     cmd_history},
    {"map", "map PROJECT_DIR [--svg FILE] [--json]",
     "print where the rules and topics meet in the data arrays\n"
     "prints which bytes of the gateway's input and output arrays each read rule, publish topic,\n"
     "subscribe topic and write rule fills or takes, then the findings as warnings (overlaps, data\n"
     "that never changes or goes nowhere, bytes the other table cannot reach; in working mode 0\n"
     "the topic links); with --svg FILE it also draws the map of the bytes in use as an SVG\n"
     "picture, each rule and topic labelled, with the findings below it; with --json one JSON\n"
     "document instead of the printed map",
     cmd_map},
    {"report", "report PROJECT_DIR --out FILE [--device ADDRESS] [--modbus] [--watch SECONDS]",
     "write the acceptance report of a project as HTML or JSON\n"
     "writes the record of what the project configures and what was proven of it, for the customer\n"
     "to sign, into FILE (ending in .html: one page that needs nothing else and prints on A4; .json:\n"
     "the same content as JSON): the project, the date, the configurator's version, the SHA-256 of\n"
     "bank1.bin and bank2.bin and whether a compile of the documents still gives them, the last\n"
     "hand-off to the updater (with --device, the last for that device), the parameters as \"Set\n"
     "Communication\" shows them (a secret only as set or empty), every finding of the check, the\n"
     "certificate pre-flight, the data map with its picture, with --modbus the test read of every\n"
     "enabled read rule, with --watch SECONDS (1 to 3600) the watch of every publish topic on the\n"
     "broker for that long (as 'watch' does; it passes when every topic the gateway sends was live),\n"
     "and a closing table of what passed with lines for the signatures. Exit 0 when every item\n"
     "passed, 1 when one did not or the report could not be written",
     cmd_report},
    {"try",
     "try mqtt PROJECT_DIR [--listen SECONDS] [--json]\ntry modbus PROJECT_DIR [--rule N] [--every SECONDS] "
     "[--count K] [--json]",
     "try the project against the real broker or Modbus devices\n"
     "'try mqtt' connects once to the configured broker with the project's settings (TLS files,\n"
     "user name and password, MQTT 3.1.1 as the gateway), as client identifier the configured one\n"
     "with \"-test\", always with a clean session, no will and nothing published, and says the first\n"
     "step that failed or \"connected\" with the time it took and how TLS was used (10 s at most);\n"
     "with --listen SECONDS it then subscribes to the subscribe table's topics, names each one the\n"
     "broker refused and prints what arrives; exit 0 only when connected and, with --listen, every\n"
     "topic subscribed and the connection kept for the whole time. 'try modbus' reads every enabled\n"
     "read rule once from its device (with --rule N only the rule of row N), one device at a time\n"
     "with the project's Modbus time-out, and prints one line a rule: the values (registers in\n"
     "decimal and hex after swap and swap word, status bits as 0/1) or the failure in words; exit 0\n"
     "when every rule was read; a rule that 'check' refuses is not tried. With --every SECONDS\n"
     "(0.1 to 3600) it reads them again and again, one request at a time, a round every SECONDS (K\n"
     "rounds with --count K, else until Ctrl+C), and shows per rule the response time (last, mean,\n"
     "worst), the errors so far and the values as unsigned, signed and hex, each register pair as a\n"
     "32-bit integer and a float after the rule's swaps; exit 0 when every read was answered. A value\n"
     "the test uses otherwise than configured (a keep-alive below 5 s, a time-out of 0) is said in a\n"
     "note. Write rules are never executed. Only the addresses the project names are contacted. With\n"
     "--json one JSON document at the end instead of the lines",
     cmd_try},
    {"watch", "watch PROJECT_DIR [--seconds N] [--log FILE.csv] [--json]",
     "watch the running gateway's topics on its broker\n"
     "connects to the project's broker with its settings and TLS files (as client identifier the\n"
     "configured one with \"-watch\", a clean session, no will, nothing published; MQTT 5 where the\n"
     "broker speaks it, else 3.1.1), subscribes to every publish topic of the project (a keyword that\n"
     "stands for a topic level as \"+\") and to the first level of each, and shows per topic the\n"
     "messages, the last payload (with the text of each keyword of its template), the time since the\n"
     "last one, the mean interval and the interval the project expects, and its state: waiting,\n"
     "live, late (no message for three expected intervals) or silent (none since the start after\n"
     "three). A line per change of state while it runs; at the end (after --seconds N, Ctrl+C or\n"
     "SIGTERM) the table of topics and a summary, with what arrived that no topic expects. --log\n"
     "FILE.csv keeps every message (local time with its offset, topic, row, payload as text or hex).\n"
     "Exit 0 only when every publish topic the gateway sends was live and the connection held; with\n"
     "--json one JSON document at the end instead of the lines (doc/json.md)",
     cmd_watch},
    {"send", "send PROJECT_DIR --row N VALUE [--retain] [--yes]",
     "send one test value down a subscribe topic\n"
     "prints the message for subscribe row N (its template with VALUE in place of $VALUE$ and of\n"
     "each @ marker, its topic and QoS, not retained unless --retain) and the write rule, device and\n"
     "register the data map says it reaches; sends it only with --yes (as client identifier the\n"
     "configured one with \"-send\"), exactly once. Where a write rule takes the value, its target is\n"
     "read (function 1 or 3, never written) before and two poll times after, and the output says\n"
     "whether the device's value changed and to what. A VALUE the row's data type cannot carry (an\n"
     "Int or SInt out of the range of its Dimension, a Float that is not a number, a String longer\n"
     "than its Dimension, text that is not Base64, an empty value) is refused with the reason. Exit 0\n"
     "when the message was sent",
     cmd_send},
    {"texts", "texts [--language FILE]",
     "print the text table as a language file for translators\n"
     "with --language, the table after loading FILE over the built-in English texts",
     cmd_texts},
    {"help", "help [COMMAND]", "list the commands, or say all about one", cmd_help},
    {"--version", "--version", "print the version of the tool", cmd_version},
};

// Printed after the version on the first line of the full help.
constexpr const char* Tool_Title =
    "command-line tool of the KT40551 configurator (Modbus TCP Master / MQTT - Converter)";

// Linear search over the table. The comparison is exact and case-sensitive, so 'Compile' gives
// nullptr, which both callers report as an unknown command.
const Command* find_command(std::string_view word) {
    for (const Command& c : commands)
        if (word == c.name)
            return &c;
    return nullptr;
}

// When there is no '\n', find gives npos and substr keeps the whole text, as for the one-line
// summary of 'help'.
std::string_view first_line(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

// The forms of a command's usage, one a line.
std::vector<std::string_view> forms_of(const Command& c) {
    // For example, the usage of 'try' gives two forms, 'try mqtt ...' and 'try modbus ...'. A
    // trailing '\n' leaves rest empty and adds no empty form, and an empty usage gives no forms at
    // all.
    std::vector<std::string_view> forms;
    // rest views the static usage literal, so the returned forms stay valid for the whole run.
    std::string_view rest = c.usage;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        forms.push_back(rest.substr(0, end));
        // Without the npos check, end + 1 would wrap to zero and the last form would be read again
        // forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return forms;
}

// The summaries stand in a column after the forms of this width at most; a longer form (one with
// many options) has its summary two blanks after it, so that the list stays readable.
constexpr std::size_t Aligned_Form_Width = 80;

// First pass: the widest form not over Aligned_Form_Width sets the summary column, so longer
// forms, such as those of add-device, do not widen it.
void print_help(std::ostream& out) {
    std::size_t width = 0;
    for (const Command& c : commands)
        for (std::string_view form : forms_of(c))
            if (form.size() <= Aligned_Form_Width)
                width = std::max(width, form.size());
    // SW_Version is the same value that --version prints.
    out << "kt40551 " << SW_Version << " - " << Tool_Title << "\n\n"
        << "Usage: kt40551 COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const Command& c : commands) {
        // The forms are split again here; the width from the first pass applies to every command.
        const std::vector<std::string_view> forms = forms_of(c);
        // The summary stands after the first form; each further form has a line of its own.
        for (std::size_t i = 0; i < forms.size(); ++i) {
            out << "  kt40551 " << forms[i];
            // For example, with a width of 50, a 20-character form gets 32 blanks, so every
            // summary starts 52 characters after 'kt40551 '. A form exactly as wide as the width,
            // or longer, gets only the two blanks.
            if (i == 0)
                out << std::string(forms[i].size() < width ? width - forms[i].size() + 2 : 2, ' ')
                    << first_line(c.summary);
            out << "\n";
        }
    }
    // Both ways named here are handled in run_tool: 'help COMMAND' goes through cmd_help, and
    // 'COMMAND --help' goes through the search for '--help'.
    out << "\n'kt40551 help COMMAND' or 'kt40551 COMMAND --help' says all about one command.\n"
           "Exit codes: 0 success, 1 the command failed, 2 wrong command or arguments.\n";
}

// The usage (each further form on a line of its own, below the first), then every line of the
// summary, indented; the lines' own leading blanks go.
void print_command_help(const Command& c, std::ostream& out) {
    // The first form follows 'Usage: ' and the others get seven blanks, so every form lines up
    // under the same 'kt40551 '.
    const std::vector<std::string_view> forms = forms_of(c);
    for (std::size_t i = 0; i < forms.size(); ++i)
        out << (i == 0 ? "Usage: kt40551 " : "       kt40551 ") << forms[i] << "\n";
    out << "\n";
    std::string_view rest = c.summary;
    // Splits as forms_of does, so an empty line inside the summary prints as a bare two-blank
    // indent and a trailing '\n' adds nothing.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        out << "  " << trim(rest.substr(0, end)) << "\n";
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

// No argument prints the full list, and one argument is looked up as a command name, 'help' and
// '--version' included. Two or more arguments are refused just like an unknown name, and both
// refusals return Exit_Usage.
int cmd_help(const ToolCall& call) {
    if (call.args.empty()) {
        print_help(call.out);
        return Exit_Ok;
    }
    // c stays nullptr when there is more than one argument, so the message below tells the two
    // cases apart by checking the count again.
    const Command* c = call.args.size() == 1 ? find_command(call.args.front()) : nullptr;
    if (!c) {
        call.err << "kt40551 help: "
                 << (call.args.size() == 1 ? "unknown command '" + call.args.front() + "'"
                                           : std::string("give one command at most"))
                 << "; 'kt40551 help' lists the commands\n";
        return Exit_Usage;
    }
    print_command_help(*c, call.out);
    return Exit_Ok;
}

// Any argument at all is a usage error; otherwise it prints only the name and version on one line.
int cmd_version(const ToolCall& call) {
    if (!call.args.empty()) {
        call.err << "kt40551 --version: takes no arguments\n";
        return Exit_Usage;
    }
    call.out << "kt40551 " << SW_Version << "\n";
    return Exit_Ok;
}

// A command whose output did not arrive in full (a full disk, a closed pipe) has failed,
// whatever it did besides.
int output_written(int code, const std::string& command, std::ostream& out, std::ostream& err) {
    // Flushing first means that a write which fails only when the buffer is emptied shows in the
    // stream state checked next.
    out.flush();
    if (out)
        return code;
    err << "kt40551 " << command << ": the output could not be written\n";
    // A code that already reports failure is kept, so a command's own failure or usage error is
    // not hidden; only Exit_Ok becomes Exit_Failed.
    return code == Exit_Ok ? Exit_Failed : code;
}

} // namespace

// Steps in order: an empty argument list, then an unknown word, then '--help' after the word, then
// the run. Each refusal before the run goes to err with Exit_Usage and runs nothing.
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // An empty call is a usage error rather than the help, and prints only a pointer to 'kt40551
    // help'.
    if (args.empty()) {
        err << "kt40551: no command given; 'kt40551 help' lists the commands\n";
        return Exit_Usage;
    }
    const std::string& word = args.front();
    // '--help' or '-h' as the first word means 'help', so 'kt40551 --help compile' runs cmd_help
    // with the argument 'compile'. A '-h' after the command word gets no such treatment.
    const Command* c = find_command(word == "--help" || word == "-h" ? "help" : word);
    if (!c) {
        err << "kt40551: unknown command '" << word << "'; 'kt40551 help' lists the commands\n";
        return Exit_Usage;
    }
    // 'kt40551 COMMAND --help' says all about the command instead of running it.
    if (std::find(args.begin() + 1, args.end(), "--help") != args.end()) {
        print_command_help(*c, out);
        return output_written(Exit_Ok, c->name, out, err);
    }
    int code = Exit_Failed;
    try {
        // The command gets the arguments after the command word and the same two streams run_tool
        // was given.
        code = c->run(ToolCall{{args.begin() + 1, args.end()}, out, err});
    } catch (const std::bad_alloc&) {
        // A document too large for the memory left: reported, and nothing was written.
        err << "kt40551 " << c->name
            << ": there is not enough memory for this project; nothing was written\n";
        // Returns at once, so output_written is not called on this path.
        return Exit_Failed;
    }
    // The command's own code, unless its output failed to arrive; see output_written.
    return output_written(code, c->name, out, err);
}

} // namespace kt

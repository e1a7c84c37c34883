/*
 * Runs the export and import commands of kt40551. Each command first checks its argument count and
 * the table argument: a table name, or --all, which only a workbook file takes. It then hands the
 * work to the exchange layer, which picks CSV or workbook from the file's .xlsx extension. Export
 * prints CSV to standard output, writes it atomically to a file, or writes a workbook. Import
 * reads the file under a size limit for its format and lets the project import check every rule;
 * it reports either all problems and refuses the file, or the warnings, the rules taken per table
 * and any read rules whose topic link moved.
 */
#include "exchange/exchange_command.h"

#include "common/files.h"
#include "exchange/table_exchange.h"
#include "exchange/xlsx_reader.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"

#include <ostream>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// Listed when a table name is unknown; these are the four names table_by_name accepts.
constexpr const char* Table_Names = "publish, subscribe, read or write";

// The table the second argument names, or a usage message.
const TableDesc* named_table(const ToolCall& call, const char* command) {
    // Callers check the argument count first, so args[1] always exists here.
    const TableDesc* table = table_by_name(call.args[1]);
    if (!table)
        call.err << "kt40551 " << command << ": unknown table '" << call.args[1] << "'; the tables are "
                 << Table_Names << "\n";
    return table;
}

bool project_exists(const ToolCall& call, const char* command) {
    // The error_code overload makes a folder that cannot be examined count as missing instead of
    // throwing.
    std::error_code ec;
    if (fs::is_directory(call.args[0], ec))
        return true;
    call.err << "kt40551 " << command << ": the project folder \"" << call.args[0] << "\" does not exist\n";
    return false;
}

std::string where(const TableDesc& table) {
    return std::string(table.document) + " (" + table.element + ")";
}

// A problem or warning as "FILE: line 3 (row 2), column QoS: message", or "FILE: SHEET!CELL
// (row 2): message" in a workbook.
void print_problem(const ToolCall& call, const std::string& file, const CsvProblem& p,
                   const char* kind = "") {
    // A problem of the file as a whole has an empty place, so the message follows the file name
    // directly: "FILE: message".
    const std::string place = problem_place(p);
    call.err << file << (place.empty() ? "" : ": " + place) << ": " << kind << p.message << "\n";
}

// The table named on the command line, or nullptr for "--all", which only a workbook takes.
bool table_argument(const ToolCall& call, const char* command, const TableDesc*& table) {
    if (call.args[1] == "--all") {
        table = nullptr;
        // --all needs the file argument as well, and that file must be a workbook; "--all" alone
        // or with a CSV file is a usage error.
        if (call.args.size() == 3 && is_workbook_file(call.args[2]))
            return true;
        call.err << "kt40551 " << command
                 << ": --all takes a workbook file (FILE.xlsx), which holds every table\n";
        return false;
    }
    table = named_table(call, command);
    return table != nullptr;
}

std::string where_all(const TableDesc* table) {
    // With --all there is no single table, so the message names both documents.
    return table ? where(*table) : std::string(MQTT_Set_Topic_File) + " and " + ModbusTCPM_SetAccess_File;
}

std::string rules_text(std::size_t n) {
    // 1 gives "1 rule"; 0 and every other count take the plural.
    return std::to_string(n) + (n == 1 ? " rule" : " rules");
}

} // namespace

int cmd_export(const ToolCall& call) {
    // Two arguments print the CSV; a third names the file to write.
    if (call.args.size() != 2 && call.args.size() != 3) {
        call.err << "kt40551 export: expected the project folder, the table and at most one file\n"
                    "usage: kt40551 export PROJECT_DIR TABLE|--all [FILE]\n";
        return Exit_Usage;
    }
    const TableDesc* table = nullptr;
    if (!table_argument(call, "export", table))
        return Exit_Usage;
    // Usage errors are reported before the project folder is looked at.
    if (!project_exists(call, "export"))
        return Exit_Failed;
    // --all always lands in this branch, because table_argument accepts it only with a workbook
    // file.
    if (call.args.size() == 3 && is_workbook_file(call.args[2])) {
        const Result<int> rules = export_workbook(call.args[0], table, call.args[2]);
        if (!rules) {
            call.err << "kt40551 export: " << rules.error().message << "\n";
            return Exit_Failed;
        }
        call.out << "Exported " << rules_text(static_cast<std::size_t>(*rules)) << " of " << where_all(table)
                 << " to " << call.args[2] << "\n";
        return Exit_Ok;
    }
    // table is non-null from here on: the only nullptr case, --all, returned above.
    const Result<std::vector<Row>> rows = load_table_rows(call.args[0], *table);
    if (!rows) {
        call.err << "kt40551 export: " << rows.error().message << "\n";
        return Exit_Failed;
    }
    const std::string csv = table_csv(*table, *rows);
    // Without a file the CSV alone goes to standard output, with no summary line mixed into it.
    if (call.args.size() == 2) {
        call.out << csv;
        return Exit_Ok;
    }
    if (Status s = write_file_atomic(call.args[2], csv); !s) {
        call.err << "kt40551 export: " << s.error().message << "\n";
        return Exit_Failed;
    }
    call.out << "Exported " << rules_text(rows->size()) << " of " << where(*table) << " to " << call.args[2]
             << "\n";
    return Exit_Ok;
}

int cmd_import(const ToolCall& call) {
    if (call.args.size() != 3) {
        call.err << "kt40551 import: expected the project folder, the table and the file\n"
                    "usage: kt40551 import PROJECT_DIR TABLE|--all FILE\n";
        return Exit_Usage;
    }
    const TableDesc* table = nullptr;
    if (!table_argument(call, "import", table))
        return Exit_Usage;
    const std::string& file = call.args[2];
    const bool workbook = is_workbook_file(file);
    // The size limit follows the format, so a workbook may be larger than a CSV file.
    const Result<std::string> bytes = read_file(file, workbook ? Xlsx_Max_Bytes : Table_Csv_Max_Bytes);
    if (!bytes) {
        call.err << "kt40551 import: " << bytes.error().message << "\n";
        return Exit_Failed;
    }
    const Result<ProjectImport> done =
        workbook ? import_workbook_into_project(call.args[0], table, *bytes, TextTable())
                 : import_into_project(call.args[0], *table, *bytes, TextTable());
    if (!done) {
        call.err << "kt40551 import: " << done.error().message << "\n";
        return Exit_Failed;
    }
    // A single problem refuses the whole import: every problem is listed, then the documents are
    // reported unchanged.
    if (!done->problems.empty()) {
        for (const CsvProblem& p : done->problems)
            print_problem(call, file, p);
        call.err << "kt40551 import: nothing was imported into " << where_all(table) << "\n";
        return Exit_Failed;
    }
    // Warnings do not stop the import; they are printed before the summary lines.
    for (const CsvProblem& p : done->warnings)
        print_problem(call, file, p, "warning: ");
    for (const auto& [t, rules] : done->tables)
        call.out << "Imported " << rules_text(static_cast<std::size_t>(rules)) << " into " << where(*t)
                 << "\n";
    // This warning goes to the error stream after the rules were written, and the command still
    // exits with Exit_Ok.
    if (done->shifted_links > 0)
        call.err << "kt40551 import: warning: " << done->shifted_links
                 << (done->shifted_links == 1 ? " read rule" : " read rules") << " of "
                 << ModbusTCPM_SetAccess_File
                 << " now point at a different publish topic or at none: a read rule is linked to the "
                    "position of its topic\n";
    return Exit_Ok;
}

} // namespace kt

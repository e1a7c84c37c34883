/*
 * Implements the export and import commands, which move one named table of a project between its
 * document and CSV. Each command checks its argument count first and then resolves the table name.
 * Usage errors return Exit_Usage; every other failure returns Exit_Failed with a message on the
 * error stream. Export writes the CSV to the output stream, or to a file through
 * write_file_atomic. Import reads the file with a size limit and reports every problem it finds.
 * When there are problems, the command's own message says nothing was imported.
 */
#include "tables/csv_command.h"

#include "common/files.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_exchange.h"

#include <ostream>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

constexpr const char* Table_Names = "publish, subscribe, read or write";

// The table the second argument names, or a usage message.
const TableDesc* named_table(const ToolCall& call, const char* command) {
    // Both callers check the argument count before this, so args[1] always exists here.
    const TableDesc* table = table_by_name(call.args[1]);
    if (!table)
        call.err << "kt40551 " << command << ": unknown table '" << call.args[1] << "'; the tables are "
                 << Table_Names << "\n";
    return table;
}

bool project_exists(const ToolCall& call, const char* command) {
    // The error_code overload keeps is_directory from throwing; a path that cannot be examined is
    // reported as missing.
    std::error_code ec;
    if (fs::is_directory(call.args[0], ec))
        return true;
    call.err << "kt40551 " << command << ": the project folder \"" << call.args[0] << "\" does not exist\n";
    return false;
}

std::string where(const TableDesc& table) {
    return std::string(table.document) + " (" + table.element + ")";
}

} // namespace

int cmd_export(const ToolCall& call) {
    // Two arguments send the CSV to the output stream, and three name the file to write it to.
    if (call.args.size() != 2 && call.args.size() != 3) {
        call.err << "kt40551 export: expected the project folder, the table and at most one file\n"
                    "usage: kt40551 export PROJECT_DIR TABLE [FILE]\n";
        return Exit_Usage;
    }
    const TableDesc* table = named_table(call, "export");
    if (!table)
        return Exit_Usage;
    if (!project_exists(call, "export"))
        return Exit_Failed;
    const Result<std::vector<Row>> rows = load_table_rows(call.args[0], *table);
    if (!rows) {
        call.err << "kt40551 export: " << rows.error().message << "\n";
        return Exit_Failed;
    }
    const std::string csv = table_csv(*table, *rows);
    if (call.args.size() == 2) {
        call.out << csv;
        return Exit_Ok;
    }
    // The file is written through write_file_atomic.
    if (Status s = write_file_atomic(call.args[2], csv); !s) {
        call.err << "kt40551 export: " << s.error().message << "\n";
        return Exit_Failed;
    }
    // The count is worded as "1 rule", "0 rules" or "2 rules".
    call.out << "Exported " << rows->size() << (rows->size() == 1 ? " rule" : " rules") << " of "
             << where(*table) << " to " << call.args[2] << "\n";
    return Exit_Ok;
}

int cmd_import(const ToolCall& call) {
    if (call.args.size() != 3) {
        call.err << "kt40551 import: expected the project folder, the table and the file\n"
                    "usage: kt40551 import PROJECT_DIR TABLE FILE\n";
        return Exit_Usage;
    }
    const TableDesc* table = named_table(call, "import");
    if (!table)
        return Exit_Usage;
    const std::string& file = call.args[2];
    // Table_Csv_Max_Bytes bounds how much of the file is read.
    const Result<std::string> csv = read_file(file, Table_Csv_Max_Bytes);
    if (!csv) {
        call.err << "kt40551 import: " << csv.error().message << "\n";
        return Exit_Failed;
    }
    const Result<ProjectImport> done = import_into_project(call.args[0], *table, *csv, TextTable());
    if (!done) {
        call.err << "kt40551 import: " << done.error().message << "\n";
        return Exit_Failed;
    }
    if (!done->problems.empty()) {
        for (const CsvProblem& p : done->problems) {
            call.err << file;
            // Each line reads FILE[:ROW][:COLUMN]: message, for example "rules.csv:4:Position:
            // ...". A row of 0 or an empty column name is left out.
            if (p.row > 0)
                call.err << ":" << p.row;
            if (!p.column.empty())
                call.err << ":" << p.column;
            call.err << ": " << p.message << "\n";
        }
        call.err << "kt40551 import: nothing was imported into " << where(*table) << "\n";
        return Exit_Failed;
    }
    call.out << "Imported " << done->rules << (done->rules == 1 ? " rule" : " rules") << " into "
             << where(*table) << "\n";
    // This warning goes to the error stream, but the exit code stays Exit_Ok, since the import
    // itself succeeded.
    if (done->shifted_links > 0)
        call.err << "kt40551 import: warning: " << done->shifted_links
                 << (done->shifted_links == 1 ? " read rule" : " read rules") << " of "
                 << ModbusTCPM_SetAccess_File
                 << " now point at a different publish topic or at none: a read rule is linked to the "
                    "position of its topic\n";
    return Exit_Ok;
}

} // namespace kt

#pragma once

#include "common/result.h"
#include "exchange/table_csv.h"

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace kt {
class TextTable;
}

// A rule table of a project's documents exchanged with a comma-separated file. The document is
// the one the table's window edits; a table is replaced whole, everything else in its document
// stays as it was.
namespace kt {

/// The table named `name` on the command line: "publish", "subscribe", "read" or "write".
const TableDesc* table_by_name(std::string_view name);
/// The name of a table on the command line and of its sheet in a workbook.
const char* table_name(const TableDesc& table);

/// True when a file's name ends in ".xlsx" (case ignored): the table is exchanged as a workbook.
bool is_workbook_file(const std::filesystem::path& file);

/// Every row of a table in its project document, values exactly as stored (rows beyond what
/// the working mode shows included); no rows when there is no document. An Error when the
/// document cannot be read.
Result<std::vector<Row>> load_table_rows(const std::filesystem::path& project_dir, const TableDesc& table);

/// What importing a file into a project did.
struct ProjectImport {
    std::vector<CsvProblem> problems; ///< why nothing was written; empty when the table was
    std::vector<CsvProblem> warnings; ///< values worth a second look; they were written
    int rules = 0;                    ///< rules written, of every table
    /// Each table written and its rules, in the order publish, subscribe, read, write.
    std::vector<std::pair<const TableDesc*, int>> tables;
    /// Read rules of the access document whose topic link now points at another publish topic
    /// or at none (only after importing the publish table).
    int shifted_links = 0;
};

/// Reads `csv`, checks it as the table's window does on OK in the project's working mode and,
/// when every rule passes, writes the document whole or not at all with the table's rows
/// replaced and everything else as it was: the other table, the options, comments and the
/// root's name. A project without the document gets it as its window writes it. An Error (and nothing
/// written) when a document cannot be read or the document cannot be written.
Result<ProjectImport> import_into_project(const std::filesystem::path& project_dir, const TableDesc& table,
                                          std::string_view csv, const TextTable& texts);

/// import_into_project for a workbook (.xlsx) named `file_name`: the sheet of `table` (see
/// table_sheet), or with `table` nullptr every table from the sheet named after it, all of them
/// checked before anything is written (a read rule's link against the workbook's publish
/// topics). A workbook's problems (not a zip archive, a part that inflates too far, a missing
/// sheet) come back as problems too.
Result<ProjectImport> import_workbook_into_project(const std::filesystem::path& project_dir,
                                                   const TableDesc* table, std::string_view bytes,
                                                   const TextTable& texts);

/// The rules of `table` (nullptr: of all four tables) of a project, written as a workbook (see
/// write_tables_xlsx) with the drop-downs of the project's working mode; the number of rules.
Result<int> export_workbook(const std::filesystem::path& project_dir, const TableDesc* table,
                            const std::filesystem::path& file);

} // namespace kt

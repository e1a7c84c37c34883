#pragma once

#include "common/result.h"
#include "tables/table_csv.h"

#include <filesystem>
#include <string_view>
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

/// Every row of a table in its project document, values exactly as stored (rows beyond what
/// the working mode shows included); no rows when there is no document. An Error when the
/// document cannot be read.
Result<std::vector<Row>> load_table_rows(const std::filesystem::path& project_dir, const TableDesc& table);

/// What importing a file into a project did.
struct ProjectImport {
    std::vector<CsvProblem> problems; ///< why nothing was written; empty when the table was
    int rules = 0;                    ///< rules written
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

} // namespace kt

#pragma once

#include "exchange/table_csv.h"
#include "exchange/xlsx_reader.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// The import of rule tables from a spreadsheet workbook (.xlsx): a sheet's cells become the
// records that the CSV import checks, with the same rules and messages, and every problem names
// its sheet and cell.
namespace kt {

/// Checks the rules of a sheet as import_table_csv checks a file's; the read sheet's column
/// "Topic (for reading)" is left out. A cell that is not text (see read_xlsx) is a problem of its
/// own. Every problem's place names the sheet and, where it has one, the cell ("publish!C14").
TableImport import_table_sheet(const TableDesc& table, const XlsxSheet& sheet, int mode,
                               std::span<const std::string> publish_topics, const TextTable& texts);

/// The sheet of a table in a workbook: the one named after the table ("publish", case
/// ignored), or else the only sheet that is not hidden and not named after another table;
/// nullptr when there is none.
const XlsxSheet* table_sheet(const TableDesc& table, std::span<const XlsxSheet> sheets);

/// Problems for the sheets a workbook of all four tables must have and for each sheet, not
/// hidden, that names no table.
std::vector<CsvProblem> project_sheet_problems(std::span<const XlsxSheet> sheets);

/// The problem of a workbook that has no sheet for `table`, naming the sheets it has.
CsvProblem missing_sheet(const TableDesc& table, std::span<const XlsxSheet> sheets);

} // namespace kt

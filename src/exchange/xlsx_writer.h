#pragma once

#include "common/result.h"
#include "tables/grid.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The rule tables as a spreadsheet workbook (.xlsx), written through libxlsxwriter for the
// export to spreadsheet programs: the same columns and values as the CSV file, but every cell a
// text cell, so that no spreadsheet program turns "0010" into 10 or runs "=1+1".
namespace kt {

/// The header of the read sheet's column right of "Index_Topic": the linked topic's text, for
/// reading only (the import leaves it out).
inline constexpr const char* Topic_For_Reading = "Topic (for reading)";
/// The hidden sheet that holds the items of the longer drop-down lists.
inline constexpr const char* Lists_Sheet = "lists";
/// The most characters a spreadsheet cell holds.
inline constexpr std::size_t Xlsx_Max_Cell_Chars = 32767;

/// One table of a workbook and its rules (document values at their logical columns).
struct XlsxTable {
    const TableDesc* table;
    std::span<const Row> rows;
};

/// A workbook with one sheet per table, named after it ("publish", "subscribe", "read",
/// "write"): the header row of the document's attribute names, bold and frozen, then one row
/// per rule, every cell text. Columns are as wide as in the grid and set to text, so that what
/// is typed in later stays text; every list and check-box column offers a drop-down of exactly
/// the items its grid offers in working mode `mode` (a read rule's topic link: the positions of
/// `publish_topics` and -1, in mode 0 only). An Error when a value is longer than a cell holds
/// or the workbook cannot be made.
Result<std::string> tables_xlsx(std::span<const XlsxTable> tables, int mode,
                                std::span<const std::string> publish_topics);

/// Writes tables_xlsx whole or not at all (see write_file_atomic).
Status write_tables_xlsx(const std::filesystem::path& file, std::span<const XlsxTable> tables, int mode,
                         std::span<const std::string> publish_topics);

} // namespace kt

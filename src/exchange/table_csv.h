#pragma once

#include "common/csv.h"
#include "tables/grid.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt {
class TextTable;
}

// A rule table as comma-separated values for spreadsheet programs: the header holds the table's
// document attribute names, never translated, and each further record one rule with the values
// exactly as the document stores them (the read table's topic as "Index_Topic", its position in
// the publish topics). Every stored column is there, also those a working mode hides and those
// no window shows, so a document keeps them through a round trip.
namespace kt {

/// A table's file is far smaller; a larger one is not read.
inline constexpr std::size_t Table_Csv_Max_Bytes = std::size_t{32} << 20;

/// The file of a table: UTF-8 with a byte-order mark, CR LF line ends, the header and then
/// one record per row. `rows` hold the document values at their logical columns.
std::string table_csv(const TableDesc& table, std::span<const Row> rows);

/// One thing that keeps a file from being imported.
struct CsvProblem {
    /// The line of a CSV file on which the record begins, or the row of a sheet, the header
    /// being on 1; 0 for the file as a whole.
    int row;
    std::string column;  ///< the column's header name, or empty when the problem has none
    std::string message; ///< for a failing rule the window's message without "Error row N"
    /// In a workbook: the sheet and the cell ("publish!C14"), or the sheet alone when the
    /// problem has no cell; empty for a CSV file.
    std::string place = {};
    /// The row the record's rule has in the table's grid (the records holding something,
    /// counted from 1 after the header); 0 for the header and the file as a whole.
    int grid_row = 0;

    bool operator==(const CsvProblem&) const = default;
};

/// Where a problem is, for a message: "line 3 (row 2), column Dimension" in a CSV file,
/// "publish!D2 (row 1)" in a workbook; empty for the file as a whole.
std::string problem_place(const CsvProblem& problem);

/// What reading a table's file found.
struct TableImport {
    std::vector<Row> rows;            ///< the rules, document values at their logical columns
    std::vector<CsvProblem> problems; ///< every problem, in file order; empty: the rules may be used
    /// Values that look like what a spreadsheet program made of them; the rules may be used all
    /// the same.
    std::vector<CsvProblem> warnings;
};

/// Reads a table's file and checks every rule as the table's window does on OK in working mode
/// `mode`, read rules linked to `publish_topics`; every failing cell is reported, not only the
/// first. Comma or semicolon separate the fields (decided from the header), a byte-order mark
/// is optional, columns may stand in any order; a missing column takes the table's load
/// default unless the document requires it. Rows holding nothing are skipped. Refused: a file
/// that is not RFC 4180 or not UTF-8, an unknown, repeated or missing required column, a row
/// with another number of fields than the header, a row without the table's key (a table ends
/// at its first row without one: the first such row above filled rows is named with the rules
/// below it, see key_gap), more rules than the table holds in that mode, a list or
/// check-box cell holding what its grid does not offer in that mode (a list cell one of the
/// column's items, a check box "Y" or "N"; empty is allowed, and a read rule's topic link
/// must name a publish topic by position or be -1 in mode 0 only).
///
/// Values of a text column in the exponent form a spreadsheet program gives a long number
/// ("1.23456789012346E+019") are named as warnings: the digits the spreadsheet dropped are lost.
TableImport import_table_csv(const TableDesc& table, std::string_view bytes, int mode,
                             std::span<const std::string> publish_topics, const TextTable& texts);

/// The checks of import_table_csv on a table's records, the first being the header: record i
/// stands for row i + 1 of the file. Used for every format a table is exchanged in.
TableImport import_table_records(const TableDesc& table, std::vector<CsvRecord> records, int mode,
                                 std::span<const std::string> publish_topics, const TextTable& texts);

/// The grid row of each record's rule: the records that hold something, counted from 1 after
/// the header (record 0); 0 for the header and for a record that holds nothing.
std::vector<int> record_grid_rows(const std::vector<CsvRecord>& records);

} // namespace kt

#pragma once

#include "common/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading of spreadsheet workbooks (.xlsx) for the table import: the zip package through
// libzip, every XML part through the conforming parser. A cell gives the text it holds; a cell
// that a spreadsheet program typed (a number, date, formula, truth or error value) is named as
// a problem, because the text it was made of is lost.
namespace kt {

/// A table's workbook is far smaller; a larger file is not read.
inline constexpr std::size_t Xlsx_Max_Bytes = std::size_t{32} << 20;
/// The most one part of the package may inflate to; a part that inflates further is refused.
inline constexpr std::size_t Xlsx_Part_Max_Bytes = std::size_t{32} << 20;
/// The most all parts of the package may inflate to together.
inline constexpr std::size_t Xlsx_Total_Max_Bytes = std::size_t{128} << 20;
/// The rows and columns of a sheet that may hold values: a table has at most 1,024 rules and
/// 20 columns, so this leaves room for blank rows and notes and bounds the memory a sheet takes.
inline constexpr int Xlsx_Max_Rows = 4096;
inline constexpr int Xlsx_Max_Columns = 64;
/// The most cells all sheets may span together, each from A1 to its last value: four full
/// sheets, which bounds the memory of a workbook of many sheets.
inline constexpr std::size_t Xlsx_Total_Max_Cells = std::size_t{4} * Xlsx_Max_Rows * Xlsx_Max_Columns;

/// The letters of a column counted from 0 ("A", ..., "Z", "AA", ...).
std::string column_name(int column);

/// The name of a cell: `column` from 0 ("A"), `row` from 1, as in "C14".
std::string cell_name(int column, int row);

/// A cell whose value is not text.
struct XlsxCellProblem {
    int row;    ///< from 1
    int column; ///< from 0
    std::string message;
};

/// One worksheet.
struct XlsxSheet {
    std::string name;
    bool hidden = false;
    /// The cells' texts from row 1 to the last row holding a value, every row as wide as the
    /// widest; a cell that is not text holds the text the spreadsheet stored for it.
    std::vector<std::vector<std::string>> rows;
    std::vector<XlsxCellProblem> problems; ///< in sheet order
};

/// The worksheets of a workbook in the order the workbook lists them. An Error when the bytes
/// are not a zip archive, a part is missing, damaged, not well-formed or inflates beyond
/// Xlsx_Part_Max_Bytes (all of them beyond Xlsx_Total_Max_Bytes), or a sheet has a value beyond
/// Xlsx_Max_Rows or Xlsx_Max_Columns (all of them beyond Xlsx_Total_Max_Cells); the
/// message names the part or the sheet and cell, not the file.
Result<std::vector<XlsxSheet>> read_xlsx(std::string_view bytes);

} // namespace kt

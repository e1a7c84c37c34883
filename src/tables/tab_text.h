#pragma once

#include <string>
#include <string_view>
#include <vector>

// Blocks of cells as tab-separated text, the form in which spreadsheet programs put a block on
// the clipboard and take one from it. The table windows copy and paste blocks of their grids
// through it.
namespace kt {

/// Rows of cell texts; rows may differ in length.
using TextBlock = std::vector<std::vector<std::string>>;

/// Reads tab-separated text as spreadsheets write it: cells end at a tab, rows at a line break
/// (CR LF, LF or CR), and one line break at the very end closes the last row. A cell that
/// begins with a double quote and whose closing quote stands before a tab, a line break or the
/// end is quoted: it may hold tabs and line breaks, and two quotes in it stand for one. A cell
/// that only begins with a quote is taken as it stands. Empty text gives no rows; any other
/// text at least one row of at least one cell.
TextBlock parse_tab_text(std::string_view text);

/// The text of a block as spreadsheets take it: cells joined by tabs, every row ended by a
/// line feed, and a cell quoted when it holds a tab or a line break or begins with a quote.
/// A block of one cell whose text needs no quotes is that text alone, without a line break, so
/// that it pastes into a text box as it is. parse_tab_text gives the block back.
std::string tab_text(const TextBlock& block);

} // namespace kt

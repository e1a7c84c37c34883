#pragma once

// The grids' context-menu entries that export a table to a CSV file or a workbook and import
// it back; the composition root adds them to both table windows.
namespace kt {

class TableWindow;

/// Adds "Export table to CSV...", "Import table from CSV...", "Export table to workbook
/// (.xlsx)..." and "Import table from workbook (.xlsx)..." to both grids of a window.
void add_exchange_actions(TableWindow& window);

/// The grid's export: writes the rules of a page's grid as they stand (unsaved edits included)
/// to a file chosen in the save dialog, which offers `workbook` first; the chosen file's name
/// decides the format.
void export_table(TableWindow& window, int page, bool workbook);

/// The grid's import: replaces every row of a page's grid with the rules of a file chosen in
/// the open dialog (of a workbook, the sheet named after the table, or its only sheet), after
/// checking them all as OK does; a refused file is shown with every problem in one list and
/// changes nothing. The document is written only by OK.
void import_table(TableWindow& window, int page, bool workbook);

} // namespace kt

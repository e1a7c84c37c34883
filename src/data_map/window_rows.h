#pragma once

#include "common/result.h"
#include "data_map/data_map.h"
#include "tables/grid_edit.h"
#include "tables/table_window.h"

#include <optional>
#include <span>
#include <string>

// The tables of a project as a table window holds them: its own two grids as they stand,
// unsaved edits included, and the other window's document as the changes of this showing leave
// it. The data map, the arrangement and the add-device dialog of the windows start from them and
// put their changes back through change_window_tables.
namespace kt {

/// The window's grids (their rules, up to the first row without a key) and the other document
/// (the pending change of TableWindow::Companion, else the saved document); an Error when the
/// other document cannot be read.
Result<ProjectRows> window_rows(const TableWindow& window);

/// The first row of either grid without its key that has rules below it, as a message; empty
/// when both grids are whole. A change that appends rules or moves them waits until it is mended.
std::string window_key_gap(const TableWindow& window);

/// The cells of a grid that an edit sets so that the rows from `first_row` on hold `rows`
/// (document values; a read rule's topic position becomes the topic of `topics`). Only cells
/// that differ are set.
void put_rows(GridEdit& edit, const Grid& grid, int first_row, std::span<const Row> rows,
              std::span<const std::string> topics);

/// Makes a change of the window's grids (`first` and `second`, edits of pages 0 and 1) and of
/// the other document (`companion`, whose step is set here) as one step of the user. Nothing
/// happens when neither changes anything.
void change_window_tables(TableWindow& window, GridEdit first, GridEdit second,
                          std::optional<TableWindow::Companion> companion);

} // namespace kt

#pragma once

#include "data_map/data_map.h"
#include "tables/table_documents.h"

#include <string>
#include <vector>

// The data arrays laid out again so that no two rules (or subscribe topics) fill the same bytes:
// each rule that shares bytes with another one moves, with every topic that reads its bytes, to
// free bytes after the ones before it, so the rules keep their order in the array. What the data
// map does not call a fault stays as it is: status rules that fill different bits of one byte,
// rules that one topic reads together. `kt40551 arrange` and the access window's "Arrange
// positions..." use it.
namespace kt {

/// A rule or topic that moves: its "Position" from `from` to `to`.
struct PositionMove {
    MapOwner owner;
    int from = 0;
    int to = 0;
    std::string name; ///< its topic or mnemonic
};

/// What arranging a project's arrays does.
struct Arrangement {
    int mode = 0;
    std::vector<PositionMove> moves; ///< in the order of the tables and their rows
    /// What the arrangement decided where the project does not say it: a topic that reads bytes
    /// of several rules that overlap stays with the first of them.
    std::vector<std::string> notes;
    /// Why the arrays cannot be arranged; there are no moves then.
    std::vector<std::string> refusals;
    std::vector<MapFinding> findings_before;
    std::vector<MapFinding> findings_after; ///< with the moves made

    bool ok() const { return refusals.empty(); }
};

/// Arranges the arrays of a project's tables (document values; the read rules' topic column
/// holding the stored "Index_Topic"). In working mode 0 there are no arrays and nothing moves.
Arrangement arrange_arrays(const MapTables& tables);

/// The "Position" cells the moves change, for each document: the topic document's first, then
/// the access document's.
std::pair<DocumentEdit, DocumentEdit> arrangement_edits(const Arrangement& arrangement);

/// The moves as lines for a person: 'Modbus_Read row 7 "meter 2": Position 0 -> 80'.
std::vector<std::string> move_lines(const Arrangement& arrangement);

} // namespace kt

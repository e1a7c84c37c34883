/*
 * Moves rules and topics so that no two rules fill the same bits of the input or output array.
 * arrange_arrays builds the data map once, then arranges each side with arrange_side, which
 * returns early when no two fillers share a bit. Otherwise it groups fillers into units that must
 * move together, attaches to each unit the takers that read it, and finds for each unit a start
 * that its members' tables can still address. arrange_arrays then applies the resulting Position
 * moves to copies of the tables and rebuilds the map; if any overlap remains, it discards every
 * move. arrangement_edits and move_lines turn the accepted moves into table edits and readable
 * lines.
 */
#include "data_map/arrange.h"

#include "common/text.h"
#include "data_map/array_space.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>

namespace kt {

namespace {

// One array's direction: entries with `fills` set count against producer_limit, and the others
// count against consumer_limit.
struct Side {
    DataArray array;
    const char* name;
    int producer_limit; ///< bytes the filling table can address
    int consumer_limit; ///< positions the taking table can start at
};

// The limits swap roles between the sides: on the input side the fillers' limit is
// Access_NByte_IN, while on the output side it is Topic_Byte_OUT.
constexpr Side Input_Side{DataArray::Input, "input", Access_NByte_IN, Topic_Byte_IN};
constexpr Side Output_Side{DataArray::Output, "output", Topic_Byte_OUT, Access_NByte_OUT};

// Inclusive bit intervals: bits 0–7 and 7–15 meet, but bits 0–7 and 8–15 do not.
bool bits_meet(const DataRange& a, const DataRange& b) {
    return a.first_bit <= b.last_bit && b.first_bit <= a.last_bit;
}

// Compares whole bytes, so bits 0–3 and 4–7 meet here but not in bits_meet; that is the pair
// arrange_side keeps together.
bool bytes_meet(const DataRange& a, const DataRange& b) {
    return a.first_byte() <= b.last_byte() && b.first_byte() <= a.last_byte();
}

// ModbusWrite breaks out of the switch so that the return after it covers it, and every path
// returns a column.
int position_column(TableId t) {
    switch (t) {
    case TableId::Publish:
        return PubCol::Position;
    case TableId::Subscribe:
        return SubCol::Position;
    case TableId::ModbusRead:
        return ReadCol::Position;
    case TableId::ModbusWrite:
        break;
    }
    return WriteCol::Position;
}

std::span<const Row> rows_of(const MapTables& t, TableId id) {
    switch (id) {
    case TableId::Publish:
        return t.publish;
    case TableId::Subscribe:
        return t.subscribe;
    case TableId::ModbusRead:
        return t.read;
    case TableId::ModbusWrite:
        break;
    }
    return t.write;
}

// Disjoint sets over filler indices. join hangs a's root under b's root; find shortens paths as it
// walks.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : parent_(n) {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }
    std::size_t find(std::size_t i) {
        // Path halving: each step points i at its grandparent before moving there.
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }

private:
    std::vector<std::size_t> parent_;
};

// Rules and topics that move together.
struct Unit {
    std::vector<const MapEntry*> members;
    std::int64_t first = 0; ///< first byte of the span of its members
    std::int64_t last = 0;
    int first_row = 0; ///< the lowest row of its fillers, for the order of equal spans
    bool fixed = false;
    // The smallest over all members of the last start at which that member still fits its table's
    // limit.
    std::int64_t max_start = 0; ///< the last first byte its members' tables can address
    std::int64_t start = 0;     ///< where it goes
};

std::string quoted_name(const MapEntry& e) {
    return owner_text(e.owner) + (e.name.empty() ? "" : " \"" + e.name + "\"");
}

// Arranges one array; false with a refusal when it cannot be done.
bool arrange_side(const MapTables& tables, const std::vector<MapEntry>& entries, const Side& side,
                  Arrangement& out) {
    std::vector<const MapEntry*> fillers, takers;
    for (const MapEntry& e : entries)
        if (e.array == side.array)
            (e.fills ? fillers : takers).push_back(&e);
    // No two fillers share a bit, so the side is left as it is: true with no moves and no
    // refusals.
    bool overlap = false;
    for (std::size_t i = 0; i < fillers.size() && !overlap; ++i)
        for (std::size_t j = i + 1; j < fillers.size() && !overlap; ++j)
            overlap = bits_meet(fillers[i]->range, fillers[j]->range);
    if (!overlap)
        return true;

    // Fillers that share bytes without sharing bits, or that one topic reads together, stay together.
    UnionFind groups(fillers.size());
    for (std::size_t i = 0; i < fillers.size(); ++i)
        for (std::size_t j = i + 1; j < fillers.size(); ++j)
            if (bytes_meet(fillers[i]->range, fillers[j]->range) &&
                !bits_meet(fillers[i]->range, fillers[j]->range))
                groups.join(i, j);
    std::vector<std::vector<std::size_t>> read_by(takers.size());
    std::vector<bool> ambiguous(takers.size(), false);
    // For each taker, read_by lists the fillers whose bits it reads. The taker is ambiguous when
    // two of those fillers also overlap each other.
    for (std::size_t t = 0; t < takers.size(); ++t) {
        for (std::size_t i = 0; i < fillers.size(); ++i)
            if (bits_meet(takers[t]->range, fillers[i]->range))
                read_by[t].push_back(i);
        for (std::size_t a = 0; a < read_by[t].size(); ++a)
            for (std::size_t b = a + 1; b < read_by[t].size(); ++b)
                ambiguous[t] =
                    ambiguous[t] || bits_meet(fillers[read_by[t][a]]->range, fillers[read_by[t][b]]->range);
        // An unambiguous taker ties every filler it reads into one unit, so their layout relative
        // to each other stays as the taker reads it.
        if (!ambiguous[t])
            for (std::size_t a = 1; a < read_by[t].size(); ++a)
                groups.join(read_by[t][0], read_by[t][a]);
    }

    // Keyed by union-find root; each unit lists its fillers in the order they came in `entries`.
    std::map<std::size_t, Unit> units;
    for (std::size_t i = 0; i < fillers.size(); ++i)
        units[groups.find(i)].members.push_back(fillers[i]);
    // Two fillers of one unit that overlap cannot be told apart by moving the unit.
    for (const auto& [key, unit] : units)
        for (std::size_t a = 0; a < unit.members.size(); ++a)
            for (std::size_t b = a + 1; b < unit.members.size(); ++b)
                if (bits_meet(unit.members[a]->range, unit.members[b]->range)) {
                    // The refusal ends this side at once; arrange_arrays then clears the moves of
                    // both sides.
                    out.refusals.push_back(owner_text(unit.members[a]->owner) + " and " +
                                           owner_text(unit.members[b]->owner) +
                                           " fill the same bits of the " + side.name +
                                           " array while other rows tie them together; part them by hand");
                    return false;
                }
    // first_row counts fillers only. span_of runs again after the takers join, so a taker can
    // widen a unit's span.
    const auto span_of = [](Unit& u) {
        u.first = u.members.front()->range.first_byte();
        u.last = u.members.front()->range.last_byte();
        u.first_row = INT32_MAX;
        for (const MapEntry* m : u.members) {
            u.first = std::min(u.first, m->range.first_byte());
            u.last = std::max(u.last, m->range.last_byte());
            if (m->fills)
                u.first_row = std::min(u.first_row, m->owner.row);
        }
    };
    for (auto& [key, unit] : units)
        span_of(unit);
    std::vector<Unit*> order;
    for (auto& [key, unit] : units)
        order.push_back(&unit);
    // Ordered by first byte, ties by lowest filler row: two units at byte 4 whose fillers are rows
    // 7 and 3 put row 3's unit first.
    std::stable_sort(order.begin(), order.end(), [](const Unit* a, const Unit* b) {
        return a->first != b->first ? a->first < b->first : a->first_row < b->first_row;
    });
    std::map<std::size_t, std::size_t> rank; // unit key -> its place in the order
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const auto& [key, unit] : units)
            if (&unit == order[i])
                rank[key] = i;

    // The topics (or write rules) go with the unit of what they read; one that reads nothing
    // stays where it is, and nothing may be put on its bytes.
    ArraySpace fixed_space(std::max(side.producer_limit, side.consumer_limit) + 8 * 1024);
    for (std::size_t t = 0; t < takers.size(); ++t) {
        // A taker that reads no filler's bits is pinned where it is: its bytes are taken, and no
        // unit can be placed on them.
        if (read_by[t].empty()) {
            fixed_space.take(takers[t]->range);
            continue;
        }
        std::size_t unit = groups.find(read_by[t][0]);
        // An ambiguous taker joins the earliest-ranked unit among those it reads, and a note names
        // the rows, for example "rows 2, 5 and 9".
        if (ambiguous[t]) {
            for (const std::size_t i : read_by[t])
                if (rank[groups.find(i)] < rank[unit])
                    unit = groups.find(i);
            std::string names;
            for (std::size_t a = 0; a < read_by[t].size(); ++a)
                names += (a == 0                       ? ""
                          : a + 1 == read_by[t].size() ? " and "
                                                       : ", ") +
                         std::to_string(fillers[read_by[t][a]]->owner.row);
            out.notes.push_back(quoted_name(*takers[t]) + " reads bytes that " +
                                table_desc(fillers[read_by[t][0]]->owner.table).element + " rows " + names +
                                " all fill; it stays with " + owner_text(units[unit].members.front()->owner) +
                                ", which keeps its place: move it by hand if it belongs to another");
        }
        units[unit].members.push_back(takers[t]);
    }
    for (auto& [key, unit] : units) {
        span_of(unit);
        unit.max_start = INT64_MAX;
        for (const MapEntry* m : unit.members) {
            // A subscribe topic whose template's markers give its bytes cannot move.
            if (m->owner.table == TableId::Subscribe) {
                bool from_template = false;
                // The row index is owner.row - 1 because rows are numbered from 1. A member whose
                // range comes from its template fixes the whole unit, and that unit's span is
                // reserved.
                subscribe_row_range(
                    rows_of(tables, m->owner.table)[static_cast<std::size_t>(m->owner.row - 1)],
                    &from_template);
                unit.fixed = unit.fixed || from_template;
            }
            const bool filler = m->fills;
            // Example: a filler whose last byte is 10, in a unit whose first byte is 4, with
            // producer_limit 64, gives 64 - 1 - 6 = 57. Starting at 57 puts its last byte at 63.
            // Takers measure their first byte against consumer_limit instead.
            const std::int64_t limit = filler
                                           ? side.producer_limit - 1 - (m->range.last_byte() - unit.first)
                                           : side.consumer_limit - 1 - (m->range.first_byte() - unit.first);
            unit.max_start = std::min(unit.max_start, limit);
        }
        if (unit.fixed)
            fixed_space.take(unit.first, unit.last);
    }

    // Each unit at the first free bytes from where it stands or after the one before it; if that
    // does not fit, the units one after the other from the start.
    for (const bool packed : {false, true}) {
        // Each try starts again from the fixed space, so placements from a failed try do not carry
        // over.
        ArraySpace space = fixed_space;
        std::int64_t cursor = 0;
        bool fits = true;
        for (Unit* u : order) {
            if (u->fixed)
                continue;
            const int length = static_cast<int>(u->last - u->first + 1);
            // On the first try a unit never moves before its own first byte: a unit at 20 after a
            // cursor of 8 is sought from 20. The packed try seeks from the cursor alone.
            const std::int64_t from = packed ? cursor : std::max(u->first, cursor);
            const std::optional<int> at = space.first_fit(length, static_cast<int>(from));
            // A try fails when no gap is long enough, or when the gap found starts after
            // max_start.
            if (!at || *at > u->max_start) {
                fits = false;
                break;
            }
            u->start = *at;
            space.take(*at, *at + length - 1);
            cursor = *at + length;
        }
        if (fits)
            break;
        // The refusal comes only once the packed try has failed too; `needed` sums every unit's
        // span, fixed units included.
        if (packed) {
            std::int64_t needed = 0;
            for (const Unit* u : order)
                needed += u->last - u->first + 1;
            out.refusals.push_back("the " + std::string(side.name) +
                                   " array cannot hold every rule apart: they and "
                                   "their topics need " +
                                   std::to_string(needed) + " bytes, the rules can fill " +
                                   std::to_string(side.producer_limit) + " and the topics start below byte " +
                                   std::to_string(std::min(side.producer_limit, side.consumer_limit)));
            return false;
        }
    }
    // Each member shifts by its unit's displacement. A Position of 12 in a unit moved from byte 4
    // to 20 becomes 28; a Position that does not read as a number counts as 0.
    for (const Unit* u : order) {
        if (u->fixed || u->start == u->first)
            continue;
        for (const MapEntry* m : u->members) {
            const Row& row = rows_of(tables, m->owner.table)[static_cast<std::size_t>(m->owner.row - 1)];
            const int from = int_or(trim(row[static_cast<std::size_t>(position_column(m->owner.table))]), 0);
            out.moves.push_back({m->owner, from, from + static_cast<int>(u->start - u->first), m->name});
        }
    }
    return true;
}

// The tables with the moves made.
struct MovedTables {
    std::vector<Row> publish, subscribe, read, write;
    MapTables view(int mode) const { return {mode, publish, subscribe, read, write}; }
};

// Copies all four tables and writes each move's new Position into its row, counted from 1.
MovedTables moved(const MapTables& t, const std::vector<PositionMove>& moves) {
    MovedTables m{{t.publish.begin(), t.publish.end()},
                  {t.subscribe.begin(), t.subscribe.end()},
                  {t.read.begin(), t.read.end()},
                  {t.write.begin(), t.write.end()}};
    for (const PositionMove& move : moves) {
        std::vector<Row>& rows = move.owner.table == TableId::Publish      ? m.publish
                                 : move.owner.table == TableId::Subscribe  ? m.subscribe
                                 : move.owner.table == TableId::ModbusRead ? m.read
                                                                           : m.write;
        rows[static_cast<std::size_t>(move.owner.row - 1)]
            [static_cast<std::size_t>(position_column(move.owner.table))] = std::to_string(move.to);
    }
    return m;
}

} // namespace

// With mode 0 there is nothing to arrange: both finding lists are those of the tables as they
// stand, with no moves.
Arrangement arrange_arrays(const MapTables& tables) {
    Arrangement out;
    out.mode = tables.mode;
    const DataMap before = make_data_map(tables);
    out.findings_before = before.findings;
    out.findings_after = before.findings;
    if (tables.mode == 0)
        return out;
    // The input side is arranged before the output side. A refusal on either side drops the moves
    // of both.
    if (!arrange_side(tables, before.entries, Input_Side, out) ||
        !arrange_side(tables, before.entries, Output_Side, out)) {
        out.moves.clear();
        return out;
    }
    std::sort(out.moves.begin(), out.moves.end(),
              [](const PositionMove& a, const PositionMove& b) { return a.owner < b.owner; });
    const MovedTables after = moved(tables, out.moves);
    // The map is rebuilt from the moved copies, so a move that creates a new overlap is caught
    // here.
    out.findings_after = make_data_map(after.view(tables.mode)).findings;
    // The arrangement must have parted every rule; if one still overlaps, nothing moves.
    for (const MapFinding& f : out.findings_after)
        if (f.kind == MapFindingKind::Overlap) {
            out.refusals.push_back("the arrangement would still leave " + f.text + "; nothing was moved");
            out.moves.clear();
            out.findings_after = out.findings_before;
            break;
        }
    return out;
}

// The first edit gathers Publish and Subscribe cells, and the second gathers Modbus read and write
// cells.
std::pair<DocumentEdit, DocumentEdit> arrangement_edits(const Arrangement& a) {
    std::pair<DocumentEdit, DocumentEdit> edits;
    for (const PositionMove& m : a.moves) {
        const bool topic = m.owner.table == TableId::Publish || m.owner.table == TableId::Subscribe;
        (topic ? edits.first : edits.second)
            .cells.push_back(
                {m.owner.table, m.owner.row, position_column(m.owner.table), std::to_string(m.to)});
    }
    return edits;
}

// One line per move, for example: owner "name": Position 12 -> 28; the quoted name is left out
// when it is empty.
std::vector<std::string> move_lines(const Arrangement& a) {
    std::vector<std::string> lines;
    for (const PositionMove& m : a.moves)
        lines.push_back(owner_text(m.owner) + (m.name.empty() ? "" : " \"" + m.name + "\"") + ": Position " +
                        std::to_string(m.from) + " -> " + std::to_string(m.to));
    return lines;
}

} // namespace kt

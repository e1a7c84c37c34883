/*
 * Builds the data map of a project from its tables. In working mode 0, each enabled read rule is
 * linked through its stored topic index to a publish topic, and bad links and unfed topics become
 * findings. In any other mode, each enabled rule and each topic is placed as a bit range in the
 * input or output array. Each array then gets findings for bits filled by several rows, bits one
 * side fills or takes that the other side does not, and bits the other side cannot address. The
 * rest renders the map as text, loads it from a project folder and condenses its findings for the
 * document check.
 */
#include "data_map/data_map.h"

#include "common/files.h"
#include "common/text.h"
#include "shell/project_layout.h"
#include "tables/table_documents.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// One array and the two tables that meet in it: the producer fills it, the consumer takes from
// it. Each side can address the bytes below its limit: a rule's last byte, a topic's position.
struct ArraySides {
    DataArray array;
    const char* name;
    TableId producer;
    TableId consumer;
    // The limits are byte counts. add_open_bits compares them in bits by multiplying by 8.
    int producer_limit;
    int consumer_limit;
};

// In the input array read rules fill and publish topics take. In the output array subscribe topics
// fill and write rules take.
constexpr ArraySides Input_Sides{DataArray::Input, "input",         TableId::ModbusRead,
                                 TableId::Publish, Access_NByte_IN, Topic_Byte_IN};
constexpr ArraySides Output_Sides{DataArray::Output,    "output",       TableId::Subscribe,
                                  TableId::ModbusWrite, Topic_Byte_OUT, Access_NByte_OUT};

bool is_topic(TableId t) {
    return t == TableId::Publish || t == TableId::Subscribe;
}

// "enabled read rule", "publish topic", ...
std::string noun(TableId t) {
    // ModbusWrite leaves the switch and gets the text after it, as does any value outside the
    // named cases.
    switch (t) {
    case TableId::Publish:
        return "publish topic";
    case TableId::Subscribe:
        return "subscribe topic";
    case TableId::ModbusRead:
        return "enabled read rule";
    case TableId::ModbusWrite:
        break;
    }
    return "enabled write rule";
}

const char* verb(bool fills) {
    return fills ? "fills" : "takes";
}

// Why a side cannot address bits at or beyond its limit.
std::string beyond_reach(TableId side, int limit, bool fills) {
    // The limit is exclusive, so a limit of 256 prints 255 as the last position.
    const std::string last = std::to_string(limit - 1);
    if (is_topic(side))
        return "where no " + noun(side) + " can start (the topic table's positions end at " + last + ")";
    return "beyond byte " + last + ", the last " +
           (side == TableId::ModbusRead ? "a read rule" : "a write rule") + " can " +
           (fills ? "fill" : "take");
}

bool enabled(const Row& row) {
    // The same Enable column is read for read rows and write rows. "y" and " Y " count as enabled.
    return iequals_ascii(trim(row[ReadCol::Enable]), "Y");
}

std::string join_ranges(const std::vector<DataRange>& ranges) {
    std::string out;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Two ranges are joined as "A and B"; three as "A, B and C".
        if (i > 0)
            out += i + 1 == ranges.size() ? " and " : ", ";
        out += range_text(ranges[i]);
    }
    return out;
}

// "rows 3 and 4", "rows 1-1024", "rows 1, 4 and 9-12": three or more rows in a row as a run;
// at most a dozen items are named.
std::string rows_text(const std::vector<MapOwner>& owners) {
    // The owners are expected in row order. Consecutive rows extend the current run, so rows 1, 2,
    // 3, 4 and 9 give runs 1-4 and 9-9.
    std::vector<std::pair<int, int>> runs;
    for (const MapOwner& o : owners) {
        if (!runs.empty() && runs.back().second + 1 == o.row)
            runs.back().second = o.row;
        else
            runs.emplace_back(o.row, o.row);
    }
    std::vector<std::string> items;
    for (const auto& [first, last] : runs) {
        // Only runs of three or more rows collapse, so rows 3 and 4 stay "3" and "4".
        if (last - first >= 2) {
            items.push_back(std::to_string(first) + "-" + std::to_string(last));
            continue;
        }
        for (int r = first; r <= last; ++r)
            items.push_back(std::to_string(r));
    }
    constexpr std::size_t Named = 12;
    // "row" or "rows" follows the number of owners, not the number of items.
    std::string out = owners.size() == 1 ? "row " : "rows ";
    const std::size_t shown = std::min(items.size(), Named);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out += i + 1 == shown && shown == items.size() ? " and " : ", ";
        out += items[i];
    }
    if (shown < items.size())
        out += " and " + std::to_string(items.size() - shown) + " more";
    return out;
}

// The union of ranges, sorted and merged.
std::vector<DataRange> merged(std::vector<DataRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const DataRange& a, const DataRange& b) { return a.first_bit < b.first_bit; });
    std::vector<DataRange> out;
    for (const DataRange& r : ranges) {
        // Touching ranges merge too: bits 0-7 and 8-15 become 0-15.
        if (!out.empty() && r.first_bit <= out.back().last_bit + 1)
            out.back().last_bit = std::max(out.back().last_bit, r.last_bit);
        else
            out.push_back(r);
    }
    return out;
}

// The parts of `range` that `cover` (sorted and merged) leaves open.
std::vector<DataRange> uncovered(const DataRange& range, const std::vector<DataRange>& cover) {
    std::vector<DataRange> gaps;
    std::int64_t next = range.first_bit;
    // The search starts at the first cover range ending at or after the range's start. Example:
    // range 0-31 with cover {8-15} leaves gaps 0-7 and 16-31.
    auto it = std::lower_bound(cover.begin(), cover.end(), range.first_bit,
                               [](const DataRange& c, std::int64_t bit) { return c.last_bit < bit; });
    for (; it != cover.end() && it->first_bit <= range.last_bit; ++it) {
        if (it->first_bit > next)
            gaps.push_back({next, it->first_bit - 1});
        next = std::max(next, it->last_bit + 1);
    }
    if (next <= range.last_bit)
        gaps.push_back({next, range.last_bit});
    return gaps;
}

// Splits ranges at `bit`: the parts below it and the parts from it on.
std::pair<std::vector<DataRange>, std::vector<DataRange>> split_at(const std::vector<DataRange>& ranges,
                                                                   std::int64_t bit) {
    std::pair<std::vector<DataRange>, std::vector<DataRange>> parts;
    for (const DataRange& r : ranges) {
        // A range crossing the bit is cut in two: 2040-2055 split at 2048 gives 2040-2047 and
        // 2048-2055.
        if (r.last_bit < bit)
            parts.first.push_back(r);
        else if (r.first_bit >= bit)
            parts.second.push_back(r);
        else {
            parts.first.push_back({r.first_bit, bit - 1});
            parts.second.push_back({bit, r.last_bit});
        }
    }
    return parts;
}

// A row as a finding names it: 'MQTT_Publish row 3 "plant/x"'.
std::string named(const MapEntry& e) {
    std::string out = owner_text(e.owner);
    if (!e.name.empty())
        out += " \"" + e.name + "\"";
    return out;
}

// Every set of rows that fills the same bits, with those bits: a sweep over the ranges'
// boundaries; the bits of one set are grouped.
void add_overlaps(const std::vector<const MapEntry*>& producers, const ArraySides& sides,
                  std::vector<MapFinding>& out) {
    struct Event {
        std::int64_t bit;
        bool start;
        MapOwner owner;
    };
    std::vector<Event> events;
    events.reserve(2 * producers.size());
    for (const MapEntry* e : producers) {
        events.push_back({e->range.first_bit, true, e->owner});
        // An end event sits one past the last bit, so a range covers exactly the bits from its
        // start event up to its end event.
        events.push_back({e->range.last_bit + 1, false, e->owner});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.bit < b.bit; });

    std::vector<MapOwner> active;                       // kept sorted
    std::map<std::vector<MapOwner>, std::size_t> found; // a set of rows and its finding
    // All events at one bit are applied before anything is checked. `active` then holds the owners
    // covering bits from `bit` up to the next event's bit minus one.
    for (std::size_t i = 0; i < events.size();) {
        const std::int64_t bit = events[i].bit;
        for (; i < events.size() && events[i].bit == bit; ++i) {
            // Keeping `active` sorted makes the same set of owners produce the same key in
            // `found`, whatever order their events came in.
            const auto at = std::lower_bound(active.begin(), active.end(), events[i].owner);
            if (events[i].start)
                active.insert(at, events[i].owner);
            else
                active.erase(at);
        }
        // Fewer than two owners means no overlap. After the last event no range is open, so there
        // is no segment.
        if (active.size() < 2 || i == events.size())
            continue;
        const DataRange segment{bit, events[i].bit - 1};
        // The first segment of a set creates its finding and remembers its index. Later segments
        // either extend the last range when contiguous or add a range. Example: rows 2 and 5 share
        // bits 0-15, row 7 joins for 16-23, then 2 and 5 alone share 24-31; the {2,5} finding gets
        // 0-15 and 24-31.
        const auto [it, fresh] = found.try_emplace(active, out.size());
        if (fresh) {
            out.push_back({MapFindingKind::Overlap, sides.array, active, {segment}, {}});
            continue;
        }
        std::vector<DataRange>& ranges = out[it->second].ranges;
        if (ranges.back().last_bit + 1 == segment.first_bit)
            ranges.back().last_bit = segment.last_bit;
        else
            ranges.push_back(segment);
    }
}

std::string overlap_text(const MapFinding& f, const ArraySides& sides) {
    // The table is taken from the first owner only. All producers of one array come from one
    // table: read rules for input and subscribe topics for output.
    return std::string(table_desc(f.owners.front().table).element) + " " + rows_text(f.owners) +
           (f.owners.size() == 2 ? " both fill " : " all fill ") + join_ranges(f.ranges) + " of the " +
           sides.name + " array";
}

// The findings of one side's rows against what the other side covers: the bits the other side
// could reach but does not, and the bits it cannot reach at all.
void add_open_bits(const std::vector<const MapEntry*>& rows, const std::vector<DataRange>& other_cover,
                   TableId other, int other_limit, const ArraySides& sides, std::vector<MapFinding>& out) {
    for (const MapEntry* e : rows) {
        // These are the bits of this row that no row of the other side covers.
        const std::vector<DataRange> open = uncovered(e->range, other_cover);
        if (open.empty())
            continue;
        // Example: with a limit of 100 bytes, open bits 792-815 split into 792-799, which the
        // other side could reach, and 800-815, which it cannot.
        const auto [reachable, beyond] = split_at(open, std::int64_t{8} * other_limit);
        const std::string head = named(*e) + " " + verb(e->fills) + " ";
        const std::string array = " of the " + std::string(sides.name) + " array, ";
        if (!reachable.empty()) {
            // A filling row whose bits nobody takes is GoesNowhere. A taking row whose bits nobody
            // fills is NeverFilled.
            const std::string why = e->fills ? "which no " + noun(other) + " takes: the data goes nowhere"
                                             : "which no " + noun(other) + " fills: its data never changes";
            out.push_back({e->fills ? MapFindingKind::GoesNowhere : MapFindingKind::NeverFilled,
                           sides.array,
                           {e->owner},
                           reachable,
                           head + join_ranges(reachable) + array + why});
        }
        if (!beyond.empty())
            out.push_back({MapFindingKind::OutOfReach,
                           sides.array,
                           {e->owner},
                           beyond,
                           head + join_ranges(beyond) + array + beyond_reach(other, other_limit, !e->fills)});
    }
}

void add_array_findings(const std::vector<MapEntry>& entries, const ArraySides& sides,
                        std::vector<MapFinding>& out) {
    std::vector<const MapEntry*> producers, consumers;
    std::vector<DataRange> filled, taken;
    for (const MapEntry& e : entries) {
        if (e.array != sides.array)
            continue;
        (e.fills ? producers : consumers).push_back(&e);
        (e.fills ? filled : taken).push_back(e.range);
    }
    const auto by_row = [](const MapEntry* a, const MapEntry* b) { return a->owner < b->owner; };
    std::sort(producers.begin(), producers.end(), by_row);
    std::sort(consumers.begin(), consumers.end(), by_row);

    // `out` may already hold the other array's findings, so only the overlaps added by this call
    // get their text.
    const std::size_t first_overlap = out.size();
    add_overlaps(producers, sides, out);
    for (std::size_t i = first_overlap; i < out.size(); ++i)
        out[i].text = overlap_text(out[i], sides);
    // Each side is checked against the other side's merged cover: producers against what is taken,
    // and consumers against what is filled.
    add_open_bits(producers, merged(taken), sides.consumer, sides.consumer_limit, sides, out);
    add_open_bits(consumers, merged(filled), sides.producer, sides.producer_limit, sides, out);
}

std::string access_kind(const Row& row, bool read) {
    // The text is the type, then the point count with "point" or "points". Status types add the
    // starting bit.
    const std::string_view points = trim(row[ReadCol::NPoint]);
    std::string kind = std::string(trim(row[ReadCol::Type])) + ", " + std::string(points) +
                       (points == "1" ? " point" : " points");
    if (status_type(upper_ascii(trim(row[ReadCol::Type])), read))
        kind += " from bit " + std::to_string(int_or(row[read ? int{ReadCol::Bit} : int{WriteCol::Bit}], 0));
    return kind;
}

std::string topic_kind(const Row& row, int type_col, int dimension_col, bool from_template) {
    std::string kind(trim(row[static_cast<std::size_t>(type_col)]));
    if (kind.empty())
        kind = "no data type";
    // A topic placed by its template's markers gets no byte count.
    if (from_template)
        return kind + ", at its template's markers";
    const std::string_view dimension = trim(row[static_cast<std::size_t>(dimension_col)]);
    return kind + ", " + std::string(dimension) + (dimension == "1" ? " byte" : " bytes");
}

void build_asynchronous(const MapTables& t, DataMap& map) {
    // The range functions set `why` when they fail. place reads it right away, so each left-out
    // line carries the reason of its own row.
    std::string why; // why the last rule or topic could not be placed
    const auto place = [&](TableId table, int row, std::optional<DataRange> range, DataArray array,
                           bool fills, std::string kind, std::string name) {
        if (range)
            map.entries.push_back({{table, row}, array, fills, *range, std::move(kind), std::move(name)});
        else
            map.left_out.push_back(owner_text({table, row}) + ": " + why);
    };
    // The enabled rules of an access table; the compile leaves the others out too.
    const auto place_rules = [&](std::span<const Row> rows, const TableDesc& table, DataArray array,
                                 bool fills) {
        const bool read = table.id == TableId::ModbusRead;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Disabled rules are skipped. They appear neither as entries nor as left-out lines.
            if (!enabled(rows[i]))
                continue;
            const std::optional<DataRange> range = access_row_range(table, rows[i], &why);
            place(table.id, static_cast<int>(i) + 1, range, array, fills, access_kind(rows[i], read),
                  rows[i][static_cast<std::size_t>(table.column_count() - 1)]); // its mnemonic
        }
    };
    place_rules(t.read, Read_Table, DataArray::Input, true);
    for (std::size_t i = 0; i < t.publish.size(); ++i) {
        const Row& row = t.publish[i];
        const std::optional<DataRange> range = publish_row_range(row, &why);
        place(TableId::Publish, static_cast<int>(i) + 1, range, DataArray::Input, false,
              topic_kind(row, PubCol::DataType, PubCol::Dimension, false), row[PubCol::Topic]);
    }
    for (std::size_t i = 0; i < t.subscribe.size(); ++i) {
        const Row& row = t.subscribe[i];
        bool from_template = false;
        const std::optional<DataRange> range = subscribe_row_range(row, &from_template, &why);
        place(TableId::Subscribe, static_cast<int>(i) + 1, range, DataArray::Output, true,
              topic_kind(row, SubCol::DataType, SubCol::Dimension, from_template), row[SubCol::Topic]);
    }
    place_rules(t.write, Write_Table, DataArray::Output, false);
    // Findings are computed before the sort below, so their order follows the placement order:
    // read, publish, subscribe, write.
    add_array_findings(map.entries, Input_Sides, map.findings);
    add_array_findings(map.entries, Output_Sides, map.findings);
    // Entries are sorted by array, then by first bit, with fillers before takers at the same
    // start. Being a stable sort, equal entries keep their placement order.
    std::stable_sort(map.entries.begin(), map.entries.end(), [](const MapEntry& a, const MapEntry& b) {
        if (a.array != b.array)
            return a.array < b.array;
        if (a.range.first_bit != b.range.first_bit)
            return a.range.first_bit < b.range.first_bit;
        return a.fills && !b.fills;
    });
}

void build_synchronous(const MapTables& t, DataMap& map) {
    // The topic names are kept so that the text can print each link's topic.
    map.publish_topics = publish_topic_list(t.publish);
    std::vector<bool> fed(t.publish.size(), false);
    for (std::size_t i = 0; i < t.read.size(); ++i) {
        const Row& row = t.read[i];
        if (!enabled(row))
            continue;
        const int read_row = static_cast<int>(i) + 1;
        const std::string& stored = row[ReadCol::Topic];
        // The stored index is 0-based. A missing or non-numeric cell gives -1. publish_row is
        // index + 1, or 0 when there is no valid link.
        const int index = int_or(stored, -1);
        const bool valid = index >= 0 && static_cast<std::size_t>(index) < t.publish.size();
        map.links.push_back({read_row, index, valid ? index + 1 : 0, row[ReadCol::Mnemonic]});
        if (valid) {
            fed[static_cast<std::size_t>(index)] = true;
            continue;
        }
        std::string text = owner_text({TableId::ModbusRead, read_row});
        if (!row[ReadCol::Mnemonic].empty())
            text += " \"" + row[ReadCol::Mnemonic] + "\"";
        text +=
            " links to no publish topic (Index_Topic " + (stored.empty() ? std::string("missing") : stored);
        // The topic count is added only for a non-negative index that is too large. Example:
        // "Index_Topic 7; the topic table has 5 topics)".
        text += index >= 0 ? "; the topic table has " + std::to_string(t.publish.size()) + " topics)" : ")";
        map.findings.push_back({MapFindingKind::NoTopicLink,
                                DataArray::Input,
                                {{TableId::ModbusRead, read_row}},
                                {},
                                std::move(text)});
    }
    // Any topic that no enabled read rule links to becomes a NotFed finding. Disabled rules feed
    // nothing.
    for (std::size_t i = 0; i < fed.size(); ++i) {
        if (fed[i])
            continue;
        const MapOwner owner{TableId::Publish, static_cast<int>(i) + 1};
        map.findings.push_back(
            {MapFindingKind::NotFed,
             DataArray::Input,
             {owner},
             {},
             owner_text(owner) + " \"" + t.publish[i][PubCol::Topic] + "\" is fed by no enabled read rule"});
    }
}

// Pads a text to a column width.
void cell(std::string& out, const std::string& text, std::size_t width) {
    // Longer text is not cut. The two trailing blanks always separate columns.
    out += text;
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += "  ";
}

// The range column of the table: "10-13", "7", "10.2-10.5".
std::string range_cell(const DataRange& r) {
    const std::string text = range_text(r);
    // The word before the first blank is dropped, so "bytes 10-13" becomes "10-13".
    return text.substr(text.find(' ') + 1);
}

} // namespace

std::string owner_text(const MapOwner& owner) {
    return std::string(table_desc(owner.table).element) + " row " + std::to_string(owner.row);
}

std::string range_text(const DataRange& r) {
    const auto at = [](std::int64_t bit) {
        // The byte comes from a one-bit range. The bit within it is bit - 8 * byte; with byte 10,
        // bit 82 prints "10.2".
        const std::int64_t byte = DataRange{bit, bit}.first_byte();
        return std::to_string(byte) + "." + std::to_string(bit - 8 * byte);
    };
    // A range made only of whole bytes prints as bytes; any other range prints as bits.
    if (r.whole_bytes()) {
        if (r.first_byte() == r.last_byte())
            return "byte " + std::to_string(r.first_byte());
        return "bytes " + std::to_string(r.first_byte()) + "-" + std::to_string(r.last_byte());
    }
    if (r.first_bit == r.last_bit)
        return "bit " + at(r.first_bit);
    return "bits " + at(r.first_bit) + "-" + at(r.last_bit);
}

DataMap make_data_map(const MapTables& tables) {
    DataMap map;
    map.mode = tables.mode;
    if (tables.mode == 0)
        build_synchronous(tables, map);
    else
        build_asynchronous(tables, map);
    return map;
}

std::vector<MapReach> rows_reached(const DataMap& map, MapOwner filler) {
    std::vector<MapReach> reached;
    for (const MapEntry& f : map.entries) {
        // For each filling entry of `filler`, every taking entry in the same array whose bits
        // intersect it is reported, along with the intersection. Example: filler bits 0-31 and
        // taker 16-47 give 16-31.
        if (f.owner != filler || !f.fills)
            continue;
        for (const MapEntry& e : map.entries) {
            if (e.fills || e.array != f.array || e.range.last_bit < f.range.first_bit ||
                e.range.first_bit > f.range.last_bit)
                continue;
            reached.push_back({e.owner,
                               e.range,
                               {std::max(e.range.first_bit, f.range.first_bit),
                                std::min(e.range.last_bit, f.range.last_bit)}});
        }
    }
    std::sort(reached.begin(), reached.end(),
              [](const MapReach& a, const MapReach& b) { return a.owner < b.owner; });
    return reached;
}

Result<AccessDocument> load_access_rules(const fs::path& path) {
    Result<AccessDocument> access = load_access_document(path);
    if (!access)
        return access;
    // The map reads the stored topic positions, as the compile does.
    for (std::size_t i = 0; i < access->read.size() && i < access->read_links.size(); ++i)
        access->read[i][ReadCol::Topic] = std::to_string(access->read_links[i]);
    return access;
}

Result<ProjectRows> load_project_rows(const fs::path& project_dir) {
    std::error_code ec;
    if (!fs::is_directory(project_dir, ec))
        return Error{"The project folder \"" + path_text(project_dir) + "\" does not exist."};
    ProjectRows rows;
    rows.mode = read_working_mode(project_dir / ParGen_File);
    Result<TopicDocument> topics = load_topic_document(project_dir / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    Result<AccessDocument> access = load_access_rules(project_dir / ModbusTCPM_SetAccess_File);
    if (!access)
        return access.error();
    rows.publish = std::move(topics->publish);
    rows.subscribe = std::move(topics->subscribe);
    rows.read = std::move(access->read);
    rows.write = std::move(access->write);
    return rows;
}

Result<DataMap> load_data_map(const fs::path& project_dir) {
    const int mode = read_working_mode(project_dir / ParGen_File);
    Result<TopicDocument> topics = load_topic_document(project_dir / MQTT_Set_Topic_File);
    if (!topics)
        return topics.error();
    const Result<AccessDocument> access = load_access_rules(project_dir / ModbusTCPM_SetAccess_File);
    if (!access)
        return access.error();
    // The same documents are read as in load_project_rows, but without the folder check, and are
    // built straight into a map.
    return make_data_map({mode, topics->publish, topics->subscribe, access->read, access->write});
}

std::string data_map_text(const DataMap& map) {
    std::string out;
    if (map.mode == 0) {
        out += "Working mode 0 (synchronous): each enabled read rule feeds the publish topic it links to.\n";
        for (const TopicLink& l : map.links) {
            out += "  ";
            cell(out, owner_text({TableId::ModbusRead, l.read_row}), 20);
            cell(out, l.name, 24);
            // publish_row 0 marks a read rule whose index matched no topic.
            if (l.publish_row > 0)
                out += "-> " + owner_text({TableId::Publish, l.publish_row}) + "  " +
                       map.publish_topics[static_cast<std::size_t>(l.publish_row - 1)];
            else
                out += "-> no topic";
            out += "\n";
        }
        if (map.links.empty())
            out += "  (no enabled read rules)\n";
    } else {
        out += "Working mode " + std::to_string(map.mode) +
               " (asynchronous): the read rules fill the input array and the publish topics take from it;\n"
               "the subscribe topics fill the output array and the write rules take from it.\n";
        for (const ArraySides* sides : {&Input_Sides, &Output_Sides}) {
            out += "\n" + std::string(sides->array == DataArray::Input ? "Input" : "Output") + " array\n";
            std::string header = "  ";
            cell(header, "Bytes", 11);
            cell(header, "Rule or topic", 20);
            cell(header, "Data", 34);
            header += "Name\n";
            std::size_t rows = 0;
            for (const MapEntry& e : map.entries) {
                if (e.array != sides->array)
                    continue;
                // The header is printed only before the first entry of the array, so an empty
                // array shows just the placeholder line.
                if (rows++ == 0)
                    out += header;
                out += "  ";
                cell(out, range_cell(e.range), 11);
                cell(out, owner_text(e.owner), 20);
                cell(out, e.kind, 34);
                out += e.name;
                // A rule without a mnemonic leaves no blanks at the end of its line.
                out.erase(out.find_last_not_of(' ') + 1);
                out += "\n";
            }
            if (rows == 0)
                out += "  (nothing placed in it)\n";
        }
    }
    if (!map.left_out.empty()) {
        out += "\nLeft out of the map:\n";
        for (const std::string& line : map.left_out)
            out += "  " + line + "\n";
    }
    out += "\n";
    if (map.findings.empty())
        out += "No findings.\n";
    for (const MapFinding& f : map.findings)
        out += "warning: " + f.text + "\n";
    return out;
}

// The text table argument is unused. The map is always loaded fresh from the folder.
DocumentFindings check_data_map(const fs::path& project_dir, const TextTable&, Findings which) {
    Result<DataMap> map = load_data_map(project_dir);
    if (!map)
        return Error{"no data map: " + map.error().message};
    std::vector<std::string> lines;
    for (const MapFinding& f : map->findings)
        lines.push_back(f.text);
    // In First mode only the first line remains, with a count: four findings give the first one
    // and " (and 3 more; ...)".
    if (which == Findings::First && lines.size() > 1) {
        const std::size_t more = lines.size() - 1;
        lines.resize(1);
        lines.front() += " (and " + std::to_string(more) + " more; kt40551 map lists them all)";
    }
    return lines;
}

} // namespace kt

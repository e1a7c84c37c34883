#pragma once

#include "common/result.h"
#include "shell/document_check.h"
#include "tables/data_ranges.h"
#include "tables/grid.h"
#include "tables/table_documents.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kt {
class TextTable;
}

// The data map of a project: where its rules and topics meet in the gateway's two data arrays.
// In the asynchronous modes the Modbus read rules fill the input array and the publish topics
// take from it; the subscribe topics fill the output array and the write rules take from it.
// In the synchronous mode each read rule feeds the publish topic it links to. The map names
// what does not fit together; its findings are warnings and never stop a compile. Used by
// `kt40551 map`, the project check and the table windows' "Data map..." window.
namespace kt {

/// The gateway's two data arrays.
enum class DataArray { Input, Output };

/// A rule or topic: its table and its row, counting from 1.
struct MapOwner {
    TableId table;
    int row;
    bool operator==(const MapOwner&) const = default;
    auto operator<=>(const MapOwner&) const = default;
};

/// One rule or topic placed in a data array.
struct MapEntry {
    MapOwner owner;
    DataArray array;
    bool fills; ///< it fills the array (read rules, subscribe topics); else it takes from it
    DataRange range;
    std::string kind; ///< what it moves: "Holding Register, 2 points", "Int, 2 bytes", ...
    std::string name; ///< the topic, or the rule's mnemonic
};

/// What a finding is about.
enum class MapFindingKind {
    Overlap,     ///< several rules (or topics) fill the same bits
    NeverFilled, ///< a topic or write rule takes bits that nothing fills
    GoesNowhere, ///< a rule or topic fills bits that nothing takes
    OutOfReach,  ///< bits the other side's table cannot address
    NoTopicLink, ///< synchronous mode: a read rule links to no publish topic
    NotFed,      ///< synchronous mode: a publish topic that no read rule feeds
};

/// One finding, with the rows it names and the bits it concerns.
struct MapFinding {
    MapFindingKind kind;
    DataArray array;
    std::vector<MapOwner> owners;
    std::vector<DataRange> ranges;
    std::string text; ///< the finding as one sentence
};

/// Synchronous mode: an enabled read rule and the publish topic it feeds.
struct TopicLink {
    int read_row;
    int index;        ///< its "Index_Topic"; -1 when that is not a number
    int publish_row;  ///< the linked topic's row, 0 when the index names none
    std::string name; ///< the read rule's mnemonic
};

/// The map of one project.
struct DataMap {
    int mode = 0;
    std::vector<MapEntry> entries;           ///< by array, then by first bit
    std::vector<TopicLink> links;            ///< synchronous mode only
    std::vector<std::string> publish_topics; ///< synchronous mode: the topic of each publish row
    /// Enabled rules and topics that cannot be placed, each "TABLE row N: why".
    std::vector<std::string> left_out;
    std::vector<MapFinding> findings;
};

/// The four tables as their documents hold them: rows of document values at their logical
/// columns, the read rules' topic column holding the stored "Index_Topic".
struct MapTables {
    int mode = 0;
    std::span<const Row> publish;
    std::span<const Row> subscribe;
    std::span<const Row> read;
    std::span<const Row> write;
};

/// The four tables of a project holding their rows (document values at their logical columns,
/// the read rules' topic column holding the stored "Index_Topic"), and its working mode.
struct ProjectRows {
    int mode = 0;
    std::vector<Row> publish = {};
    std::vector<Row> subscribe = {};
    std::vector<Row> read = {};
    std::vector<Row> write = {};

    MapTables tables() const { return {mode, publish, subscribe, read, write}; }
};

/// Builds the map: every publish and subscribe topic and every enabled Modbus rule (a rule
/// whose "Enable" is "Y" in any letter case, as the image compiler takes it), placed as
/// data_ranges.h sizes them, and the findings. Disabled rules and, in the synchronous mode,
/// subscribe topics and write rules are left out, as the compile leaves them.
DataMap make_data_map(const MapTables& tables);

/// A rule that takes bits another row fills, and which of its bits those are.
struct MapReach {
    MapOwner owner;   ///< the rule that takes them (a write rule, or a publish topic)
    DataRange range;  ///< all that it takes
    DataRange shared; ///< the part of it that the filling row fills
};

/// The rows that take what the row `filler` (a read rule or a subscribe topic) fills in its
/// array, in the order of their tables' rows: the write rules a subscribe topic reaches, the
/// publish topics a read rule feeds. Empty when the row is not in the map.
std::vector<MapReach> rows_reached(const DataMap& map, MapOwner filler);

/// Reads "ModbusTCPM_SetAccess.xml" as the map takes it: each read rule's topic column holding
/// its stored "Index_Topic", as the compile reads it. A missing file gives no rules.
Result<AccessDocument> load_access_rules(const std::filesystem::path& path);

/// The working mode of a project folder's "ParGen.xml" and the rows of its two table documents
/// (a document the project does not have gives no rows), the read rules' topic column holding
/// the stored "Index_Topic" as load_access_rules gives it. An Error when the folder does not
/// exist or a document cannot be read as its window reads it.
Result<ProjectRows> load_project_rows(const std::filesystem::path& project_dir);

/// Reads the three documents of a project folder and builds its map; fails with the reader's
/// message when a document cannot be read.
Result<DataMap> load_data_map(const std::filesystem::path& project_dir);

/// The map as `kt40551 map` prints it: one table per array (or the topic links), the rules and
/// topics left out, then one "warning: " line per finding.
std::string data_map_text(const DataMap& map);

/// "byte 10", "bytes 10-13", "bit 10.2" or "bits 10.2-11.1" (byte.bit).
std::string range_text(const DataRange& range);

/// The name of a row in messages: "Modbus_Read row 3".
std::string owner_text(const MapOwner& owner);

/// The project check's "Data map" section: every finding, or with Findings::First the first
/// one and how many more there are. A document that cannot be read fails with its message.
DocumentFindings check_data_map(const std::filesystem::path& project_dir, const TextTable& texts,
                                Findings which = Findings::First);

} // namespace kt

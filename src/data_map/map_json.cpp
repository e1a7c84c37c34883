/*
 * Turns a data map into JSON: its mode, entries, topic links and left-out part, and its findings
 * as warnings. The helpers shape an owner as its table element and row, and a bit range as its
 * bits, its first and last byte and its readable text. As a result, entries and findings describe
 * rows and bits the same way.
 */
#include "data_map/map_json.h"

namespace kt {

namespace {

const char* array_name(DataArray a) {
    // Every array other than Input is named "output".
    return a == DataArray::Input ? "input" : "output";
}

Json owner_json(const MapOwner& o) {
    return {{"table", table_desc(o.table).element}, {"row", o.row}};
}

Json range_json(const DataRange& r) {
    return {{"first_bit", r.first_bit},
            {"last_bit", r.last_bit},
            {"first_byte", r.first_byte()},
            {"last_byte", r.last_byte()},
            {"text", range_text(r)}};
}

} // namespace

const char* finding_kind_name(MapFindingKind kind) {
    switch (kind) {
    case MapFindingKind::Overlap:
        return "overlap";
    case MapFindingKind::NeverFilled:
        return "never_filled";
    case MapFindingKind::GoesNowhere:
        return "goes_nowhere";
    case MapFindingKind::OutOfReach:
        return "out_of_reach";
    case MapFindingKind::NoTopicLink:
        return "no_topic_link";
    case MapFindingKind::NotFed:
        return "not_fed";
    }
    // Reached only for a value outside the listed kinds; such a value is named "overlap".
    return "overlap";
}

Json data_map_json(const DataMap& map) {
    Json j;
    j["mode"] = map.mode;
    j["entries"] = Json::array();
    for (const MapEntry& e : map.entries) {
        Json entry = owner_json(e.owner);
        entry["array"] = array_name(e.array);
        entry["fills"] = e.fills;
        entry["range"] = range_json(e.range);
        entry["kind"] = e.kind;
        entry["name"] = e.name;
        j["entries"].push_back(std::move(entry));
    }
    j["links"] = Json::array();
    for (const TopicLink& l : map.links)
        j["links"].push_back({{"read_row", l.read_row},
                              {"index_topic", l.index < 0 ? Json(nullptr) : Json(l.index)},
                              {"publish_row", l.publish_row == 0 ? Json(nullptr) : Json(l.publish_row)},
                              {"name", l.name}});
    j["left_out"] = map.left_out;
    return j;
}

Json data_map_findings_json(const DataMap& map) {
    Json findings = Json::array();
    for (const MapFinding& f : map.findings) {
        // A finding with no owners stays placed in the "Data map" document, with no table or row.
        // Otherwise its first owner's document, table and row place it, while "rows" below still
        // lists every owner.
        JsonFinding place{.document = "Data map", .severity = Severity::Warning, .message = f.text};
        if (!f.owners.empty()) {
            const TableDesc& table = table_desc(f.owners.front().table);
            place.document = table.document;
            place.table = table.element;
            place.row = f.owners.front().row;
        }
        Json j = json_finding(place);
        j["kind"] = finding_kind_name(f.kind);
        j["array"] = array_name(f.array);
        j["rows"] = Json::array();
        for (const MapOwner& o : f.owners)
            j["rows"].push_back(owner_json(o));
        j["ranges"] = Json::array();
        for (const DataRange& r : f.ranges)
            j["ranges"].push_back(range_json(r));
        findings.push_back(std::move(j));
    }
    return findings;
}

} // namespace kt

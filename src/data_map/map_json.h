#pragma once

#include "data_map/data_map.h"
#include "shell/json_output.h"

#include <vector>

// The data map as the --json output of `kt40551 map` and the acceptance report carry it.
namespace kt {

/// The map's own fields: "mode", "entries" (array, row, bits and bytes, what it moves),
/// "links" in the synchronous mode and "left_out".
Json data_map_json(const DataMap& map);

/// Each finding as a warning naming the table and row of the first rule or topic it concerns,
/// with "kind", "array", every row ("rows") and the bits ("ranges") besides.
Json data_map_findings_json(const DataMap& map);

/// The name of a finding's kind in the JSON output: "overlap", "never_filled", ...
const char* finding_kind_name(MapFindingKind kind);

} // namespace kt

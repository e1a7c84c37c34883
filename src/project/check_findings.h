#pragma once

#include "project/project_check.h"
#include "shell/json_output.h"

#include <string_view>
#include <vector>

// The findings of a project check as places and words: what `check --json` and the acceptance
// report list.
namespace kt {

/// Reads the place a line of a table check or comparison names, "ELEMENT row N: ..." (or
/// "ELEMENT row N -> M: ..."), into the finding's table and row, and an attribute name after
/// it ("...: Dimension: message") into its column; the message is the rest. With `named_only`
/// a line that names its row and goes on ("MQTT_Publish row 2 "t2" takes ...") gives the table
/// and row and the whole line as the message. False when the line does not start so.
bool read_table_place(std::string_view line, JsonFinding& f, bool named_only = false);

/// Every finding of the check in its order: a document's failures as errors, each with the
/// table, row and column it names ("MQTT_Publish row 3: Dimension: ..." or "E_NTP_Poll_Time:
/// ..."), a document that cannot be read as an error with the reader's message, the advisory
/// sections' findings as warnings.
std::vector<JsonFinding> check_findings(const ProjectCheck& check);

/// The check as the --json document's own fields: "passed" and one entry per document or
/// section ("ok", "failed", "unreadable", "warnings").
Json check_sections_json(const ProjectCheck& check);

} // namespace kt

#pragma once

#include "shell/json_output.h"
#include "watch/watch.h"

// A watch's summary as JSON, for `watch --json` and the acceptance report: the rows with their
// states and intervals, the topics no row expects, the refused filters and the failure.
namespace kt {

/// The summary's fields: "watched_ms", "protocol", "counted", "live", "messages", "rows",
/// "unexpected", "unexpected_not_listed", "refused" and "failure".
Json watch_summary_json(const WatchSummary& summary);

/// The findings of a watch: each row that must be live and was not, as a "failure" naming its
/// row of MQTT_Publish, and a lost or refused connection.
Json watch_findings_json(const WatchSummary& summary);

} // namespace kt

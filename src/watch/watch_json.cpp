/*
 * Turns a WatchSummary into JSON: one object with its totals, rows, unexpected topics, topics sent
 * to the gateway, refused filters and failure, and separately a list of findings. Optional times,
 * notes, the protocol and the failure become null instead of being left out, so every key is
 * always present.
 */
#include "watch/watch_json.h"

#include "shell/project_layout.h"
#include "tables/table_columns.h"

namespace kt {

namespace {

Json ms_or_null(const std::optional<std::chrono::milliseconds>& time) {
    // The count in milliseconds, or null when there is no value.
    return time ? Json(time->count()) : Json(nullptr);
}

Json row_json(const WatchRowStatus& r) {
    return Json{{"row", r.row},
                {"mnemonic", r.mnemonic},
                {"topic", r.topic},
                {"state", state_name(r.state)},
                {"counted", r.counted},
                {"note", r.note.empty() ? Json(nullptr) : Json(r.note)},
                {"messages", r.messages},
                {"last_payload", r.messages == 0 && !r.retained_only ? Json(nullptr) : Json(r.last_payload)},
                {"retained_only", r.retained_only},
                {"since_last_ms", ms_or_null(r.since_last)},
                {"mean_interval_ms", ms_or_null(r.mean_interval)},
                {"expected_interval_ms", ms_or_null(r.expected)},
                {"expected_basis", r.expected_basis}};
}

} // namespace

Json watch_summary_json(const WatchSummary& s) {
    Json j;
    j["watched_ms"] = s.watched.count();
    // A protocol of 0 is written as null.
    j["protocol"] = s.protocol == 0 ? Json(nullptr) : Json(s.protocol);
    j["counted"] = s.counted;
    j["live"] = s.live;
    // Computed by the summary rather than stored.
    j["failing"] = s.failing();
    j["messages"] = s.messages;
    j["rows"] = Json::array();
    for (const WatchRowStatus& r : s.rows)
        j["rows"].push_back(row_json(r));
    j["unexpected"] = Json::array();
    for (const UnexpectedTopic& t : s.unexpected)
        j["unexpected"].push_back(Json{{"topic", t.topic},
                                       {"messages", t.messages},
                                       {"retained", t.retained},
                                       {"last_payload", t.last_payload},
                                       {"retained_only", t.retained_only}});
    j["unexpected_not_listed"] = s.unexpected_not_listed;
    j["to_gateway"] = Json::array();
    for (const SentToGateway& t : s.to_gateway)
        j["to_gateway"].push_back(Json{{"row", t.row},
                                       {"mnemonic", t.mnemonic},
                                       {"topic", t.topic},
                                       {"messages", t.messages},
                                       {"retained", t.retained},
                                       {"last_payload", t.last_payload},
                                       {"retained_only", t.retained_only}});
    j["refused"] = Json::array();
    for (const RefusedFilter& f : s.refused)
        j["refused"].push_back(Json{{"filter", f.filter}, {"refusal", f.refusal}, {"of_rows", f.of_rows}});
    j["failure"] = s.failure.empty() ? Json(nullptr) : Json(s.failure);
    return j;
}

// The connection failure comes first, if there is one. Then comes one finding for each row that is
// both counted and in a failing state, located by the topic document, the publish table and its
// row number. A failing row that is not counted produces no finding.
Json watch_findings_json(const WatchSummary& s) {
    Json findings = Json::array();
    if (!s.failure.empty())
        findings.push_back(json_finding({.severity = Severity::Failure, .message = s.failure}));
    for (const WatchRowStatus& r : s.rows)
        if (r.counted && state_fails(r.state))
            findings.push_back(json_finding({.document = std::string(MQTT_Set_Topic_File),
                                             .table = std::string(Publish_Table.element),
                                             .row = r.row,
                                             .severity = Severity::Failure,
                                             .message = not_live_text(r)}));
    return findings;
}

} // namespace kt

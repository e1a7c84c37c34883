/*
 * Builds the report's JSON form from the same AcceptanceReport the HTML page uses, under the
 * header json_document gives for "report". Each key is always written: an optional that is absent,
 * or a section that was not run, becomes null, so a reader finds the same keys in every report.
 * Maps, watch summaries, device states and findings come from their own JSON helpers; the document
 * ends with the verdicts and the same pass and exit code cmd_report uses.
 */
#include "data_map/map_json.h"
#include "project/check_findings.h"
#include "report/acceptance_report.h"
#include "shell/command.h"
#include "watch/watch_json.h"

namespace kt {

namespace {

// An absent optional becomes JSON null rather than a missing key.
template <typename T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json report_json(const AcceptanceReport& r) {
    Json doc = json_document("report");
    doc["project"] = r.project_path;
    doc["name"] = r.project;
    doc["created"] = r.created;
    Json banks = Json::array();
    for (const BankIdentity& b : r.banks)
        banks.push_back({{"file", b.file},
                         {"sha256", or_null(b.sha256)},
                         {"compiled_sha256", or_null(b.compiled_sha256)}});
    doc["banks"] = banks;
    doc["compile_error"] = or_null(r.compile_error);
    doc["banks_match_compile"] = r.banks_match_compile;
    doc["record_error"] = or_null(r.record_error);
    doc["last_record"] = r.last_record ? update_record_json(*r.last_record) : Json(nullptr);
    // As in the HTML page, device_state is read whenever a device is named.
    doc["device"] = r.device ? device_state_json(*r.device_state, *r.device) : Json(nullptr);
    doc["parameters_error"] = or_null(r.parameters_error);
    Json categories = Json::array();
    for (const ReportCategory& c : r.categories) {
        Json parameters = Json::array();
        for (const ReportParameter& p : c.parameters)
            parameters.push_back(
                {{"caption", p.caption}, {"element", p.element}, {"value", p.value}, {"secret", p.secret}});
        categories.push_back({{"caption", c.caption}, {"in_use", c.in_use}, {"parameters", parameters}});
    }
    doc["categories"] = categories;
    doc["sections"] = check_sections_json(r.check);
    // With a map error the map is null and its findings an empty array, so map_error is the only
    // key that tells why.
    doc["map"] = r.map_error ? Json(nullptr) : data_map_json(r.map);
    doc["map_error"] = or_null(r.map_error);
    doc["map_findings"] = r.map_error ? Json::array() : data_map_findings_json(r.map);
    if (r.modbus) {
        Json reads = Json::array();
        for (const ReportRead& t : r.reads)
            reads.push_back({{"row", t.row}, {"ok", t.ok}, {"text", t.text}});
        // Present only when the Modbus reads were run; null otherwise.
        doc["modbus"] = {{"timeout_ms", r.modbus_timeout_ms}, {"reads", reads}};
    } else
        doc["modbus"] = nullptr;
    if (r.watch || r.watch_error) {
        // seconds, broker and error are written for a failed watch as well; a summary is merged in
        // only when the watch ran.
        Json w = {{"seconds", or_null(r.watch_seconds)},
                  {"broker", r.watch_broker},
                  {"error", or_null(r.watch_error)}};
        if (r.watch) {
            // update overwrites any key the summary shares with the three written above.
            w.update(watch_summary_json(*r.watch));
            w["findings"] = watch_findings_json(*r.watch);
        }
        doc["watch"] = w;
    } else
        doc["watch"] = nullptr;
    Json verdicts = Json::array();
    for (const ReportVerdict& v : r.verdicts)
        verdicts.push_back({{"item", v.item}, {"passed", v.passed}, {"detail", v.detail}});
    doc["verdicts"] = verdicts;
    doc["passed"] = r.passed();
    doc["findings"] = Json::array();
    for (const JsonFinding& f : r.findings)
        doc["findings"].push_back(json_finding(f));
    // exit_code is the code cmd_report returns for this report, and ok repeats passed.
    doc["exit_code"] = r.passed() ? Exit_Ok : Exit_Failed;
    doc["ok"] = r.passed();
    return doc;
}

} // namespace kt

/*
 * Gathers everything an acceptance report shows for one project folder. gather_report runs the
 * project check, compiles the documents and compares the result with the bank files by SHA-256,
 * then reads the update log, the ParGen parameters and the data map, and with the options may try
 * each Modbus read rule once and watch the publish topics. A document that cannot be read becomes
 * an error text in the report, not a failed call. add_verdicts runs last because it builds the
 * closing table from the fields filled before it, and AcceptanceReport::passed sums that table up.
 */
#include "report/acceptance_report.h"

#include "common/files.h"
#include "common/time_text.h"
#include "data_map/data_map_picture.h"
#include "image/image.h"
#include "net/mqtt_probe.h"
#include "net/peer_probes.h"
#include "params/pargen_controls.h"
#include "params/pargen_document.h"
#include "params/pargen_layout.h"
#include "params/pargen_window_texts.h"
#include "project/access_probe.h"
#include "project/check_findings.h"
#include "shell/product.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_check.h"
#include "update/update_log.h"
#include "watch/watch_plan.h"
#include "watch/watch_run.h"

#include <chrono>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// The text the window puts on a control (its caption), or "" when it takes none.
std::string caption_of(std::string_view control, const TextTable& texts) {
    // Scans every text entry and each of its `group` targets, returning the first captioned entry
    // aimed at the control; a linear search on every call.
    for (const PargenControlText& entry : pargen_control_texts())
        for (int i = 0; i < entry.group; ++i)
            if (entry.caption >= 0 && pargen_text_target(entry, i) == control)
                return texts.text(entry.caption);
    return {};
}

// A value as the control shows it.
std::string shown_value(const ParElement& e, const ParValue& v, const TextTable& texts) {
    // Text and octet boxes show their text, flags show "on" or "off", and list kinds fall through
    // to the position lookup below.
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        return v.text;
    case ParKind::FlagA:
    case ParKind::FlagB:
        return v.checked ? "on" : "off";
    case ParKind::Index:
    case ParKind::EntryText:
        break;
    }
    // A negative shown position means no entry is chosen and gives "(none)"; otherwise it indexes
    // the list's entry texts.
    const int shown = shown_position(e, v);
    return shown >= 0 ? list_entry_texts(e, texts)[static_cast<std::size_t>(shown)] : std::string("(none)");
}

// Tells only whether a parameter holds anything, so a secret can be reported as "set" or "empty"
// without its value.
bool holds_value(const ParElement& e, const ParValue& v) {
    switch (e.kind) {
    case ParKind::Text:
    case ParKind::Octet:
        return !v.text.empty();
    case ParKind::FlagA:
    case ParKind::FlagB:
        return v.checked;
    case ParKind::Index:
    case ParKind::EntryText:
        break;
    }
    return v.position >= 0;
}

// The hex SHA-256 of compiled bytes, in the same form as the hashes of the bank files on disk that
// it is compared with.
std::string hex_of(const std::vector<std::uint8_t>& bytes) {
    return sha256_hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The picture as an element to stand inside a page: without the XML declaration, and without
// the namespace declaration, which HTML gives an <svg> element by itself.
std::string inline_svg(std::string svg) {
    // Drops the declaration through its closing "?>" together with the line breaks that follow it.
    if (svg.starts_with("<?xml")) {
        const std::size_t end = svg.find("?>");
        svg.erase(0, end == std::string::npos ? svg.size() : end + 2);
        while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r'))
            svg.erase(0, 1);
    }
    // Only the first occurrence of the namespace attribute is removed.
    const std::string ns = " xmlns=\"http://www.w3.org/2000/svg\"";
    if (const std::size_t at = svg.find(ns); at != std::string::npos)
        svg.erase(at, ns.size());
    return svg;
}

void add_verdicts(AcceptanceReport& r) {
    const auto add = [&r](std::string item, bool passed, std::string detail) {
        r.verdicts.push_back({std::move(item), passed, std::move(detail)});
    };
    // Any finding that is not an Error counts as a warning, so 0 errors and 2 warnings pass with
    // "every document passes (2 warnings)".
    const bool checked = passed(r.check);
    std::size_t errors = 0, warnings = 0;
    for (const JsonFinding& f : r.findings)
        (f.severity == Severity::Error ? errors : warnings) += 1;
    add("Project check", checked,
        checked
            ? "every document passes" + std::string(warnings ? " (" + counted(warnings, "warning") + ")" : "")
            : counted(errors, "error"));
    // A compile error takes the place of the bank files line, since there is no compile to compare
    // the banks with.
    if (r.compile_error)
        add("Compile", false, *r.compile_error);
    else
        add("Bank files", r.banks_match_compile,
            r.banks_match_compile ? "bank1.bin and bank2.bin are what the documents compile to"
                                  : "the bank files are missing or differ from a compile of the documents");
    // Only with --device; the detail tells apart no hand-off on record, a current hand-off and an
    // outdated one.
    if (r.device) {
        const bool current = r.device_state && r.device_state->current();
        add("Hand-off to " + *r.device, current,
            !r.device_state || !r.device_state->last
                ? "no configuration of this project has been handed to the updater for this device"
            : current
                ? "the device was given the project's current configuration at " + r.device_state->last->time
                : "the configuration last handed over is not the project's current one");
    }
    if (r.modbus) {
        std::size_t read = 0;
        for (const ReportRead& t : r.reads)
            read += t.ok ? 1 : 0;
        // Passes only when at least one rule was tried and all succeeded: 3 of 4 fails, and 0 of 0
        // fails too.
        add("Modbus test reads", !r.reads.empty() && read == r.reads.size(),
            std::to_string(read) + " of " + std::to_string(r.reads.size()) + " rules read");
    }
    // An error stops a summary from being shown, so the watch always gets exactly one line when
    // either field is set.
    if (r.watch_error)
        add("Watch of the publish topics", false, *r.watch_error);
    else if (r.watch) {
        const WatchSummary& w = *r.watch;
        std::string detail = "watched " + tenths(w.watched) + ": " + state_counts(w) +
                             (w.failing() == 0 ? "; none late or silent" : "");
        if (!w.failure.empty())
            detail += "; " + w.failure;
        add("Watch of the publish topics", w.ok(), detail);
    }
}

/// Watches the project's publish topics on its broker for `seconds`, or takes the watch given.
void add_watch(AcceptanceReport& r, const fs::path& project_dir, const ReportOptions& options) {
    // With neither option there is no watch and no watch line in the closing table.
    if (!options.watch_seconds && !options.watch_summary)
        return;
    r.watch_seconds = options.watch_seconds;
    const Result<WatchPlan> plan = load_watch_plan(project_dir);
    if (!plan) {
        r.watch_error = plan.error().message;
        return;
    }
    // Set before the given summary is taken, so a watch run elsewhere still names its broker and
    // client.
    r.watch_broker = broker_line(plan->settings, plan->settings.client_id + Watch_Client_Suffix);
    if (options.watch_summary) {
        r.watch = options.watch_summary;
        // Rounds the watched milliseconds to the nearest second: 2499 ms gives 2, 2500 ms gives 3.
        r.watch_seconds = static_cast<int>((r.watch->watched.count() + 500) / 1000);
        return;
    }
    if (plan->rows.empty()) {
        r.watch_error = "the project has no publish topic to watch";
        return;
    }
    NetworkProbes probes;
    // Each session the run asks for is a new MQTT session opened with the plan's settings and the
    // client suffix it passes.
    WatchRun run(
        *plan,
        [&](const std::string& suffix) {
            return probes.mqttSession(plan->settings, suffix, MqttVersion::V5OrV311);
        },
        false);
    // Blocks for the given seconds or until `options.control` cancels; progress lines are
    // discarded. watch_seconds is set here because the early return above needs one of the two
    // options and watch_summary is absent.
    run.run(options.control, std::chrono::seconds{*options.watch_seconds}, [](const std::string&) {});
    r.watch = run.summary();
}

} // namespace

std::string counted(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// True for an empty table, though add_verdicts always adds at least two lines.
bool AcceptanceReport::passed() const {
    for (const ReportVerdict& v : verdicts)
        if (!v.passed)
            return false;
    return true;
}

std::vector<ReportCategory> report_categories(const ParGenValues& values, const TextTable& texts) {
    // The layout decides which controls are visible and which panels are enabled.
    const Layout layout = Move_GroupBoxs(values);
    const std::span<const ControlInfo> controls = pargen_controls();
    const std::span<const PanelInfo> panels = pargen_panels();
    std::vector<ReportCategory> categories;
    // Panels are numbered from 1, their captions indexed from 0.
    for (int p = 1; p <= Panel_Count; ++p) {
        ReportCategory category{std::to_string(p) + ". " +
                                    texts.text(panels[static_cast<std::size_t>(p - 1)].caption_text),
                                layout.panel(p).enabled,
                                {}};
        int octets = 0; // the boxes of the dotted address being read
        // The check box that heads an address ("Gateway") says whether the address is used: the
        // two are one parameter, so that "Gateway off" never stands beside "Gateway 192.168.0.1".
        enum class Check { None, Ticked, Clear } heading_check = Check::None;
        std::vector<std::pair<std::size_t, bool>> checked_addresses; // parameter, check box ticked
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlInfo& c = controls[i];
            // Skips controls of other panels, controls without a document element and controls the
            // layout hides.
            if (c.panel != p || c.element < 0 || !layout.controls[i].visible)
                continue;
            const ParElement& e = pargen_elements()[static_cast<std::size_t>(c.element)];
            const ParValue& v = values.values[static_cast<std::size_t>(c.element)];
            // A heading check box gets no row of its own; its state waits for the address that
            // follows.
            if (c.heads_octet_row && c.kind == WidgetKind::CheckBox) {
                heading_check = v.checked ? Check::Ticked : Check::Clear;
                continue;
            }
            // The four boxes of a dotted address are one parameter, shown whole.
            if (c.kind == WidgetKind::OctetEdit && octets > 0 && octets < 4) {
                category.parameters.back().value += "." + v.text;
                ++octets;
                continue;
            }
            // Any octet box after a fourth, or after another control, starts a new address at 1.
            octets = c.kind == WidgetKind::OctetEdit ? 1 : 0;
            std::string caption = caption_of(c.name, texts);
            // Falls back to a label or heading check box in the same design row; the last one that
            // matches wins.
            if (caption.empty())
                // The label standing in the control's row, or the check box that heads an
                // address ("Gateway").
                for (const ControlInfo& label : controls)
                    if (label.panel == p && label.design_row == c.design_row &&
                        (label.kind == WidgetKind::Label || label.heads_octet_row))
                        caption = caption_of(label.name, texts);
            std::string element = e.element;
            if (octets == 1) {
                // The element's last character is replaced by "1-4" to name all four boxes.
                element = element.substr(0, element.size() - 1) + "1-4";
                // Pairs the address's parameter index with its check box; the reset ties each
                // check box to the next address only.
                if (heading_check != Check::None)
                    checked_addresses.emplace_back(category.parameters.size(),
                                                   heading_check == Check::Ticked);
                heading_check = Check::None;
            }
            ReportParameter parameter{caption, element, shown_value(e, v, texts), is_secret_element(e)};
            if (parameter.secret)
                parameter.value = holds_value(e, v) ? "set" : "empty";
            category.parameters.push_back(std::move(parameter));
        }
        for (const auto& [at, ticked] : checked_addresses) {
            std::string& value = category.parameters[at].value;
            if (!ticked)
                value = value.find_first_not_of('.') == std::string::npos ? "off"
                                                                          : "off (" + value + " not used)";
        }
        // Panels with no visible parameter are left out.
        if (!category.parameters.empty())
            categories.push_back(std::move(category));
    }
    return categories;
}

Result<AcceptanceReport> gather_report(const fs::path& project_dir, const TextTable& texts,
                                       const ReportOptions& options) {
    // The only way the call fails; everything after it records errors in the report instead.
    Result<ProjectCheck> check = check_project(project_dir, texts, Findings::All);
    if (!check)
        return check.error();
    AcceptanceReport r;
    // Takes the folder's name, or the parent's when the normalised path ends in a separator
    // ("a/proj/" gives "proj").
    r.project = path_text(fs::absolute(project_dir).lexically_normal().parent_path().filename());
    if (const std::string name = path_text(fs::absolute(project_dir).lexically_normal().filename());
        !name.empty())
        r.project = name;
    r.project_path = path_text(project_dir);
    r.created = iso8601_local(std::chrono::system_clock::now());
    r.version = SW_Version;
    r.check = std::move(*check);
    r.findings = check_findings(r.check);

    // Identity: the bank files and a fresh compile.
    const Result<Image> image = Compile_Image(project_dir);
    if (!image)
        r.compile_error = image.error().message;
    // True only when the compile succeeded, then kept only if each bank has both hashes and they
    // are equal.
    r.banks_match_compile = image.ok();
    for (const char* file : {Bank1_File, Bank2_File}) {
        BankIdentity bank{file, std::nullopt, std::nullopt};
        if (Result<std::string> h = sha256_file(project_dir / Bin_Folder / file))
            bank.sha256 = *h;
        // Picks the compiled bank by comparing with the same constant the loop runs over.
        if (image)
            bank.compiled_sha256 = hex_of(file == Bank1_File ? image->bank1 : image->bank2);
        r.banks_match_compile = r.banks_match_compile && bank.sha256 && bank.sha256 == bank.compiled_sha256;
        r.banks.push_back(std::move(bank));
    }

    // The update record.
    if (const Result<std::vector<UpdateRecord>> records = load_update_log(project_dir); !records)
        r.record_error = records.error().message;
    else {
        if (!records->empty())
            r.last_record = records->back();
        if (options.device)
            r.device_state = device_state(project_dir, *records, *options.device);
    }
    // Kept even when the log fails, so the hand-off line still appears.
    r.device = options.device;

    if (const Result<ParGenValues> values = load_pargen(project_dir / ParGen_File); !values)
        r.parameters_error = values.error().message;
    else
        r.categories = report_categories(*values, texts);

    if (Result<DataMap> map = load_data_map(project_dir); !map)
        r.map_error = map.error().message;
    else {
        r.map = std::move(*map);
        // The picture is drawn without findings and stripped so that it can be inlined in the HTML
        // page.
        r.map_svg = inline_svg(picture_svg(data_map_picture(r.map, {.findings = false})));
    }

    r.modbus = options.modbus;
    if (options.modbus) {
        // The timeout comes from ParGen as the value actually used after adjustment.
        const AdjustedValue timeout = read_modbus_timeout(project_dir / ParGen_File);
        r.modbus_timeout_ms = timeout.used;
        // When the access grids cannot be loaded no read is tried, and the Modbus line then fails
        // with 0 of 0.
        if (const Result<AccessGrids> access = load_access_grids(project_dir); access)
            for (const RuleToTry& rule : read_rules_to_try(access->read, texts)) {
                // A rule that cannot be run counts as a failed read with its reason, and no device
                // is contacted.
                if (!rule.rule) {
                    r.reads.push_back({rule.row, false, rule.why_not});
                    continue;
                }
                const ModbusReadResult result =
                    read_rule_once(*rule.rule, std::chrono::milliseconds{timeout.used});
                r.reads.push_back({rule.row, result.ok, result_line(*rule.rule, result)});
            }
    }
    // The watch comes before the verdicts because add_verdicts reads its result.
    add_watch(r, project_dir, options);
    add_verdicts(r);
    return r;
}

} // namespace kt

/*
 * Runs the add-device command: parse splits the words into option values and flags, choices_of
 * checks them into DeviceChoices and RegisterListOptions, and cmd_add_device then loads the
 * project rows and the register list, plans the device with plan_device, and prints either the
 * preview or the refusals. Unless --dry-run is given, an accepted plan is written with
 * add_device_to_project. Argument errors print the reason and Usage and return Exit_Usage. After
 * that point, with --json, each path ends in json_done or json_error, so one document carries the
 * plan, the findings and whether anything was written.
 */
#include "registers/add_device_command.h"

#include "common/files.h"
#include "common/text.h"
#include "data_map/map_json.h"
#include "exchange/table_exchange.h"
#include "registers/device_preview.h"
#include "registers/device_project.h"
#include "shell/json_output.h"
#include "shell/project_layout.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

namespace kt {

namespace {

// Printed below the reason after every argument error, so the user sees all options at once.
constexpr const char* Usage =
    "usage: kt40551 add-device PROJECT_DIR --registers FILE --ip ADDRESS [--port PORT] [--slave ID]\n"
    "       [--prefix TOPIC] [--poll MS] [--gap REGISTERS] [--template value|json] [--timer MS]\n"
    "       [--no-on-change] [--read-only] [--addresses auto|0|1] [--sheet NAME] [--dry-run] [--json]\n";

// The options that take a value, and the flags.
constexpr const char* Value_Options[] = {"--registers", "--ip",        "--port", "--slave",
                                         "--prefix",    "--poll",      "--gap",  "--template",
                                         "--timer",     "--addresses", "--sheet"};
constexpr const char* Flags[] = {"--no-on-change", "--read-only", "--dry-run", "--json"};

// Values are keyed by the option word with its dashes, e.g. values["--ip"]. A flag is in flags
// only when given, so flag() tests presence and never reads the stored bool. value() returns
// nullptr for an absent option; the pointer points into the map and lives as long as this
// Arguments.
struct Arguments {
    std::string project;
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;

    bool flag(const char* name) const { return flags.count(name) != 0; }
    const std::string* value(const char* name) const {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

// The words of the command, or the reason they are not what it takes.
std::optional<Arguments> parse(const std::vector<std::string>& args, std::string& why) {
    Arguments a;
    // The word after a value option is taken as its value whatever it is: "--ip --json" sets --ip
    // to "--json" and leaves --json unset.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& w = args[i];
        const bool takes_value =
            std::find(std::begin(Value_Options), std::end(Value_Options), w) != std::end(Value_Options);
        if (takes_value) {
            if (i + 1 >= args.size()) {
                why = w + " needs a value";
                return std::nullopt;
            }
            // emplace keeps the first entry on a duplicate key, so a repeated value option is
            // refused rather than overwritten; a repeated flag is accepted.
            if (!a.values.emplace(w, args[++i]).second) {
                why = w + " is given twice";
                return std::nullopt;
            }
        } else if (std::find(std::begin(Flags), std::end(Flags), w) != std::end(Flags)) {
            a.flags[w] = true;
        } else if (w.starts_with("--")) {
            why = "unknown option '" + w + "'";
            return std::nullopt;
        } else if (a.project.empty() && !w.empty()) {
            a.project = w;
        } else {
            why = "expected one project folder";
            return std::nullopt;
        }
    }
    // The required items are checked in this order and only the first one missing is reported. The
    // test below relies on why being empty on entry.
    if (a.project.empty())
        why = "expected the project folder";
    else if (!a.value("--registers"))
        why = "--registers FILE names the register list";
    else if (!a.value("--ip"))
        why = "--ip ADDRESS names the device";
    if (!why.empty())
        return std::nullopt;
    return a;
}

// A number option, or the reason it is none.
bool number(const Arguments& a, const char* name, int& into, std::string& why) {
    const std::string* text = a.value(name);
    if (!text)
        return true;
    const std::optional<std::int32_t> n = parse_int32(trim(*text));
    if (!n) {
        why = std::string(name) + " takes a whole number, not \"" + *text + "\"";
        return false;
    }
    into = *n;
    return true;
}

// The choices of the command line, or the reason they are not valid words.
bool choices_of(const Arguments& a, DeviceChoices& c, RegisterListOptions& list, std::string& why) {
    // --ip and --registers are dereferenced without a check because parse refuses a command line
    // lacking either.
    c.ip = *a.value("--ip");
    // Without --prefix the prefix comes from default_prefix applied to the register file name.
    c.prefix = a.value("--prefix") ? *a.value("--prefix") : default_prefix(*a.value("--registers"));
    // Trailing slashes go, e.g. "plant/pump//" becomes "plant/pump"; a prefix of only slashes
    // becomes empty.
    while (!c.prefix.empty() && c.prefix.back() == '/')
        c.prefix.pop_back();
    // Short-circuit: the first bad number stops here with its reason, and the options before it
    // are already stored in c.
    if (!number(a, "--port", c.port, why) || !number(a, "--slave", c.slave, why) ||
        !number(a, "--poll", c.poll_ms, why) || !number(a, "--gap", c.gap, why) ||
        !number(a, "--timer", c.timer_ms, why))
        return false;
    // Without --template the payload keeps the default of DeviceChoices.
    if (const std::string* t = a.value("--template")) {
        if (*t != "value" && *t != "json") {
            why = "--template takes value or json, not \"" + *t + "\"";
            return false;
        }
        c.payload = *t == "json" ? TemplateChoice::JsonObject : TemplateChoice::Value;
    }
    // Always assigned, so on_change is true unless --no-on-change is given, whatever DeviceChoices
    // holds by default.
    c.on_change = !a.flag("--no-on-change");
    c.read_only = a.flag("--read-only");
    // Without --addresses, list.addresses keeps its default; "auto" maps to Auto.
    if (const std::string* n = a.value("--addresses")) {
        if (*n != "auto" && *n != "0" && *n != "1") {
            why = "--addresses takes auto, 0 or 1, not \"" + *n + "\"";
            return false;
        }
        list.addresses = *n == "0"   ? AddressNotation::FromZero
                         : *n == "1" ? AddressNotation::FromOne
                                     : AddressNotation::Auto;
    }
    if (const std::string* s = a.value("--sheet")) {
        // --sheet is accepted only when is_workbook_file takes the register file for a workbook.
        if (!is_workbook_file(*a.value("--registers"))) {
            why = "--sheet names a sheet of a workbook (a FILE ending in .xlsx)";
            return false;
        }
        list.sheet = *s;
    }
    return true;
}

const char* template_name(TemplateChoice t) {
    return t == TemplateChoice::JsonObject ? "json" : "value";
}

// free_after is clamped at zero: with free_before 3 and used 5 it is 0, not -2.
Json array_json(const ArrayUse& use) {
    return {{"size", use.size},
            {"free_before", use.free_before},
            {"used", use.used},
            {"free_after", std::max(0, use.free_before - use.used)}};
}

// Fills the JSON view of a plan, refused or not. Rows appear only for an accepted plan. arrays is
// null in mode 0 or for a refused plan, and output is null when no output runs are needed.
void plan_json(Json& doc, const DevicePlan& plan) {
    const DeviceChoices& c = plan.choices;
    doc["mode"] = plan.mode;
    doc["device"] = {{"ip", c.ip}, {"port", c.port}, {"slave_id", c.slave}};
    doc["choices"] = {{"prefix", c.prefix},
                      {"poll_ms", c.poll_ms},
                      {"gap", c.gap},
                      {"template", template_name(c.payload)},
                      {"on_change", c.on_change},
                      {"timer_ms", c.timer_ms},
                      {"read_only", c.read_only}};
    doc["values"] = plan.values.size();
    doc["requests"] = plan.requests;
    doc["requests_one_per_value"] = plan.requests_one_per_value;
    doc["rows"] = Json::array();
    if (plan.ok())
        for (const PreviewRow& r : preview_rows(plan))
            doc["rows"].push_back({{"table", table_desc(r.table).element},
                                   {"row", r.row},
                                   {"name", r.name},
                                   {"what", r.what},
                                   {"bytes", r.bytes.empty() ? Json(nullptr) : Json(r.bytes)},
                                   {"source", r.source}});
    if (plan.mode == 0 || !plan.ok()) {
        doc["arrays"] = nullptr;
    } else {
        doc["arrays"] = {{"input", array_json(plan.input)},
                         {"output", plan.output.needed_runs > 0 ? array_json(plan.output) : Json(nullptr)}};
    }
    doc["assumptions"] = plan.assumptions;
}

} // namespace

// Order matters: arguments, then project, then register list, then plan, then writing. Each step
// that fails stops the command before anything is written.
int cmd_add_device(const ToolCall& call) {
    std::string why;
    const std::optional<Arguments> args = parse(call.args, why);
    if (!args) {
        call.err << "kt40551 add-device: " << why << "\n" << Usage;
        return Exit_Usage;
    }
    DeviceChoices choices;
    RegisterListOptions list_options;
    if (!choices_of(*args, choices, list_options, why)) {
        call.err << "kt40551 add-device: " << why << "\n" << Usage;
        return Exit_Usage;
    }
    const bool json = args->flag("--json");
    const bool dry_run = args->flag("--dry-run");
    const std::string& file = *args->value("--registers");

    Json doc = json_document("add-device");
    doc["project"] = args->project;
    doc["registers"] = file;
    doc["dry_run"] = dry_run;
    doc["written"] = false;
    // Always writes the message to err; with --json it also emits the document as an error through
    // json_error. It returns the exit code for the caller to pass on.
    const auto fail = [&](const std::string& message) {
        call.err << "kt40551 add-device: " << message << "\n";
        return json ? json_error(doc, message, Exit_Failed, call.out) : Exit_Failed;
    };

    // The project is loaded before the register list is read, so a bad project folder is reported
    // first.
    const Result<ProjectRows> project = load_project_rows(args->project);
    if (!project)
        return fail(project.error().message);
    const Result<std::string> bytes = read_file(file, Register_List_Max_Bytes);
    if (!bytes)
        return fail(bytes.error().message);
    const RegisterList list = read_register_list(*bytes, is_workbook_file(file), list_options);
    Json findings = Json::array();
    // Each problem becomes an Error finding. The row is set only when positive and the column only
    // when named, and the place, if any, prefixes the message as "place: message".
    if (!list.ok()) {
        for (const CsvProblem& p : list.problems)
            findings.push_back(json_finding(
                {.document = file,
                 .row = p.row > 0 ? std::optional<int>(p.row) : std::nullopt,
                 .column = p.column.empty() ? std::nullopt : std::optional<std::string>(p.column),
                 .severity = Severity::Error,
                 .message = (p.place.empty() ? std::string() : p.place + ": ") + p.message}));
        for (const std::string& line : problem_lines(file, list.problems))
            call.err << line << "\n";
        // Singular only for exactly one problem: 1 gives " row", 2 gives " rows".
        call.err << "kt40551 add-device: nothing was added: the register list has " << list.problems.size()
                 << (list.problems.size() == 1 ? " row" : " rows") << " that cannot be read\n";
        if (!json)
            return Exit_Failed;
        doc["findings"] = std::move(findings);
        return json_done(doc, Exit_Failed, call.out);
    }

    const DevicePlan plan = plan_device(list, choices, *project);
    // The plan goes into the document before the ok test, so a refused plan still reports its
    // choices, counts and assumptions.
    if (json)
        plan_json(doc, plan);
    if (!plan.ok()) {
        for (const std::string& r : plan.refusals) {
            call.err << "kt40551 add-device: " << r << "\n";
            findings.push_back(json_finding({.severity = Severity::Error, .message = r}));
        }
        call.err << "kt40551 add-device: nothing was added\n";
        if (!json)
            return Exit_Failed;
        doc["findings"] = std::move(findings);
        return json_done(doc, Exit_Failed, call.out);
    }
    // The preview is printed in text mode with or without --dry-run, so a dry run shows exactly
    // what would be written.
    if (!json)
        for (const std::string& line : preview_lines(plan, file))
            call.out << line << "\n";

    if (!dry_run) {
        // If writing fails, doc["written"] stays false and fail reports the error.
        if (Status s = add_device_to_project(args->project, plan); !s)
            return fail("nothing was added: " + s.error().message);
        doc["written"] = true;
    }
    if (!json) {
        if (dry_run)
            call.out << "Nothing was written (--dry-run).\n";
        else
            call.out << "Added " << plan.publish.size() << " publish and " << plan.subscribe.size()
                     << " subscribe topics to " << MQTT_Set_Topic_File << " and " << plan.read.size()
                     << " read and " << plan.write.size() << " write rules to " << ModbusTCPM_SetAccess_File
                     << ".\n";
        return Exit_Ok;
    }
    // The plan's findings are wrapped in a DataMap so they are formatted by
    // data_map_findings_json. finding_is_new is indexed in step with them and needs one entry per
    // finding.
    DataMap map;
    map.findings = plan.findings;
    Json map_findings = data_map_findings_json(map);
    for (std::size_t i = 0; i < map_findings.size(); ++i) {
        map_findings[i]["new"] = static_cast<bool>(plan.finding_is_new[i]);
        findings.push_back(std::move(map_findings[i]));
    }
    doc["findings"] = std::move(findings);
    return json_done(doc, Exit_Ok, call.out);
}

} // namespace kt

/*
 * report_html writes the sections in a fixed order into one Page buffer and returns the buffer at
 * the end. Each section function opens and closes its own section element; the Modbus reads and
 * the watch appear only when the report holds them. Page joins markup and text: raw appends markup
 * as it is, element passes the text through markup_text, and table_head leaves a tbody open that
 * table_end closes, with the rows written between the two.
 */
#include "report/acceptance_report.h"

#include "common/text.h"

#include <string_view>

// The report as one HTML page that needs nothing else: its styles and the data map's picture
// are inline, it runs no script and fetches nothing, and it prints on A4 with each section on
// a page of its own and table headers repeated on every page.
namespace kt {

namespace {

// The @page margins are those print_page in print_layout.h holds in points; thead as a
// table-header-group repeats headers on each printed page, and section.first is the one section
// that does not start a new page.
constexpr const char* Style = R"(
@page { size: A4; margin: 18mm 15mm 20mm 15mm; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt; color: #111; margin: 0; }
h1 { font-size: 17pt; margin: 0 0 2mm 0; }
h2 { font-size: 13pt; margin: 0 0 2mm 0; border-bottom: 1.5pt solid #224; padding-bottom: 1mm; page-break-before: always; }
h3 { font-size: 11pt; margin: 4mm 0 1mm 0; }
section { break-before: page; }
section.first { break-before: auto; }
table { border-collapse: collapse; width: 100%; margin: 1mm 0 3mm 0; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; break-inside: avoid; }
th, td { border: 0.6pt solid #999; padding: 1mm 1.5mm; text-align: left; vertical-align: top; }
th { background: #e8ebf2; }
td.hash { font-family: "DejaVu Sans Mono", monospace; font-size: 8pt; word-break: break-all; }
.passed { color: #176117; font-weight: bold; }
.failed { color: #a31515; font-weight: bold; }
.warning { color: #8a5a00; }
.muted { color: #666; }
.picture svg { max-width: 100%; height: auto; }
table.signatures td { height: 14mm; width: 25%; }
)";

class Page {
public:
    // Appends without change, so the argument must already be markup; the data map's SVG is
    // written through it.
    void raw(std::string_view html) { out_ += html; }
    // Attributes are written straight after the tag name, so each string starts with a space, as
    // in " class=\"muted\"".
    void element(std::string_view tag, std::string_view t, std::string_view attributes = {}) {
        out_ += "<" + std::string(tag) + std::string(attributes) + ">" + markup_text(t) + "</" +
                std::string(tag) + ">";
    }
    // Opens tbody and leaves it open; table_end must follow the rows.
    void table_head(std::initializer_list<std::string_view> heads) {
        raw("<table><thead><tr>");
        for (std::string_view h : heads)
            element("th", h);
        raw("</tr></thead><tbody>\n");
    }
    void row(std::initializer_list<std::string_view> cells) {
        raw("<tr>");
        for (std::string_view c : cells)
            element("td", c);
        raw("</tr>\n");
    }
    void table_end() { raw("</tbody></table>\n"); }
    // Moves the page out; it is called once, after the last section.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Starts with a space so it can go straight into element's attributes.
const char* verdict_class(bool passed) {
    return passed ? " class=\"passed\"" : " class=\"failed\"";
}

// An empty cell when the finding names no row.
std::string row_text(const JsonFinding& f) {
    return f.row ? std::to_string(*f.row) : std::string();
}

void identity(Page& p, const AcceptanceReport& r) {
    // The first section carries class "first" so the page does not open with a break.
    p.raw("<section class=\"first\">\n");
    p.element("h1", "Acceptance report: " + r.project);
    p.element("p", "Modbus TCP Master / MQTT - Converter (KT40551)", " class=\"muted\"");
    p.table_head({"Item", "Value"});
    p.row({"Project", r.project});
    p.row({"Project folder", r.project_path});
    p.row({"Created", r.created});
    p.row({"Configurator version", r.version});
    p.table_end();
    p.element("h3", "Bank files");
    p.table_head({"File", "SHA-256", "A fresh compile"});
    for (const BankIdentity& b : r.banks) {
        p.raw("<tr>");
        p.element("td", b.file);
        p.element("td", b.sha256 ? *b.sha256 : "missing", " class=\"hash\"");
        // The bank matches only when both hashes are known and equal.
        const bool same = b.sha256 && b.compiled_sha256 && *b.sha256 == *b.compiled_sha256;
        // The first case that holds wins: a failing compile, then same bytes, then a stored file
        // whose bytes differ, and only when the file is missing the hash a compile would give.
        p.element("td",
                  r.compile_error ? "fails: " + *r.compile_error
                  : same          ? std::string("gives the same bytes")
                  : b.sha256      ? "gives other bytes: " + *b.compiled_sha256
                                  : "would give " + *b.compiled_sha256,
                  same ? "" : " class=\"failed\"");
        p.raw("</tr>\n");
    }
    p.table_end();
    p.element("h3", "Update record");
    if (r.record_error)
        p.element("p", "The update record cannot be read: " + *r.record_error, " class=\"failed\"");
    // A file of the hand-off: its SHA-256, "-" when it was not part of it, "missing" (in red)
    // when it was to be handed over but could not be read.
    const auto file_row = [&p](std::string_view file, const std::string& hash) {
        p.raw("<tr>");
        p.element("td", file);
        p.element("td", hash.empty() ? "-" : hash, hash == Missing_File_Hash ? " class=\"failed\"" : "");
        p.raw("</tr>\n");
    };
    // sha256 holds the hand-off's files in the order firmware, bank1.bin, bank2.bin.
    const auto record_rows = [&p, &file_row](const UpdateRecord& u) {
        p.row({"Date and time", u.time});
        p.row({"Device", u.device});
        p.row({"Update", u.option});
        p.row({"Read Back", u.read_back ? "on" : "off"});
        p.row({"Updater", u.updater_started ? "started" : "not started"});
        file_row("firmware", u.sha256[0]);
        file_row("bank1.bin", u.sha256[1]);
        file_row("bank2.bin", u.sha256[2]);
    };
    // With a device named, its state is shown; otherwise the last hand-off of the project; the
    // "nothing recorded" note is left out when a record error has already been shown.
    if (r.device) {
        // device_state is read whenever device is set, so the report must hold both together.
        const DeviceState& st = *r.device_state;
        if (!st.last)
            p.element(
                "p", "No configuration of this project has been handed to the updater for " + *r.device + ".",
                " class=\"failed\"");
        else {
            p.element("p", "Last configuration handed to the updater for " + *r.device + ":");
            p.table_head({"Item", "Value"});
            record_rows(*st.last);
            // A failing compile is shown first; an empty compile_differ means the documents still
            // compile to what was handed over.
            p.row({"A compile of the documents now", st.compile_error ? "fails: " + *st.compile_error
                                                     : st.compile_differ.empty()
                                                         ? std::string("the same as handed over")
                                                         : st.compile_differ + " from what was handed over"});
            p.table_end();
        }
    } else if (r.last_record) {
        p.element("p", "The last hand-off to the updater:");
        p.table_head({"Item", "Value"});
        record_rows(*r.last_record);
        p.table_end();
    } else if (!r.record_error)
        p.element("p", "No hand-off to the updater has been recorded for this project.", " class=\"muted\"");
    p.raw("</section>\n");
}

void parameters(Page& p, const AcceptanceReport& r) {
    p.raw("<section>\n");
    p.element("h2", "Communication parameters");
    if (r.parameters_error)
        p.element("p", "ParGen.xml cannot be read: " + *r.parameters_error, " class=\"failed\"");
    for (const ReportCategory& c : r.categories) {
        // A category not used with this device is still listed, with a note after its caption.
        p.element("h3", c.caption + (c.in_use ? "" : " (not in use with this device)"));
        p.table_head({"Parameter", "Value"});
        for (const ReportParameter& parameter : c.parameters)
            p.row({parameter.caption.empty() ? parameter.element : parameter.caption, parameter.value});
        p.table_end();
    }
    p.raw("</section>\n");
}

void check(Page& p, const AcceptanceReport& r) {
    p.raw("<section>\n");
    p.element("h2", "Project check");
    p.table_head({"Document", "Result"});
    for (const DocumentCheckLine& line : r.check) {
        const bool advisory = line.kind == CheckKind::Advisory;
        // No verdict means the document could not be read; an empty verdict is "ok"; otherwise its
        // entries are counted, as warnings for an advisory check and as errors for others.
        const std::string result = !line.verdict ? "cannot be read"
                                   : line.verdict->empty()
                                       ? "ok"
                                       : counted(line.verdict->size(), advisory ? "warning" : "error");
        p.raw("<tr>");
        p.element("td", line.document);
        // Green for ok, amber for an advisory with findings, red for everything else, an
        // unreadable document included.
        p.element("td", result,
                  line.verdict && line.verdict->empty() ? " class=\"passed\""
                  : advisory                            ? " class=\"warning\""
                                                        : " class=\"failed\"");
        p.raw("</tr>\n");
    }
    p.table_end();
    if (!r.findings.empty()) {
        p.element("h3", "Findings");
        p.table_head({"Severity", "Document", "Table", "Row", "Column", "Message"});
        for (const JsonFinding& f : r.findings)
            p.row({f.severity == Severity::Error ? "error" : "warning", f.document.value_or(""),
                   f.table.value_or(""), row_text(f), f.column.value_or(""), f.message});
        p.table_end();
    }
    p.element("h3", "Certificate pre-flight");
    bool any = false;
    // Findings of the document "Certificates" appear in the findings table above as well; here
    // they are shown again under their own heading.
    for (const JsonFinding& f : r.findings)
        if (f.document == "Certificates") {
            p.element("p", f.message, " class=\"warning\"");
            any = true;
        }
    if (!any)
        p.element("p", "The TLS files the parameters name are in order (or TLS is not used).",
                  " class=\"passed\"");
    p.raw("</section>\n");
}

void data_map(Page& p, const AcceptanceReport& r) {
    p.raw("<section>\n");
    p.element("h2", "Data map");
    // Without a map the section is closed here and neither table nor findings follow.
    if (r.map_error) {
        p.element("p", "No data map: " + *r.map_error, " class=\"failed\"");
        p.raw("</section>\n");
        return;
    }
    p.raw("<div class=\"picture\">");
    p.raw(r.map_svg);
    p.raw("</div>\n");
    p.table_head({"Array", "Bytes", "Table", "Row", "Name", "Moves", "Direction"});
    for (const MapEntry& e : r.map.entries)
        p.row({e.array == DataArray::Input ? "input" : "output", range_text(e.range),
               table_desc(e.owner.table).element, std::to_string(e.owner.row), e.name, e.kind,
               e.fills ? "fills" : "takes"});
    p.table_end();
    for (const std::string& left : r.map.left_out)
        p.element("p", "Left out: " + left, " class=\"warning\"");
    // The "no findings" note depends only on the findings; left-out entries are warned about
    // whether or not there are findings.
    if (r.map.findings.empty())
        p.element("p", "The map has no findings.", " class=\"passed\"");
    for (const MapFinding& f : r.map.findings)
        p.element("p", "warning: " + f.text, " class=\"warning\"");
    p.raw("</section>\n");
}

void reads(Page& p, const AcceptanceReport& r) {
    // Without the Modbus option the section is left out entirely.
    if (!r.modbus)
        return;
    p.raw("<section>\n");
    p.element("h2", "Modbus test reads");
    p.element("p", "Each enabled read rule read once from its device with the time-out of " +
                       std::to_string(r.modbus_timeout_ms) + " ms; write rules are never executed.");
    if (r.reads.empty())
        p.element("p", "No enabled read rule to try.", " class=\"failed\"");
    else {
        p.table_head({"Row", "Result", "Read"});
        for (const ReportRead& t : r.reads) {
            p.raw("<tr>");
            p.element("td", std::to_string(t.row));
            p.element("td", t.ok ? "read" : "not read", verdict_class(t.ok));
            p.element("td", t.text);
            p.raw("</tr>\n");
        }
        p.table_end();
    }
    p.raw("</section>\n");
}

/// A time in milliseconds as the watch writes it, or "-" where it is not known.
std::string ms_text(const std::optional<std::chrono::milliseconds>& time) {
    return time ? tenths(*time) : "-";
}

void watch(Page& p, const AcceptanceReport& r) {
    // A watch error wins over a summary: the section then holds the message alone.
    if (!r.watch && !r.watch_error)
        return;
    p.raw("<section>\n");
    p.element("h2", "Watch of the publish topics");
    if (r.watch_error) {
        p.element("p", "The topics could not be watched: " + *r.watch_error, " class=\"failed\"");
        p.raw("</section>\n");
        return;
    }
    const WatchSummary& w = *r.watch;
    p.element("p", r.watch_broker + "; watched " + tenths(w.watched) +
                       (w.protocol == 0   ? std::string()
                        : w.protocol == 5 ? " with MQTT 5"
                                          : " with MQTT 3.1.1") +
                       ". The watch publishes nothing.");
    for (const std::string& line : summary_lines(w)) {
        // Summary lines indented by two spaces are printed muted, with the indent removed.
        const bool indented = line.starts_with("  ");
        p.element("p", indented ? line.substr(2) : line, indented ? " class=\"muted\"" : "");
    }
    p.table_head({"Row", "Name", "Topic", "State", "Messages", "Last payload", "Since last", "Mean interval",
                  "Expected"});
    for (const WatchRowStatus& row : w.rows) {
        p.raw("<tr>");
        p.element("td", std::to_string(row.row));
        p.element("td", row.mnemonic);
        p.element("td", row.topic);
        // Waiting and "no change seen" are neither passed nor failed.
        const bool judged = row.counted && (row.state == WatchState::Live || state_fails(row.state));
        // Only counted rows that are live or in a failing state get a colour: green when live, red
        // otherwise.
        p.element("td", state_name(row.state), judged ? verdict_class(row.state == WatchState::Live) : "");
        p.element("td", std::to_string(row.messages));
        // "-" when no message came and no retained one was seen either.
        p.element("td", row.messages == 0 && !row.retained_only ? "-" : row.last_payload);
        p.element("td", ms_text(row.since_last));
        p.element("td", ms_text(row.mean_interval));
        // The expected interval, when known, goes in front of the basis it was taken from.
        p.element("td", (row.expected ? tenths(*row.expected) + ": " : std::string()) + row.expected_basis);
        p.raw("</tr>\n");
    }
    p.table_end();
    p.raw("</section>\n");
}

void closing(Page& p, const AcceptanceReport& r) {
    p.raw("<section>\n");
    p.element("h2", "Result");
    p.table_head({"Item", "Result", "Detail"});
    for (const ReportVerdict& v : r.verdicts) {
        p.raw("<tr>");
        p.element("td", v.item);
        p.element("td", v.passed ? "passed" : "failed", verdict_class(v.passed));
        p.element("td", v.detail);
        p.raw("</tr>\n");
    }
    p.table_end();
    // The overall line repeats r.passed(), which also sets the command's exit code.
    p.element("p", r.passed() ? "Every item passed." : "Not every item passed.", verdict_class(r.passed()));
    p.element("h3", "Signatures");
    // Written out in full, with empty cells to fill in by hand on paper; the row height comes from
    // the signatures rule in Style.
    p.raw("<table "
          "class=\"signatures\"><thead><tr><th>Role</th><th>Name</th><th>Date</th><th>Signature</th></tr>"
          "</thead><tbody>\n<tr><td>Engineer</td><td></td><td></td><td></td></tr>\n"
          "<tr><td>Customer</td><td></td><td></td><td></td></tr>\n</tbody></table>\n");
    p.raw("</section>\n");
}

} // namespace

std::string report_html(const AcceptanceReport& r) {
    Page p;
    // The head holds the title and the inline styles; the body holds the sections in the order
    // they print.
    p.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    p.element("title", "Acceptance report: " + r.project);
    p.raw("\n<style>");
    p.raw(Style);
    p.raw("</style>\n</head>\n<body>\n");
    identity(p, r);
    parameters(p, r);
    check(p, r);
    data_map(p, r);
    reads(p, r);
    watch(p, r);
    closing(p, r);
    p.raw("</body>\n</html>\n");
    return p.take();
}

} // namespace kt

/*
 * Turns the lines of a project check into findings with a place, and gives each document a status
 * for the JSON output. check_findings walks each document's verdict. document_finding tries
 * read_table_place first, and read_parameter_place only for the parameter document.
 * check_sections_json sums up each document in a single status word.
 */
#include "project/check_findings.h"

#include "shell/project_layout.h"
#include "tables/table_columns.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace kt {

namespace {

// The order only decides which element prefix is tried first.
constexpr TableId All_Tables[] = {TableId::Publish, TableId::Subscribe, TableId::ModbusRead,
                                  TableId::ModbusWrite};

// "CONTROL: message" as the parameter check names a failure: the control's name has no blank.
bool read_parameter_place(std::string_view line, JsonFinding& f) {
    // For example, "E_NTP_Poll_Time: too long" gives the column "E_NTP_Poll_Time" and the message
    // "too long". A prefix that contains a blank or a quote is rejected.
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 ||
        line.substr(0, colon).find_first_of(" \"") != std::string_view::npos)
        return false;
    f.column = std::string(line.substr(0, colon));
    f.message = std::string(line.substr(colon + 2));
    return true;
}

JsonFinding document_finding(const DocumentCheckLine& line, const std::string& text) {
    JsonFinding f{.document = line.document, .message = text};
    // The parse runs on a copy. A warning that names its row therefore gains its table and row but
    // keeps its full wording, and a failed parse leaves f untouched.
    if (line.kind == CheckKind::Advisory) {
        f.severity = Severity::Warning;
        JsonFinding named = f;
        if (read_table_place(text, named, true)) {
            named.message = text;
            return named;
        }
        return f;
    }
    // This parses into f directly. When the row number is read but no ": " follows, f already
    // holds the table and row even though the result is false.
    if (!read_table_place(text, f) && std::string_view(line.document) == ParGen_File)
        read_parameter_place(text, f);
    return f;
}

} // namespace

bool read_table_place(std::string_view line, JsonFinding& f, bool named_only) {
    for (TableId id : All_Tables) {
        const std::string head = std::string(table_desc(id).element) + " row ";
        if (!line.starts_with(head))
            continue;
        const auto number = [](std::string_view& text, int& value) {
            // from_chars reads the leading digits, a leading minus sign included, and moves text
            // past them. If there are no digits, ec is not success.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            text = std::string_view(end, text.data() + text.size());
            return ec == std::errc();
        };
        std::string_view rest = line.substr(head.size());
        int row = 0, moved = 0;
        if (!number(rest, row))
            return false;
        // A row that moved between two projects: "row 3 -> 4"; the first side's row counts.
        if (rest.starts_with(" -> ")) {
            rest.remove_prefix(4);
            if (!number(rest, moved))
                return false;
        }
        f.table = table_desc(id).element;
        f.row = row;
        if (!rest.starts_with(": ")) {
            // "MQTT_Publish row 2 "plant/t2" takes ...": the line names the row and goes on.
            if (!named_only)
                return false;
            f.message = std::string(line);
            return true;
        }
        rest.remove_prefix(2);
        // For example, "MQTT_Publish row 3 -> 4: Dimension: too big" gives row 3. The message is
        // first "Dimension: too big", and the next call turns it into the column "Dimension" and
        // the message "too big".
        f.message = std::string(rest);
        read_parameter_place(rest, f);
        return true;
    }
    return false;
}

std::vector<JsonFinding> check_findings(const ProjectCheck& check) {
    std::vector<JsonFinding> found;
    for (const DocumentCheckLine& line : check) {
        // A document that cannot be read gives a single finding with the reader's message. Its
        // severity still follows the section's kind.
        if (!line.verdict) {
            found.push_back(
                {.document = line.document,
                 .severity = line.kind == CheckKind::Advisory ? Severity::Warning : Severity::Error,
                 .message = line.verdict.error().message});
            continue;
        }
        for (const std::string& text : *line.verdict)
            found.push_back(document_finding(line, text));
    }
    return found;
}

Json check_sections_json(const ProjectCheck& check) {
    Json sections = Json::array();
    for (const DocumentCheckLine& line : check) {
        // A document that cannot be read is reported first. An empty verdict is "ok" for both
        // kinds.
        const char* status = !line.verdict                      ? "unreadable"
                             : line.verdict->empty()            ? "ok"
                             : line.kind == CheckKind::Advisory ? "warnings"
                                                                : "failed";
        sections.push_back({{"document", line.document},
                            {"kind", line.kind == CheckKind::Advisory ? "advisory" : "document"},
                            {"status", status}});
    }
    return sections;
}

} // namespace kt

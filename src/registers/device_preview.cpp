/*
 * Turns a device plan into the text a person reads before anything is written. preview_rows builds
 * one PreviewRow for each read rule and publish topic, then one subscribe topic and one write rule
 * for each value with a set topic, in that order; preview_lines lays those rows out in padded
 * columns, grouped under one title per table. Around the rows it puts a header line, the request
 * count, the array use, the assumptions and the data map's findings. A plan with refusals shows
 * only its header and the refusals. Working mode 0 has no arrays, so it shows no byte column and
 * no array lines.
 */
#include "registers/device_preview.h"

#include <algorithm>

namespace kt {

namespace {

// A byte range as text: first 10 and count 4 give "10-13", count 1 gives "10". A negative first
// means no position was found, and gives "no room" whatever the count.
std::string bytes_text(int first, int count) {
    if (first < 0)
        return "no room";
    return count == 1 ? std::to_string(first)
                      : std::to_string(first) + "-" + std::to_string(first + count - 1);
}

// Builds the value's place, the address as the list wrote it and its type name. A string adds its
// register count in parentheses. A byte order the list did not give, but the value carries, is
// marked "(default)".
std::string source_of(const RegisterValue& v) {
    std::string text = v.place + ": " + v.written_address + ", " + value_type_name(v.type);
    if (v.type == ValueType::String)
        text += "(" + std::to_string(v.registers) + ")";
    if (!v.order.empty())
        text += ", " + v.order + (v.order_given ? "" : " (default)");
    if (!v.unit.empty())
        text += ", " + v.unit;
    return text;
}

// Gives the kind name and the address range: address 0 with 40 points ends "0-39, 40 points". The
// bridged count says how many of those registers no listed value names.
std::string rule_what(const PlannedRule& r) {
    std::string text = std::string(kind_type_name(r.kind)) + " " + std::to_string(r.address);
    if (r.points > 1)
        text += "-" + std::to_string(r.address + r.points - 1);
    text += r.points == 1 ? ", 1 point" : ", " + std::to_string(r.points) + " points";
    if (r.swap)
        text += ", Swap";
    if (r.swap_word)
        text += ", Swap Word";
    if (r.bridged > 0)
        text += " (" + std::to_string(r.bridged) + " not in the list)";
    return text;
}

// r.row counts from 1 across the whole read table, so subtracting the rows already there and one
// more gives the index into plan.read. The index is unsigned, so a row at or before read_before
// wraps to a huge value and gives the empty string, as does a plan whose rows are not made yet.
std::string rule_name(const DevicePlan& plan, const PlannedRule& r) {
    const std::size_t rule = static_cast<std::size_t>(r.row - plan.read_before - 1);
    return rule < plan.read.size() ? plan.read[rule][ReadCol::Mnemonic] : std::string();
}

// Names only the first three values the rule reads. With five values it gives "a, b, c and 2
// more".
std::string rule_source(const DevicePlan& plan, const PlannedRule& r) {
    std::string names;
    for (std::size_t i = 0; i < r.values.size() && i < 3; ++i)
        names += (i == 0 ? "" : ", ") + plan.values[static_cast<std::size_t>(r.values[i])].value.name;
    if (r.values.size() > 3)
        names += " and " + std::to_string(r.values.size() - 3) + " more";
    return names;
}

// Text longer than width is not cut; it pushes the rest of its line to the right. The two spaces
// always appended are the gap between columns.
void pad(std::string& out, const std::string& text, std::size_t width) {
    out += text;
    if (text.size() < width)
        out.append(width - text.size(), ' ');
    out += "  ";
}

// ModbusWrite breaks out of the switch to the return below, so every path returns a title.
std::string table_title(TableId table, std::size_t n) {
    switch (table) {
    case TableId::ModbusRead:
        return n == 1 ? "Read rule" : "Read rules";
    case TableId::Publish:
        return n == 1 ? "Publish topic" : "Publish topics";
    case TableId::Subscribe:
        return n == 1 ? "Subscribe topic" : "Subscribe topics";
    case TableId::ModbusWrite:
        break;
    }
    return n == 1 ? "Write rule" : "Write rules";
}

} // namespace

// Every value gets a publish row, but only values with a set topic get subscribe and write rows.
// The later loops walk the values again so that all rows of one table stay together, which
// preview_lines needs for its table titles.
std::vector<PreviewRow> preview_rows(const DevicePlan& plan) {
    std::vector<PreviewRow> rows;
    const bool arrays = plan.mode != 0;
    // A rule of a bit kind takes one byte whatever its points. A register rule takes two bytes a
    // register, so 40 points span 80 bytes.
    for (const PlannedRule& r : plan.rules)
        rows.push_back(
            {TableId::ModbusRead, r.row, rule_name(plan, r), rule_what(r),
             arrays ? bytes_text(r.position, is_bit_kind(r.kind) ? 1 : 2 * r.points) : std::string(),
             rule_source(plan, r)});
    for (const PlannedValue& p : plan.values) {
        std::string what;
        if (arrays) {
            what = p.data_type + ", " + std::to_string(p.dimension) + (p.dimension == 1 ? " byte" : " bytes");
        } else {
            // In working mode 0 a topic has no data type or bytes, so its row names instead the
            // read rule that feeds it, found through the value's rule index.
            const PlannedRule& r = plan.rules[static_cast<std::size_t>(p.rule)];
            what = "fed by Modbus_Read row " + std::to_string(r.row);
        }
        rows.push_back({TableId::Publish, p.publish_row, p.topic, what,
                        arrays ? bytes_text(p.position, p.dimension) : std::string(), source_of(p.value)});
    }
    for (const PlannedValue& p : plan.values)
        if (!p.set_topic.empty())
            rows.push_back(
                {TableId::Subscribe, p.subscribe_row, p.set_topic,
                 p.data_type + ", " + std::to_string(p.dimension) + (p.dimension == 1 ? " byte" : " bytes"),
                 bytes_text(p.out_position, p.dimension), source_of(p.value)});
    for (const PlannedValue& p : plan.values)
        if (!p.set_topic.empty()) {
            const RegisterValue& v = p.value;
            // Every kind other than Coil is shown as Holding Register, as make_rows writes the
            // write rule's Type.
            std::string what =
                std::string(v.kind == RegisterKind::Coil ? "Coil Status " : "Holding Register ") +
                std::to_string(v.address) +
                (v.registers == 1 ? ", 1 point" : ", " + std::to_string(v.registers) + " points");
            if (v.swap)
                what += ", Swap";
            if (v.swap_word)
                what += ", Swap Word";
            rows.push_back({TableId::ModbusWrite, p.write_row, v.name, what,
                            bytes_text(p.out_position, p.dimension), source_of(v)});
        }
    return rows;
}

// Only modes 0 and 1 get a label; any other mode is shown by its number alone.
std::string preview_title(const DevicePlan& plan, const std::string& list_file) {
    const DeviceChoices& c = plan.choices;
    return "Device " + c.ip + " port " + std::to_string(c.port) + ", slave ID " + std::to_string(c.slave) +
           ", from " + list_file + ": " + std::to_string(plan.values.size()) +
           (plan.values.size() == 1 ? " value" : " values") + "; working mode " + std::to_string(plan.mode) +
           (plan.mode == 0   ? " (synchronous)"
            : plan.mode == 1 ? " (asynchronous)"
                             : "");
}

// Shows the ratio only when there are fewer requests than one per value, and never for zero
// requests, so there is no division by zero.
std::string requests_text(const DevicePlan& plan) {
    std::string text = std::to_string(plan.requests) +
                       (plan.requests == 1 ? " read request" : " read requests") +
                       " in a poll cycle of the device; one rule per value would need " +
                       std::to_string(plan.requests_one_per_value);
    if (plan.requests > 0 && plan.requests < plan.requests_one_per_value) {
        // Uses tenths in integer arithmetic, truncated rather than rounded. With 80 per value and
        // 4 requests, 800 / 4 = 200 gives "20 times". With 10 and 4, 100 / 4 = 25 gives "2.5
        // times".
        const int ratio10 = plan.requests_one_per_value * 10 / plan.requests;
        text += " (" + std::to_string(ratio10 / 10) +
                (ratio10 % 10 ? "." + std::to_string(ratio10 % 10) : "") + " times as many)";
    }
    return text + ".";
}

// Working mode 0 has no data arrays, so it returns no lines.
std::vector<std::string> array_lines(const DevicePlan& plan) {
    std::vector<std::string> lines;
    if (plan.mode == 0)
        return lines;
    // The max keeps "stay free" at 0 when the device uses more bytes than were free.
    const auto line = [&](const char* name, const ArrayUse& use) {
        lines.push_back(std::string(name) + " array: " + std::to_string(use.used) + " bytes used; " +
                        std::to_string(use.free_before) + " of its " + std::to_string(use.size) +
                        " bytes were free, " + std::to_string(std::max(0, use.free_before - use.used)) +
                        " stay free.");
    };
    line("Input", plan.input);
    // The input line is always shown; the output line only when the device needs runs of output
    // bytes.
    if (plan.output.needed_runs > 0)
        line("Output", plan.output);
    return lines;
}

// finding_is_new is read at the same index as findings, so it must be at least as long.
std::vector<std::string> finding_lines(const DevicePlan& plan) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < plan.findings.size(); ++i)
        lines.push_back("warning: " + plan.findings[i].text +
                        (plan.finding_is_new[i] ? " (with the device)" : " (already so)"));
    if (lines.empty())
        lines.push_back("No findings.");
    return lines;
}

std::vector<std::string> preview_lines(const DevicePlan& plan, const std::string& list_file) {
    std::vector<std::string> lines = {preview_title(plan, list_file)};
    // A refused plan stops after its reasons, showing no rows, counts or assumptions.
    if (!plan.ok()) {
        lines.push_back("The device cannot be added:");
        for (const std::string& r : plan.refusals)
            lines.push_back("  " + r);
        return lines;
    }
    lines.push_back(requests_text(plan));
    const std::vector<PreviewRow> rows = preview_rows(plan);
    // Widths are measured over the rows of all tables, so the columns line up across the whole
    // preview.
    std::size_t name_width = 0, what_width = 0, bytes_width = 0;
    for (const PreviewRow& r : rows) {
        name_width = std::max(name_width, r.name.size());
        what_width = std::max(what_width, r.what.size());
        bytes_width = std::max(bytes_width, r.bytes.size());
    }
    // Names are capped at 40 columns; a longer name is still printed whole and shifts the rest of
    // its line.
    name_width = std::min<std::size_t>(name_width, 40);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PreviewRow& r = rows[i];
        // A title opens each run of rows of one table. Its count covers every row of that table,
        // which equals the run because preview_rows keeps each table together.
        if (i == 0 || rows[i - 1].table != r.table) {
            const std::size_t n = static_cast<std::size_t>(std::count_if(
                rows.begin(), rows.end(), [&](const PreviewRow& x) { return x.table == r.table; }));
            lines.push_back(table_title(r.table, n) + " (" + table_desc(r.table).element + "):");
        }
        std::string line = "  ";
        pad(line, "row " + std::to_string(r.row), 8);
        pad(line, r.name, name_width);
        pad(line, r.what, what_width);
        // "byte" or "bytes" is chosen by whether the range has a dash. The 6 extra columns fit the
        // longest prefix, "bytes ".
        if (plan.mode != 0)
            pad(line,
                r.bytes.empty()                          ? std::string()
                : r.bytes.find('-') == std::string::npos ? "byte " + r.bytes
                                                         : "bytes " + r.bytes,
                bytes_width + 6);
        line += r.source;
        // Drops the trailing blanks that padding leaves when the last columns are empty.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    for (const std::string& a : array_lines(plan))
        lines.push_back(a);
    lines.push_back("Assumptions:");
    for (const std::string& a : plan.assumptions)
        lines.push_back("  - " + a);
    lines.push_back("Data map with the device:");
    for (const std::string& f : finding_lines(plan))
        lines.push_back("  " + f);
    return lines;
}

} // namespace kt

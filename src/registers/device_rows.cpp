/*
 * Turns a device plan into document rows and checks them. make_rows appends the read, publish,
 * subscribe and write rows built from plan.rules and plan.values. It expects their rows, positions
 * and topics to be set already, and each row it builds starts from its table's load defaults.
 * topic_type and payload_template give a topic's data type, size and payload. add_assumptions
 * writes the sentences the preview lists. row_failures appends the plan to the project and runs
 * the table validation on the new rows only.
 */
#include "registers/device_rows.h"

#include "shell/text_table.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <algorithm>

namespace kt {

namespace {

// A row of a table with every cell as a loaded row holds it before its attributes are set: the
// load defaults of the columns a document does not store.
Row blank_row(const TableDesc& table) {
    // Stored columns, and the column at index 0, stay empty for the caller to fill.
    Row row(static_cast<std::size_t>(table.column_count()));
    for (const Column& c : table.columns)
        if (!c.stored() && c.index > 0)
            row[static_cast<std::size_t>(c.index)] = c.load_default;
    return row;
}

const char* yes(bool flag) {
    return flag ? "Y" : "N";
}

// A text as a JSON string's content: quotes and backslashes escaped.
std::string json_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Uses the last level of the prefix: "plant/meter" gives "meter". An empty prefix, or one ending
// in "/", gives the IP address.
std::string device_name(const DeviceChoices& c) {
    const std::size_t slash = c.prefix.rfind('/');
    const std::string last = slash == std::string::npos ? c.prefix : c.prefix.substr(slash + 1);
    return last.empty() ? c.ip : last;
}

// A rule that reads a single value is named after that value in working mode 0 or for a bit kind.
// Otherwise the name is the device name, the kind name and the address range, so 40 points from 0
// end "0-39".
std::string rule_mnemonic(const DevicePlan& plan, const PlannedRule& r) {
    if (r.values.size() == 1 && (plan.mode == 0 || is_bit_kind(r.kind)))
        return plan.values[static_cast<std::size_t>(r.values.front())].value.name;
    std::string text =
        device_name(plan.choices) + " " + kind_type_name(r.kind) + " " + std::to_string(r.address);
    if (r.points > 1)
        text += "-" + std::to_string(r.address + r.points - 1);
    return text;
}

std::string count_text(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Signed types map to SInt and unsigned ones to Int. A Bool takes one byte on a coil or discrete
// input and two on a register. A string takes two bytes a register, so 10 registers give 20 bytes.
TopicType topic_type(const RegisterValue& v) {
    switch (v.type) {
    case ValueType::Bool:
        return {"Int", is_bit_kind(v.kind) ? 1 : 2};
    case ValueType::Int16:
        return {"SInt", 2};
    case ValueType::UInt16:
        return {"Int", 2};
    case ValueType::Int32:
        return {"SInt", 4};
    case ValueType::UInt32:
        return {"Int", 4};
    case ValueType::Float32:
        return {"Float", 4};
    case ValueType::Int64:
        return {"SInt", 8};
    case ValueType::UInt64:
        return {"Int", 8};
    case ValueType::Float64:
        return {"Float", 8};
    case ValueType::String:
        break;
    }
    return {"String", 2 * v.registers};
}

// Only a string's value is quoted in the JSON. A value with unit V gives
// {"value":$VALUE$,"unit":"V","time":"$TIME$"}; without a unit the unit key is left out.
std::string payload_template(const RegisterValue& v, TemplateChoice payload) {
    if (payload == TemplateChoice::Value)
        return "$VALUE$";
    std::string text = v.type == ValueType::String ? "{\"value\":\"$VALUE$\"" : "{\"value\":$VALUE$";
    if (!v.unit.empty())
        text += ",\"unit\":\"" + json_text(v.unit) + "\"";
    return text + ",\"time\":\"$TIME$\"}";
}

void add_assumptions(DevicePlan& plan, const std::vector<RegisterValue>& values) {
    std::vector<std::string>& a = plan.assumptions;
    const DeviceChoices& c = plan.choices;
    // Bits and writable values are counted over the list's values, not over plan.values.
    const std::size_t bits = std::count_if(values.begin(), values.end(),
                                           [](const RegisterValue& v) { return is_bit_kind(v.kind); });
    const std::size_t writable =
        std::count_if(values.begin(), values.end(), [](const RegisterValue& v) { return v.writable; });
    a.push_back("The device is " + c.ip + " port " + std::to_string(c.port) + ", slave ID " +
                std::to_string(c.slave) + "; every read rule asks it every " + std::to_string(c.poll_ms) +
                " ms, with Max Error 0 (a rule is never blocked after errors).");
    if (plan.mode == 0) {
        a.push_back(
            "Working mode 0 (synchronous): a read rule publishes what it reads on the one topic it links "
            "to (Index_Topic), so each value is read by a rule of its own, " +
            count_text(plan.rules.size(), "request", "requests") +
            " in a poll cycle; in working mode 1 neighbouring values would share rules.");
        a.push_back(
            "Working mode 0 has no data arrays: the topics have no Data Type, Dimension or Position, and "
            "each carries its registers as the device sends them after Swap and Swap Word; whoever reads "
            "the topic decodes the data type (float32, int32, ...) from them.");
    } else {
        a.push_back(
            "The gateway is taken to put each register into the input array high byte first after the "
            "read rule's Swap (the two bytes of each register exchanged) and Swap Word (the registers of "
            "each pair exchanged), as kt40551 try modbus shows the registers, and to read a topic's Int, "
            "SInt and Float high byte first: Swap and Swap Word follow each value's byte order.");
        a.push_back("New rules and topics take only bytes of the arrays that no rule (enabled or not) and no "
                    "topic of the project covers, the first free ones that fit, below byte " +
                    std::to_string(plan.input.size) + " where the topic tables' positions end.");
        // Bridged registers exist only when rules join values, so they are mentioned only when
        // there are arrays.
        int bridged = 0;
        for (const PlannedRule& r : plan.rules)
            bridged += r.bridged;
        if (bridged > 0)
            a.push_back(count_text(static_cast<std::size_t>(bridged), "register", "registers") +
                        " that the list does not name " + (bridged == 1 ? "is" : "are") +
                        " read to join values up to " + std::to_string(c.gap) +
                        " registers apart in one request; a device that answers an address it does not have "
                        "with an exception fails such a read: then choose a gap of 0.");
        if (std::any_of(plan.values.begin(), plan.values.end(),
                        [](const PlannedValue& p) { return p.moved_by_swap_word; }))
            a.push_back("A one-register value read by a rule that exchanges register pairs (Swap Word) is "
                        "published from the place its register is moved to.");
    }
    if (bits > 0 && plan.mode != 0)
        a.push_back(
            "A topic takes whole bytes, so each coil and discrete input is read by a rule of its own into "
            "bit 0 of a byte of its own: its topic carries 0 or 1 (the byte's other bits are filled by "
            "nothing and stay 0; the data map names them).");
    std::string publishing = "Topics are published with QoS 0, not retained";
    // The trigger is described only with arrays; in working mode 0 make_rows sets neither On
    // Change nor On Timer.
    if (plan.mode != 0) {
        if (c.on_change && c.timer_ms > 0)
            publishing += ", when the value changes and every " + std::to_string(c.timer_ms) + " ms";
        else if (c.on_change)
            publishing += ", when the value changes";
        else if (c.timer_ms > 0)
            publishing += ", every " + std::to_string(c.timer_ms) + " ms";
        else
            publishing += ", only on a command (neither on change nor on a timer)";
    }
    publishing += c.payload == TemplateChoice::Value
                      ? "; the payload is the value alone ($VALUE$)."
                      : "; the payload is a JSON object with the value, the unit and the time ($TIME$).";
    a.push_back(publishing);
    // A read-only choice takes precedence. In working mode 0, writable values that are not
    // read-only get no sentence.
    if (writable > 0 && c.read_only)
        a.push_back(count_text(writable, "writable value is", "writable values are") +
                    " added read-only: no set topic and no write rule.");
    else if (writable > 0 && plan.mode != 0)
        a.push_back(
            "Each writable value gets a subscribe topic (its topic with \"/set\", QoS 0, payload $VALUE$) "
            "and a write rule on bytes of its own in the output array; the rule writes when a new value "
            "arrives (On Change) and never on a timer (Poll Time 0).");
}

// Rows are appended, never cleared, so calling this twice doubles every table's new rows.
void make_rows(DevicePlan& plan) {
    const DeviceChoices& c = plan.choices;
    const bool arrays = plan.mode != 0;
    for (const PlannedRule& r : plan.rules) {
        Row row = blank_row(Read_Table);
        row[ReadCol::Enable] = "Y";
        row[ReadCol::IP_Address] = c.ip;
        row[ReadCol::Port] = std::to_string(c.port);
        row[ReadCol::Slave_ID] = std::to_string(c.slave);
        row[ReadCol::Type] = kind_type_name(r.kind);
        row[ReadCol::Address] = std::to_string(r.address);
        row[ReadCol::NPoint] = std::to_string(r.points);
        row[ReadCol::PollTime] = std::to_string(c.poll_ms);
        row[ReadCol::MaxError] = "0";
        // Working mode 0 has no arrays, so the position is written as 0.
        row[ReadCol::Position] = std::to_string(arrays ? r.position : 0);
        row[ReadCol::Bit] = "0";
        row[ReadCol::Swap] = yes(r.swap);
        row[ReadCol::SwapWord] = yes(r.swap_word);
        // Working mode 0 links the rule to its value's topic by the topic's position.
        row[ReadCol::Topic] =
            arrays ? "-1"
                   : std::to_string(plan.values[static_cast<std::size_t>(r.values.front())].publish_row - 1);
        // The Topic cell above holds the linked value's publish row less one, the topic's index
        // from 0 (publish row 5 gives "4"); with arrays it is "-1".
        row[ReadCol::Mnemonic] = rule_mnemonic(plan, r);
        plan.read.push_back(std::move(row));
    }
    for (const PlannedValue& p : plan.values) {
        const RegisterValue& v = p.value;
        Row row = blank_row(Publish_Table);
        row[PubCol::Topic] = p.topic;
        row[PubCol::Retained] = "N";
        row[PubCol::QoS] = "0";
        if (arrays) {
            row[PubCol::DataType] = p.data_type;
            row[PubCol::Dimension] = std::to_string(p.dimension);
            row[PubCol::Position] = std::to_string(p.position);
        }
        row[PubCol::FormatHex] = "N";
        row[PubCol::Template] = payload_template(v, c.payload);
        // Both triggers stay "N" in working mode 0, where the read rule publishes its topic.
        row[PubCol::OnChange] = yes(arrays && c.on_change);
        row[PubCol::OnCMD] = "N";
        row[PubCol::OnTimer] = yes(arrays && c.timer_ms > 0);
        row[PubCol::Time] = arrays && c.timer_ms > 0 ? std::to_string(c.timer_ms) : std::string();
        // The topic carries the name; the mnemonic keeps the list's description where it gives one.
        row[PubCol::Mnemonic] = v.description.empty() ? v.name : v.description;
        plan.publish.push_back(std::move(row));
        // A value without a set topic gets no subscribe or write row, so the subscribe and write
        // rows stay in step, one each per writable value.
        if (p.set_topic.empty())
            continue;

        Row sub = blank_row(Subscribe_Table);
        sub[SubCol::Topic] = p.set_topic;
        sub[SubCol::Retained] = "N";
        sub[SubCol::QoS] = "0";
        sub[SubCol::DataType] = p.data_type;
        sub[SubCol::Dimension] = std::to_string(p.dimension);
        sub[SubCol::Position] = std::to_string(p.out_position);
        sub[SubCol::FormatHex] = "N";
        // The subscribe payload is always the value alone, whatever payload the publish topics
        // use.
        sub[SubCol::Template] = "$VALUE$";
        sub[SubCol::Mnemonic] = v.name + " (set)";
        plan.subscribe.push_back(std::move(sub));

        Row write = blank_row(Write_Table);
        write[WriteCol::Enable] = "Y";
        write[WriteCol::IP_Address] = c.ip;
        write[WriteCol::Port] = std::to_string(c.port);
        write[WriteCol::Slave_ID] = std::to_string(c.slave);
        // Every kind other than Coil is written as Holding Register.
        write[WriteCol::Type] = v.kind == RegisterKind::Coil ? "Coil Status" : "Holding Register";
        write[WriteCol::Address] = std::to_string(v.address);
        write[WriteCol::NPoint] = std::to_string(v.registers);
        // Poll Time 0 with On Change "Y" makes the rule write only when a new value arrives on its
        // subscribe topic.
        write[WriteCol::PollTime] = "0";
        write[WriteCol::OnChange] = "Y";
        write[WriteCol::OnCMD] = "N";
        write[WriteCol::MaxError] = "0";
        write[WriteCol::Position] = std::to_string(p.out_position);
        write[WriteCol::Bit] = "0";
        write[WriteCol::Swap] = yes(v.swap);
        write[WriteCol::SwapWord] = yes(v.swap_word);
        write[WriteCol::Mnemonic] = v.name;
        plan.write.push_back(std::move(write));
    }
}

std::vector<std::string> row_failures(const ProjectRows& project, const DevicePlan& plan) {
    // The text table is built once and shared by every call.
    static const TextTable texts;
    std::vector<std::string> found;
    const ProjectRows after = with_plan(project, plan);
    // Topics come from the combined publish rows, so read rules can link to the new topics by
    // index.
    const std::vector<std::string> topics = publish_topic_list(after.publish);
    // Each table as its window holds it, the read rules linked to their topics.
    const auto check = [&](const TableDesc& table, const std::vector<Row>& rows, int first_new) {
        Grid grid(table, plan.mode);
        put_document_rows(grid, rows, topics);
        // Checking starts past the rows the table had before, so only the plan's rows are
        // reported. r also stays below the grid's row count.
        for (int r = first_new + 1; r <= static_cast<int>(rows.size()) && r < grid.row_count(); ++r)
            for (const TableFailure& f : rule_failures(grid, r))
                found.push_back(failure_line(texts, f));
    };
    check(Publish_Table, after.publish, plan.publish_before);
    check(Read_Table, after.read, plan.read_before);
    // The subscribe and write tables are checked only with arrays.
    if (plan.mode != 0) {
        check(Subscribe_Table, after.subscribe, plan.subscribe_before);
        check(Write_Table, after.write, plan.write_before);
    }
    return found;
}

} // namespace kt

/*
 * Turns a register list and the user's device choices into a DevicePlan for the project's current
 * tables. plan_device checks the choices and the list and groups neighbouring values into read
 * rules. Each rule's bytes go into the input array and each written value's bytes into the output
 * array, by first fit. It names a publish topic for each value and a "/set" topic for each written
 * value, and checks every table's rule capacity. Each problem becomes a refusal. Only a plan
 * without refusals gets rows, which are checked against the windows' row checks and then run
 * through the data map. with_plan appends a plan's rows to a copy of the project.
 */
#include "registers/device_plan.h"

#include "common/text.h"
#include "data_map/array_space.h"
#include "registers/device_rows.h"
#include "tables/mqtt_topic.h"
#include "tables/table_documents.h"
#include "tables/table_validation.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace kt {

namespace {

// What one read request of the gateway carries: the protocol's limit for registers, which the
// access window's NPoint check has too.
constexpr int Max_Read_Registers = 125;
// The bytes of each array that both of its tables can address: the topic tables' positions end
// at 1439, so a rule beyond them would fill bytes no topic can start at.
constexpr int Input_Size = Topic_Byte_IN;
constexpr int Output_Size = Topic_Byte_OUT;

// How a value constrains the Swap Word of the rule that reads it.
enum class Word { Any, Off, On };

// Strings and multi-register values fix the Swap Word; for example, a two-register value with
// swap_word needs it On. A one-register value fits either way.
Word word_need(const RegisterValue& v) {
    if (v.type == ValueType::String)
        return Word::Off;
    if (v.registers == 1)
        return Word::Any; // one register: Swap Word moves it, and the place it goes to is known
    return v.swap_word ? Word::On : Word::Off;
}

// Neighbouring values that one read rule reads.
struct Block {
    RegisterKind kind;
    bool swap;
    // Starts as the first member's need and, while Any, is fixed by the first later member that
    // needs On or Off.
    Word word = Word::Any;
    int start;
    int end; // one past the last register
    // Indices into the value list, in the order the values joined, which is address order.
    std::vector<int> members;
};

// A value joins only a block of its kind and byte swap, and never as a bit. The hole after the
// block's end must be at most gap registers. Example: a block ending at 110 with gap 4 takes a
// value at 114 but not one at 115. An overlapping value gives a negative hole and joins.
bool joins(const Block& b, const RegisterValue& v, int gap) {
    if (b.kind != v.kind || b.swap != v.swap || is_bit_kind(v.kind))
        return false;
    // The widened block must stay within the 125 registers of one request; for example, a block
    // from 100 may reach end 225 but not 226.
    if (v.address - b.end > gap || std::max(b.end, v.end()) - b.start > Max_Read_Registers)
        return false;
    const Word need = word_need(v);
    // A block whose Swap Word is fixed takes only values that need the same setting or do not
    // care.
    if (need != Word::Any && b.word != Word::Any && need != b.word)
        return false;
    const Word word = b.word == Word::Any ? need : b.word;
    // A pair that Swap Word exchanges starts at an even register of the rule.
    return !(word == Word::On && need == Word::On && (v.address - b.start) % 2 != 0);
}

// The blocks of the list: in working mode 0, and for single bits, one value each; else the
// values of one kind and byte order whose registers lie close together.
std::vector<Block> blocks_of(const std::vector<RegisterValue>& values, int mode, int gap) {
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // Orders indices by kind, byte swap and address, so values that can share a rule become
    // neighbours; stable, so equal addresses keep the list's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const RegisterValue& x = values[static_cast<std::size_t>(a)];
        const RegisterValue& y = values[static_cast<std::size_t>(b)];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.swap != y.swap)
            return x.swap < y.swap;
        return x.address < y.address;
    });
    std::vector<Block> blocks;
    for (const int i : order) {
        const RegisterValue& v = values[static_cast<std::size_t>(i)];
        // In mode 0 this never joins, so each value gets its own block and read rule.
        if (mode != 0 && !blocks.empty() && joins(blocks.back(), v, gap)) {
            Block& b = blocks.back();
            if (b.word == Word::Any)
                b.word = word_need(v);
            // max keeps the end of an earlier member that reaches beyond an overlapping value.
            b.end = std::max(b.end, v.end());
            b.members.push_back(i);
            continue;
        }
        blocks.push_back({v.kind, v.swap, word_need(v), v.address, v.end(), {i}});
    }
    // The rules follow the list: each where its first value stands.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        // min_element is needed because members are in address order; a block's smallest index is
        // its first value in the list.
        return *std::min_element(a.members.begin(), a.members.end()) <
               *std::min_element(b.members.begin(), b.members.end());
    });
    return blocks;
}

// Registers of a block that no value names.
int bridged_registers(const Block& b, const std::vector<RegisterValue>& values) {
    // One flag per register of the block; a block 100..110 with values at 100-101 and 106-109
    // leaves 102..105, so 4 registers bridged.
    std::vector<bool> named(static_cast<std::size_t>(b.end - b.start), false);
    for (const int i : b.members) {
        const RegisterValue& v = values[static_cast<std::size_t>(i)];
        for (int a = v.address; a < v.end(); ++a)
            named[static_cast<std::size_t>(a - b.start)] = true;
    }
    return static_cast<int>(std::count(named.begin(), named.end(), false));
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// At most eight places are named; ten values give eight places and " and 2 more".
std::string rows_of(const std::vector<const RegisterValue*>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size() && i < 8; ++i)
        out += (i == 0 ? "" : ", ") + values[i]->place;
    if (values.size() > 8)
        out += " and " + std::to_string(values.size() - 8) + " more";
    return out;
}

// The names already taken, and the next free one of a base: base, base_2, base_3, ...
class NameSet {
public:
    explicit NameSet(std::vector<std::string> taken) : taken_(taken.begin(), taken.end()) {}
    // Example: if "pump/flow" is taken, the claim gives "pump/flow_2", then "pump/flow_3". Each
    // claimed name is added, so later claims in the same plan skip it.
    std::string claim(const std::string& base) {
        std::string name = base;
        for (int n = 2; taken_.count(name) != 0; ++n)
            name = base + "_" + std::to_string(n);
        taken_.insert(name);
        return name;
    }

private:
    std::set<std::string> taken_;
};

void check_choices(const DeviceChoices& c, int mode, std::vector<std::string>& refusals) {
    // A non-zero result of Check_IP_Address counts as a bad address.
    if (Check_IP_Address(c.ip))
        refusals.push_back("the device's address \"" + c.ip +
                           "\" is not four numbers from 0 to 255 joined by dots (192.0.2.10)");
    if (c.port < 1 || c.port > 65535)
        refusals.push_back("the port " + std::to_string(c.port) + " is not from 1 to 65535");
    if (c.slave < 1 || c.slave > 247)
        refusals.push_back("the slave ID " + std::to_string(c.slave) + " is not from 1 to 247");
    // Mode 0 needs at least 1000 ms; other modes accept 1 ms.
    const int least_poll = mode == 0 ? 1000 : 1;
    if (c.poll_ms < least_poll || c.poll_ms > 100000000)
        refusals.push_back("the poll time " + std::to_string(c.poll_ms) + " ms is not from " +
                           std::to_string(least_poll) + " to 100000000 ms" +
                           (mode == 0 ? " (working mode 0 polls at most once a second)" : ""));
    // The upper bound is Max_Read_Registers minus 2, which is 123.
    if (c.gap < 0 || c.gap > Max_Read_Registers - 2)
        refusals.push_back("the gap " + std::to_string(c.gap) + " is not from 0 to 123 registers");
    if (c.timer_ms < 0 || c.timer_ms > 999999999)
        refusals.push_back("the publish timer " + std::to_string(c.timer_ms) +
                           " ms is not from 1 to 999999999 ms");
    // The prefix is tested as the start of the sample topic "prefix/x" for publishing; an empty
    // prefix is not tested.
    if (!c.prefix.empty())
        if (const std::optional<std::string> why = mqtt_topic_problem(c.prefix + "/x", TopicUse::Publish))
            refusals.push_back("the topic prefix \"" + c.prefix + "\" cannot begin a topic: " + *why);
}

// The bytes of one array the device needs, and where each run goes (first fit in `space`).
struct Runs {
    std::vector<int> sizes;
    std::vector<int> positions;
};

// Records the array's size, free bytes and longest free run before anything is placed. Runs are
// then taken in order, each at its first fit with an inclusive end byte. A run that does not fit
// gets -1 and takes nothing, so a later, smaller run can still fit.
ArrayUse place_runs(ArraySpace& space, Runs& runs) {
    ArrayUse use;
    use.size = space.size();
    use.free_before = space.free_bytes();
    use.largest_free = space.largest_free();
    use.needed_runs = static_cast<int>(runs.sizes.size());
    for (const int n : runs.sizes) {
        use.used += n;
        use.largest_run = std::max(use.largest_run, n);
        const std::optional<int> at = space.first_fit(n);
        runs.positions.push_back(at.value_or(-1));
        if (at)
            space.take(*at, *at + n - 1);
    }
    return use;
}

std::string array_refusal(const char* array, const ArrayUse& use, int missing) {
    return "the " + std::string(array) + " array has no room for " + plural(missing, "run", "runs") +
           " of the device: it needs " + std::to_string(use.used) + " bytes in " +
           plural(use.needed_runs, "run", "runs") + " of up to " + std::to_string(use.largest_run) +
           " bytes, and of its " + std::to_string(use.size) + " bytes " + std::to_string(use.free_before) +
           " are free, the longest free run " + std::to_string(use.largest_free) + " bytes";
}

void check_capacity(const char* what, const TableDesc& table, int mode, std::size_t before, std::size_t added,
                    std::vector<std::string>& refusals) {
    // The table's limit depends on the mode. Example: a limit of 100, 95 rows and 8 added gives "3
    // too many".
    const std::size_t holds = static_cast<std::size_t>(mode == 0 ? table.rules_mode0 : table.rules_other);
    if (before + added > holds)
        refusals.push_back("the " + std::string(what) + " table holds " + std::to_string(holds) +
                           " rules; it has " + std::to_string(before) + " and the device needs " +
                           std::to_string(added) + ": " + std::to_string(before + added - holds) +
                           " too many");
}

} // namespace

// Each run of spaces, control characters, '/', '+', '#', '$' and '_' becomes one '_', with none at
// either end; other bytes stay, so UTF-8 letters pass. "Temp / Room #1" gives "Temp_Room_1".
std::string topic_level(std::string_view name) {
    std::string out;
    bool underscore = true; // none at the start
    auto mark = [&] {
        if (!underscore)
            out += '_';
        underscore = true;
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A C1 control character is two bytes in UTF-8: C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
            ++i;
            mark();
        } else if (c <= 0x20 || c == 0x7F || c == '/' || c == '+' || c == '#' || c == '$' || c == '_') {
            mark();
        } else {
            out += static_cast<char>(c);
            underscore = false;
        }
    }
    // A trailing separator would already have written one '_', which is removed here.
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

// Drops the directory at the last '/' or '\' and the last extension unless the dot comes first;
// "lists\Pump 2.csv" gives "Pump_2". A name with nothing left gives "device".
std::string default_prefix(const std::string& file) {
    std::string stem = file;
    if (const std::size_t slash = stem.find_last_of("/\\"); slash != std::string::npos)
        stem = stem.substr(slash + 1);
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
        stem = stem.substr(0, dot);
    const std::string level = topic_level(stem);
    return level.empty() ? "device" : level;
}

DevicePlan plan_device(const RegisterList& list, const DeviceChoices& choices, const ProjectRows& project) {
    DevicePlan plan;
    plan.mode = project.mode;
    plan.choices = choices;
    // New rows are numbered after the tables' current sizes; the data map findings below use these
    // counts to tell new rows from old.
    plan.publish_before = static_cast<int>(project.publish.size());
    plan.subscribe_before = static_cast<int>(project.subscribe.size());
    plan.read_before = static_cast<int>(project.read.size());
    plan.write_before = static_cast<int>(project.write.size());
    const int mode = project.mode;
    std::vector<std::string>& refusals = plan.refusals;
    if (mode != 0 && mode != 1)
        refusals.push_back("the working mode in ParGen.xml is " + std::to_string(mode) +
                           ", which is neither 0 (synchronous) nor 1 (asynchronous)");
    check_choices(choices, mode, refusals);
    const std::vector<RegisterValue>& values = list.values;
    if (values.empty())
        refusals.push_back("the register list holds no value");

    // Writable values: which of them are written back, and which cannot be.
    const bool writing = !choices.read_only;
    std::vector<const RegisterValue*> writable, not_writable, dollar_units;
    for (const RegisterValue& v : values) {
        if (v.writable)
            writable.push_back(&v);
        // Only a device that writes is refused for writable discrete inputs or input registers;
        // read-only ignores the marks.
        if (v.writable && writing && (v.kind == RegisterKind::DiscreteInput || v.kind == RegisterKind::Input))
            not_writable.push_back(&v);
        if (choices.payload == TemplateChoice::JsonObject && v.unit.find('$') != std::string::npos)
            dollar_units.push_back(&v);
    }
    if (!not_writable.empty())
        refusals.push_back(
            "Modbus writes only coils and holding registers, and the list marks discrete inputs "
            "or input registers writable (" +
            rows_of(not_writable) + "); correct the list or add the device read-only");
    if (writing && mode == 0 && !writable.empty())
        refusals.push_back(
            "working mode 0 has no write rules and subscribes to one topic only, so the writable "
            "values (" +
            rows_of(writable) + ") cannot be written in it; add the device read-only");
    if (!dollar_units.empty())
        refusals.push_back("a unit holding \"$\" cannot stand in a template, where \"$\" marks a keyword (" +
                           rows_of(dollar_units) + ")");
    for (const RegisterValue& v : values)
        if (writing && v.writable && v.registers > 123)
            refusals.push_back(v.place + ": a write rule writes at most 123 registers; \"" + v.name +
                               "\" takes " + std::to_string(v.registers));

    // The read rules.
    const std::vector<Block> blocks = blocks_of(values, mode, choices.gap);
    // Only modes other than 0 place bytes in the arrays; in mode 0 rules and values get no array
    // positions here.
    const bool arrays = mode != 0;
    for (const Block& b : blocks) {
        PlannedRule r;
        // The rule's 1-based row in the read table after its existing rows.
        r.row = plan.read_before + static_cast<int>(plan.rules.size()) + 1;
        r.kind = b.kind;
        r.address = b.start;
        r.points = b.end - b.start;
        r.swap = b.swap;
        r.swap_word = b.word == Word::On;
        r.bridged = bridged_registers(b, values);
        plan.rules.push_back(r);
    }
    // The preview compares the grouped rules with one request per value.
    plan.requests = static_cast<int>(plan.rules.size());
    plan.requests_one_per_value = static_cast<int>(values.size());

    const MapTables before = project.tables();
    // Marks the bytes the current tables already use in arrays of Input_Size and Output_Size
    // bytes.
    ProjectSpace space = taken_space(before, Input_Size, Output_Size);
    Runs in;
    for (const PlannedRule& r : plan.rules)
        in.sizes.push_back(is_bit_kind(r.kind) ? 1 : 2 * r.points);
    if (arrays) {
        plan.input = place_runs(space.input, in);
        const int missing = static_cast<int>(std::count(in.positions.begin(), in.positions.end(), -1));
        if (missing > 0)
            refusals.push_back(array_refusal("input", plan.input, missing));
        for (std::size_t i = 0; i < plan.rules.size(); ++i)
            plan.rules[i].position = in.positions[i];
    }

    // One topic per value, in the order of the list.
    std::vector<std::string> taken;
    // Publish and subscribe topics are claimed from separate name sets, each seeded with its
    // table's topics.
    for (const Row& row : project.publish)
        taken.push_back(row[PubCol::Topic]);
    NameSet topics(std::move(taken));
    taken.clear();
    for (const Row& row : project.subscribe)
        taken.push_back(row[SubCol::Topic]);
    NameSet set_topics(std::move(taken));
    const std::string head = choices.prefix.empty() ? std::string() : choices.prefix + "/";
    plan.values.resize(values.size());
    // Links each value to its rule and each rule to its values, in block order.
    for (std::size_t ri = 0; ri < blocks.size(); ++ri)
        for (const int i : blocks[ri].members) {
            PlannedValue& p = plan.values[static_cast<std::size_t>(i)];
            p.rule = static_cast<int>(ri);
            plan.rules[ri].values.push_back(i);
        }
    Runs out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        PlannedValue& p = plan.values[i];
        const RegisterValue& v = values[i];
        p.value = v;
        std::string level = topic_level(v.name);
        if (level.empty())
            level = std::string(is_bit_kind(v.kind) ? "bit" : "register") + "_" + std::to_string(v.address);
        // Example: prefix "pump" and name "Flow rate" give "pump/Flow_rate", or "pump/Flow_rate_2"
        // if taken.
        p.topic = topics.claim(head + level);
        p.publish_row = plan.publish_before + static_cast<int>(i) + 1;
        if (!arrays)
            continue;
        const TopicType t = topic_type(v);
        p.data_type = t.data_type;
        p.dimension = t.dimension;
        const PlannedRule& r = plan.rules[static_cast<std::size_t>(p.rule)];
        // A rule that found no room keeps its values unplaced; the missing run is already refused.
        if (r.position >= 0) {
            int k = v.address - r.address;
            // With Swap Word the two registers of a pair change places, so a one-register value
            // moves to its partner's bytes. Example: a rule at 100 with 4 points puts a value at
            // 101 at offset 0. A value whose partner lies past the rule's end stays where it is.
            if (r.swap_word && v.registers == 1 && v.type != ValueType::String && (k ^ 1) < r.points) {
                k ^= 1;
                p.moved_by_swap_word = true;
            }
            // A bit value takes the rule's single byte.
            p.position = r.position + (is_bit_kind(v.kind) ? 0 : 2 * k);
        }
        if (writing && v.writable) {
            // The set topic is the value's topic plus "/set", claimed among the subscribe topics.
            p.set_topic = set_topics.claim(p.topic + "/set");
            out.sizes.push_back(is_bit_kind(v.kind) ? 1 : 2 * v.registers);
        }
    }
    if (arrays) {
        plan.output = place_runs(space.output, out);
        const int missing = static_cast<int>(std::count(out.positions.begin(), out.positions.end(), -1));
        if (missing > 0)
            refusals.push_back(array_refusal("output", plan.output, missing));
        // w counts written values in list order, the order their runs were added to out, so each
        // gets its own run; its rows count from 1 after the existing ones.
        std::size_t w = 0;
        for (PlannedValue& p : plan.values)
            if (!p.set_topic.empty()) {
                p.out_position = out.positions[w++];
                p.subscribe_row = plan.subscribe_before + static_cast<int>(w);
                p.write_row = plan.write_before + static_cast<int>(w);
            }
    }

    // One publish row per value and one read row per rule. Subscribe and write each need one row
    // per written value, the number of output runs.
    check_capacity("publish", Publish_Table, mode, project.publish.size(), plan.values.size(), refusals);
    check_capacity("read", Read_Table, mode, project.read.size(), plan.rules.size(), refusals);
    check_capacity("subscribe", Subscribe_Table, mode, project.subscribe.size(), out.sizes.size(), refusals);
    check_capacity("write", Write_Table, mode, project.write.size(), out.sizes.size(), refusals);

    plan.assumptions = list.notes;
    add_assumptions(plan, values);
    // Rows are made only for a plan without refusals.
    if (!plan.ok())
        return plan;

    make_rows(plan);
    // The rows must pass the checks of the tables' own windows; a row that did not would be a
    // fault of the plan, and nothing is added then.
    for (std::string& failure : row_failures(project, plan))
        refusals.push_back("a new row would fail the check of its window: " + failure);
    if (!plan.ok())
        return plan;

    const ProjectRows after = with_plan(project, plan);
    const DataMap map = make_data_map(after.tables());
    for (const MapFinding& f : map.findings) {
        // A finding is new when any of its owners is a row beyond the table's old size, such as
        // publish row 51 when there were 50; ModbusWrite falls through to the write comparison.
        const bool fresh = std::any_of(f.owners.begin(), f.owners.end(), [&](const MapOwner& o) {
            switch (o.table) {
            case TableId::Publish:
                return o.row > plan.publish_before;
            case TableId::Subscribe:
                return o.row > plan.subscribe_before;
            case TableId::ModbusRead:
                return o.row > plan.read_before;
            case TableId::ModbusWrite:
                break;
            }
            return o.row > plan.write_before;
        });
        plan.findings.push_back(f);
        plan.finding_is_new.push_back(fresh);
    }
    return plan;
}

// Rows go at the ends in plan order, matching the row numbers the plan gave them from the old
// table sizes.
ProjectRows with_plan(const ProjectRows& project, const DevicePlan& plan) {
    ProjectRows after = project;
    after.publish.insert(after.publish.end(), plan.publish.begin(), plan.publish.end());
    after.subscribe.insert(after.subscribe.end(), plan.subscribe.begin(), plan.subscribe.end());
    after.read.insert(after.read.end(), plan.read.begin(), plan.read.end());
    after.write.insert(after.write.end(), plan.write.begin(), plan.write.end());
    return after;
}

} // namespace kt

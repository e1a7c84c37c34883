#include "tables/table_validation.h"

#include "common/text.h"
#include "shell/text_table.h"
#include "tables/data_ranges.h"
#include "tables/mqtt_topic.h"

#include <algorithm>
#include <cstdint>

namespace kt {

namespace {

/// Modbus addresses are 16-bit: a request reaches at most this one.
constexpr std::int64_t Last_Modbus_Address = 65535;

// Numbers in cells are read as integers, -1 when the text is not one.
std::int64_t number(const Grid& g, int row, int col) {
    return int_or(g.cell(row, col), -1);
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

std::string type_of(const Grid& g, int row, int col) {
    return upper_ascii(trim(g.cell(row, col)));
}

bool blank(const Grid& g, int row, int col) {
    return trim(g.cell(row, col)).empty();
}

// The messages of one topic table.
struct TopicTexts {
    int data_type;
    int dimension_int;
    int dimension_float;
    int dimension_positive;
    int position;
    int template_text;
    int byte_limit; ///< size of the data array its "Position" addresses
    bool timer;     ///< the table has the "OnTimer" and "Time(ms)" columns
    int data_type_col;
    int dimension_col;
    int position_col;
    int template_col;
};

// clang-format off
constexpr TopicTexts Publish_Texts{752, 753, 754, 755, 756, 778, Topic_Byte_IN, true,
                                   PubCol::DataType, PubCol::Dimension, PubCol::Position, PubCol::Template};
constexpr TopicTexts Subscribe_Texts{757, 758, 759, 760, 761, 780, Topic_Byte_OUT, false,
                                     SubCol::DataType, SubCol::Dimension, SubCol::Position, SubCol::Template};
// clang-format on

// The failures of one rule, in the order of the checks, at most one per cell.
class RowFailures {
public:
    RowFailures(const Grid& grid, int row, std::vector<TableFailure>& out)
        : grid_(grid), row_(row), out_(out) {}

    void fail(int col, int text, std::string suffix = {}) {
        if (failed(col))
            return;
        out_.push_back(TableFailure{grid_.desc().id, {row_, col}, text, std::move(suffix)});
        failed_ |= bit(col);
    }
    /// A failure with a message of the system's own.
    void fail_own(int col, std::string message) {
        if (failed(col))
            return;
        out_.push_back(TableFailure{grid_.desc().id, {row_, col}, Own_Text, {}, std::move(message)});
        failed_ |= bit(col);
    }
    bool failed(int col) const { return (failed_ & bit(col)) != 0; }

private:
    static std::uint32_t bit(int col) { return std::uint32_t{1} << col; }

    const Grid& grid_;
    int row_;
    std::vector<TableFailure>& out_;
    std::uint32_t failed_ = 0;
};

static_assert(PubCol::Count <= 32 && SubCol::Count <= 32 && ReadCol::Count <= 32 && WriteCol::Count <= 32);

void check_topic_row(const Grid& g, int r, const TopicTexts& t, RowFailures& f) {
    // The broker refuses what MQTT does not allow, and the gateway then runs without the topic.
    const bool publish = g.desc().id == TableId::Publish;
    static_assert(int{PubCol::Topic} == int{SubCol::Topic});
    if (std::optional<std::string> why =
            mqtt_topic_problem(g.cell(r, PubCol::Topic), publish ? TopicUse::Publish : TopicUse::Subscribe))
        f.fail_own(PubCol::Topic, std::string("not a valid MQTT ") + (publish ? "publish" : "subscribe") +
                                      " topic: " + *why);
    if (g.shown(t.data_type_col) && blank(g, r, t.data_type_col))
        f.fail(t.data_type_col, t.data_type);
    // The dimension's rule depends on the data type.
    if (g.shown(t.data_type_col) && g.shown(t.dimension_col) && !f.failed(t.data_type_col)) {
        const std::int64_t d = number(g, r, t.dimension_col);
        const std::string type = type_of(g, r, t.data_type_col);
        if (type == "INT") {
            if (d != 1 && d != 2 && d != 4 && d != 8)
                f.fail(t.dimension_col, t.dimension_int);
        } else if (type == "FLOAT") {
            if (d != 4 && d != 8)
                f.fail(t.dimension_col, t.dimension_float);
        } else if (d <= 0) {
            f.fail(t.dimension_col, t.dimension_positive);
        }
    }
    if (g.shown(t.position_col) && !within(number(g, r, t.position_col), 0, t.byte_limit - 1))
        f.fail(t.position_col, t.position, std::to_string(t.byte_limit - 1));
    if (g.shown(t.template_col) && Error_In_Topic_Template(trim(g.cell(r, t.template_col))))
        f.fail(t.template_col, t.template_text);
    if (t.timer && g.shown(PubCol::Time) && type_of(g, r, PubCol::OnTimer) == "Y" &&
        !within(number(g, r, PubCol::Time), 1, 999999999))
        f.fail(PubCol::Time, 789);
}

// The columns and messages of one access table; both tables share the column order up to
// "PollTime".
struct AccessTexts {
    bool read; ///< the read table (else the write table)
    int base;  ///< text of step 1; steps 1 to 6 follow it
    int poll_time;
    int max_error;
    int position;
    int bit;
    int last_byte;
    int max_error_col;
    int position_col;
    int bit_col;
    int byte_limit;
};

constexpr AccessTexts Read_Texts{
    true,         1539,           1545, 1546, 1547, 1548, 1549, ReadCol::MaxError, ReadCol::Position,
    ReadCol::Bit, Access_NByte_IN};
constexpr AccessTexts Write_Texts{false,
                                  1550,
                                  1556,
                                  1557,
                                  1558,
                                  1559,
                                  1560,
                                  WriteCol::MaxError,
                                  WriteCol::Position,
                                  WriteCol::Bit,
                                  Access_NByte_OUT};

// Both tables share their first eight columns.
static_assert(int{ReadCol::PollTime} == int{WriteCol::PollTime} && int{ReadCol::Type} == int{WriteCol::Type});

void check_access_row(const Grid& g, int r, const AccessTexts& t, RowFailures& f) {
    const bool read = t.read;
    if (Check_IP_Address(g.cell(r, ReadCol::IP_Address)))
        f.fail(ReadCol::IP_Address, t.base);
    if (!within(number(g, r, ReadCol::Port), 0, 65535))
        f.fail(ReadCol::Port, t.base + 1);
    if (!within(number(g, r, ReadCol::Slave_ID), 1, 247))
        f.fail(ReadCol::Slave_ID, t.base + 2);
    const std::string type = type_of(g, r, ReadCol::Type);
    if (type.empty())
        f.fail(ReadCol::Type, t.base + 3);
    if (!within(number(g, r, ReadCol::Address), 0, 65535))
        f.fail(ReadCol::Address, t.base + 4);

    // Coils and inputs pack eight points per byte; registers take two bytes each. Without a
    // type the number of points has no limit to check against.
    const bool status = status_type(type, read);
    const std::int64_t max_points = read ? (status ? 2000 : 125) : (status ? 1968 : 123);
    const std::int64_t points = number(g, r, ReadCol::NPoint);
    if (!f.failed(ReadCol::Type) && !within(points, 1, max_points))
        f.fail(ReadCol::NPoint, t.base + 5, std::to_string(max_points));
    // A request past the last Modbus address is refused by every device with an exception.
    const std::int64_t address = number(g, r, ReadCol::Address);
    if (!f.failed(ReadCol::Address) && !f.failed(ReadCol::Type) && !f.failed(ReadCol::NPoint) &&
        address + points - 1 > Last_Modbus_Address)
        f.fail_own(ReadCol::NPoint, "Address + NPoint - 1 is " + std::to_string(address + points - 1) +
                                        ", past " + std::to_string(Last_Modbus_Address) +
                                        ", the last Modbus address: lower the Address or the NPoint");

    const bool mode0 = g.mode() == 0;
    if (read && mode0 && !within(number(g, r, ReadCol::PollTime), 1000, 100000000))
        f.fail(ReadCol::PollTime, 1599);
    if (read && !mode0 && !within(number(g, r, ReadCol::PollTime), 1, 100000000))
        f.fail(ReadCol::PollTime, t.poll_time);
    if (!read && !within(number(g, r, ReadCol::PollTime), 0, 100000000))
        f.fail(ReadCol::PollTime, t.poll_time);
    if (!within(number(g, r, t.max_error_col), 0, 100000000))
        f.fail(t.max_error_col, t.max_error);

    if (g.shown(t.position_col)) {
        const std::int64_t p = number(g, r, t.position_col);
        if (!within(p, 0, t.byte_limit - 1))
            f.fail(t.position_col, t.position, std::to_string(t.byte_limit - 1));
        if (status && blank(g, r, t.bit_col))
            f.fail(t.bit_col, t.bit);
        // The last byte is known only when everything it is made of passed.
        const std::int64_t bit = int_or(g.cell(r, t.bit_col), 0);
        if (!f.failed(t.position_col) && !f.failed(t.bit_col) && !f.failed(ReadCol::Type) &&
            !f.failed(ReadCol::NPoint) &&
            access_rule_range(status, p, bit, points).last_byte() >= t.byte_limit)
            f.fail(t.position_col, t.last_byte);
    }
    if (read && g.shown(ReadCol::Topic) && blank(g, r, ReadCol::Topic))
        f.fail(ReadCol::Topic, 1598);
}

const AccessTexts* access_texts(TableId id) {
    return id == TableId::ModbusRead ? &Read_Texts : &Write_Texts;
}

const TopicTexts* topic_texts(TableId id) {
    return id == TableId::Publish ? &Publish_Texts : &Subscribe_Texts;
}

bool access_table(const Grid& g) {
    return g.desc().id == TableId::ModbusRead || g.desc().id == TableId::ModbusWrite;
}

// The checks of one rule, whether it is enabled or not.
void check_rule(const Grid& g, int r, RowFailures& f) {
    const TableId id = g.desc().id;
    if (access_table(g))
        check_access_row(g, r, *access_texts(id), f);
    else
        check_topic_row(g, r, *topic_texts(id), f);
}

// The checks of one table's rules, rule by rule; with `all` off it stops after the first rule
// that fails. The windows' first failure and the full list of an import come from here.
void collect_failures(const Grid& g, bool all, std::vector<TableFailure>& out) {
    const int rules = g.rule_count();
    for (int r = 1; r <= rules && (all || out.empty()); ++r) {
        // A rule that is not enabled is saved as it is, unchecked.
        if (access_table(g) && trim(g.cell(r, ReadCol::Enable)) != "Y")
            continue;
        RowFailures f(g, r, out);
        check_rule(g, r, f);
    }
}

// The list and check-box cells of one rule that hold a value the grid cannot show.
void check_values(const Grid& g, int r, RowFailures& f) {
    for (const Column& c : g.desc().columns) {
        // In a grid the topic link holds the topic, which only its list or a load can put there.
        if (!c.stored() || c.list == ListSource::PublishTopics)
            continue;
        if (std::optional<std::string> why = list_value_problem(c, g.cell(r, c.index), g.mode(), {}))
            f.fail_own(c.index, std::move(*why));
    }
}

// The decimal text of a number from 0 to `count` - 1 exactly as a list of positions holds it.
bool position_item(std::string_view value, int count) {
    const std::optional<std::int32_t> v = parse_int32(value);
    return v && *v >= 0 && *v < count && std::to_string(*v) == value;
}

std::string position_range(int count) {
    return count > 0 ? "0 to " + std::to_string(count - 1) : "none";
}

// The rows of a grid or of a list of document rows, as key_gap reads them.
template <class Cell, class InUse>
std::optional<KeyGap> first_key_gap(const TableDesc& table, int rows, Cell cell, InUse in_use) {
    int gap = 0;
    int below = 0;
    for (int r = 1; r <= rows; ++r) {
        if (gap == 0 && trim(cell(r, table.key_column)).empty()) {
            gap = r;
            continue;
        }
        if (gap != 0 && in_use(r))
            ++below;
    }
    if (below == 0)
        return std::nullopt;
    return KeyGap{gap, below};
}

std::optional<TableFailure> first_failure(const Grid& first, const Grid& second) {
    std::vector<TableFailure> found;
    collect_failures(first, false, found);
    if (found.empty())
        collect_failures(second, false, found);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

} // namespace

std::string check_text(const TextTable& texts, const TableFailure& failure) {
    if (failure.text_index == Own_Text)
        return failure.own_text;
    return texts.text(failure.text_index) + failure.suffix;
}

std::string check_text_in_column(const TextTable& texts, const TableFailure& failure) {
    if (failure.text_index != Own_Text)
        return check_text(texts, failure);
    const Column& column = table_desc(failure.table).columns[static_cast<std::size_t>(failure.cell.column)];
    return "column \"" + texts.text(column.header_text) + "\": " + failure.own_text;
}

std::string failure_message(const TextTable& texts, const TableFailure& failure) {
    // The own messages follow the row number after a comma: "Error row 3, column ...".
    return texts.text(table_desc(failure.table).error_row_text) + std::to_string(failure.cell.row) +
           (failure.text_index == Own_Text ? ", " : "") + check_text_in_column(texts, failure);
}

std::string failure_line(const TextTable& texts, const TableFailure& failure) {
    const TableDesc& table = table_desc(failure.table);
    return std::string(table.element) + " row " + std::to_string(failure.cell.row) + ": " +
           table.columns[static_cast<std::size_t>(failure.cell.column)].attribute + ": " +
           check_text(texts, failure);
}

std::optional<TableFailure> check_topic_tables(const Grid& publish, const Grid& subscribe) {
    return first_failure(publish, subscribe);
}

std::optional<TableFailure> check_access_tables(const Grid& read, const Grid& write) {
    return first_failure(read, write);
}

std::vector<TableFailure> table_failures(const Grid& grid) {
    std::vector<TableFailure> found;
    collect_failures(grid, true, found);
    return found;
}

std::vector<TableFailure> rule_failures(const Grid& grid, int row) {
    std::vector<TableFailure> found;
    RowFailures f(grid, row, found);
    check_values(grid, row, f);
    check_rule(grid, row, f);
    return found;
}

std::optional<KeyGap> key_gap(const Grid& grid) {
    return first_key_gap(
        grid.desc(), grid.row_count() - 1,
        [&grid](int r, int c) -> const std::string& { return grid.cell(r, c); },
        [&grid](int r) { return grid.row_in_use(r); });
}

std::optional<KeyGap> key_gap(const TableDesc& table, std::span<const Row> rows) {
    const auto cell = [rows](int r, int c) -> std::string_view {
        const Row& row = rows[static_cast<std::size_t>(r - 1)];
        return static_cast<std::size_t>(c) < row.size() ? std::string_view(row[static_cast<std::size_t>(c)])
                                                        : std::string_view();
    };
    return first_key_gap(table, static_cast<int>(rows.size()), cell, [&](int r) {
        for (const Column& c : table.columns)
            if (c.index > 0 && c.editor != Editor::CheckBox && !trim(cell(r, c.index)).empty())
                return true;
        return false;
    });
}

std::string key_gap_text(const KeyGap& gap) {
    const bool one = gap.rules_below == 1;
    return "empty, but " + std::to_string(gap.rules_below) + (one ? " rule stands" : " rules stand") +
           " below it: a table's rules end at its first row where this column is empty, so " +
           (one ? "that rule" : "those rules") + " would be lost. Fill it in or delete the row.";
}

std::optional<TableFailure> key_gap_failure(const Grid& grid) {
    const std::optional<KeyGap> gap = key_gap(grid);
    if (!gap)
        return std::nullopt;
    return TableFailure{grid.desc().id, {gap->row, grid.desc().key_column}, Own_Text, {}, key_gap_text(*gap)};
}

std::optional<std::string> list_value_problem(const Column& c, const std::string& value, int mode,
                                              std::span<const std::string> publish_topics) {
    if (value.empty())
        return std::nullopt;
    const std::string quoted = "\"" + value + "\"";
    if (c.editor == Editor::CheckBox) {
        if (value == "Y" || value == "N")
            return std::nullopt;
        return quoted + " is not a value of this check box: Y (ticked), N (not ticked) or empty";
    }
    if (c.editor != Editor::FixedList)
        return std::nullopt;
    switch (c.list) {
    case ListSource::Fixed: {
        std::string items;
        for (const char* item : c.items) {
            if (value == item)
                return std::nullopt;
            items += (items.empty() ? "" : ", ") + std::string(item);
        }
        return quoted + " is not one of the column's items: " + items + " or empty";
    }
    case ListSource::InputPositions:
    case ListSource::OutputPositions: {
        const int count = c.list == ListSource::InputPositions ? Access_NByte_IN : Access_NByte_OUT;
        if (position_item(value, count))
            return std::nullopt;
        return quoted + " is not one of the column's items: " + position_range(count) + " or empty";
    }
    case ListSource::PublishTopics:
        break;
    }
    // The link is the position of a publish topic, -1 for none; only working mode 0 offers the
    // topics, the other modes neither show nor check the link.
    const int topics = static_cast<int>(publish_topics.size());
    if (mode != 0 || value == "-1" || position_item(value, topics))
        return std::nullopt;
    return quoted + " is not the position of a publish topic of " + MQTT_Set_Topic_File + " (" +
           (topics > 0 ? position_range(topics) : std::string("it has none")) + "), -1 (no topic) or empty";
}

std::vector<TableFailure> value_failures(const Grid& grid) {
    std::vector<TableFailure> found;
    const int rules = grid.rule_count();
    for (int r = 1; r <= rules; ++r) {
        RowFailures f(grid, r, found);
        check_values(grid, r, f);
    }
    return found;
}

std::optional<TableFailure> check_before_saving(const Grid& first, const Grid& second) {
    for (const Grid* g : {&first, &second})
        if (std::optional<TableFailure> gap = key_gap_failure(*g))
            return gap;
    for (const Grid* g : {&first, &second})
        if (std::vector<TableFailure> values = value_failures(*g); !values.empty())
            return values.front();
    return first_failure(first, second);
}

bool Error_In_Topic_Template(std::string_view text) {
    return std::count(text.begin(), text.end(), '$') % 2 != 0;
}

bool Check_IP_Address(std::string_view text) {
    if (text.empty())
        return true;
    std::string_view rest = text;
    for (int part = 0; part < 4; ++part) {
        std::string_view piece = rest;
        if (part < 3) {
            const std::size_t dot = rest.find('.');
            // Without a further dot the part is the empty text before a dot that is not there.
            piece = dot == std::string_view::npos ? std::string_view{} : rest.substr(0, dot);
            rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        }
        const std::optional<std::int32_t> v = parse_int32(piece);
        if (!v || *v < 0 || *v > 255)
            return true;
    }
    return false;
}

} // namespace kt

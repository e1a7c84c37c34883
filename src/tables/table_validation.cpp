#include "tables/table_validation.h"

#include "common/text.h"
#include "shell/text_table.h"
#include "tables/data_ranges.h"

#include <algorithm>
#include <cstdint>

namespace kt {

namespace {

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

// The checks of one table's rules, rule by rule; with `all` off it stops after the first rule
// that fails. The windows' first failure and the full list of an import come from here.
void collect_failures(const Grid& g, bool all, std::vector<TableFailure>& out) {
    const TableId id = g.desc().id;
    const bool access = id == TableId::ModbusRead || id == TableId::ModbusWrite;
    const int rules = g.rule_count();
    for (int r = 1; r <= rules && (all || out.empty()); ++r) {
        RowFailures f(g, r, out);
        if (!access) {
            check_topic_row(g, r, *topic_texts(id), f);
            continue;
        }
        // A rule that is not enabled is saved as it is, unchecked.
        if (trim(g.cell(r, ReadCol::Enable)) == "Y")
            check_access_row(g, r, *access_texts(id), f);
    }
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
    return texts.text(failure.text_index) + failure.suffix;
}

std::string failure_message(const TextTable& texts, const TableFailure& failure) {
    return texts.text(table_desc(failure.table).error_row_text) + std::to_string(failure.cell.row) +
           check_text(texts, failure);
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

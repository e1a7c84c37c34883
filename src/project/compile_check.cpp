#include "project/compile_check.h"

#include "common/text.h"
#include "image/readers.h"
#include "shell/project_layout.h"
#include "shell/text_table.h"
#include "tables/table_documents.h"

#include <span>
#include <string>
#include <vector>

namespace kt {

namespace fs = std::filesystem;

namespace {

// How the compile reads a cell; a value it cannot read stops it.
enum class Need {
    Integer, ///< a whole number
    Address, ///< four whole numbers separated by dots
};

struct CompileNeed {
    int column;
    Need need;
};

// The cells each table's reader takes as numbers, in the order it reads them.
constexpr CompileNeed Publish_Needs[] = {{PubCol::QoS, Need::Integer}};
constexpr CompileNeed Subscribe_Needs[] = {{SubCol::QoS, Need::Integer}};
constexpr CompileNeed Read_Needs[] = {
    {ReadCol::IP_Address, Need::Address}, {ReadCol::Slave_ID, Need::Integer},
    {ReadCol::NPoint, Need::Integer},     {ReadCol::Address, Need::Integer},
    {ReadCol::PollTime, Need::Integer},   {ReadCol::MaxError, Need::Integer},
};
constexpr CompileNeed Write_Needs[] = {
    {WriteCol::IP_Address, Need::Address}, {WriteCol::Slave_ID, Need::Integer},
    {WriteCol::NPoint, Need::Integer},     {WriteCol::Address, Need::Integer},
    {WriteCol::Position, Need::Integer},   {WriteCol::Bit, Need::Integer},
};

bool readable(const std::string& value, Need need) {
    return need == Need::Integer ? parse_int32(value).has_value() : Slave_Address_Value(value).has_value();
}

// Why the value cannot be compiled, and what to put there instead.
std::string why(const Column& column, const std::string& value, Need need) {
    std::string text = "\"" + value + "\" is not ";
    if (need == Need::Address)
        return text + "an address of four numbers separated by dots, so the compile would refuse it.";
    text += "a whole number, so the compile would refuse it";
    if (column.editor == Editor::FixedList && !column.items.empty() && column.items.size() <= 10) {
        text += "; choose ";
        for (std::size_t i = 0; i < column.items.size(); ++i)
            text += std::string(i == 0 ? "" : i + 1 == column.items.size() ? " or " : ", ") + column.items[i];
        text += " in the list";
    }
    return text + ".";
}

// One table's rows as the compile reads them: `compiled(row)` says whether it takes a row.
template <class Taken>
void check_rows(const TableDesc& table, int caption, std::span<const Row> rows,
                std::span<const CompileNeed> needs, Taken compiled, const TextTable& texts, Findings which,
                std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!compiled(rows[i], i))
            continue;
        for (const CompileNeed& n : needs) {
            const std::string& value = rows[i][static_cast<std::size_t>(n.column)];
            if (readable(value, n.need))
                continue;
            const Column& column = table.columns[static_cast<std::size_t>(n.column)];
            lines.push_back("\"" + texts.text(caption) + "\", table \"" + texts.text(table.page_text) +
                            "\", row " + std::to_string(i + 1) + ", column \"" +
                            texts.text(column.header_text) + "\": " + why(column, value, n.need));
            if (which == Findings::First)
                return;
        }
    }
}

// A rule the compile takes: "Enable" missing or "Y" in any case, blanks around it allowed.
static_assert(static_cast<int>(ReadCol::Enable) == static_cast<int>(WriteCol::Enable));
bool enabled(const Row& row) {
    return iequals_ascii(trim(row[ReadCol::Enable]), "Y");
}

DocumentFindings first_or_all(std::vector<std::string> lines, Findings which) {
    if (which == Findings::First && lines.size() > 1)
        lines.resize(1);
    return lines;
}

} // namespace

DocumentFindings topics_compile_check(const fs::path& project_dir, const TextTable& texts, Findings which) {
    const Result<TopicDocument> doc = load_topic_document(project_dir / MQTT_Set_Topic_File);
    if (!doc || !doc->exists)
        return std::vector<std::string>();
    const int mode = read_working_mode(project_dir / ParGen_File);
    std::vector<std::string> lines;
    check_rows(
        Publish_Table, Topic_Window_Title, doc->publish, Publish_Needs,
        [](const Row&, std::size_t) { return true; }, texts, which, lines);
    // The synchronous mode subscribes to the first topic only.
    check_rows(
        Subscribe_Table, Topic_Window_Title, doc->subscribe, Subscribe_Needs,
        [mode](const Row&, std::size_t i) { return mode != 0 || i == 0; }, texts, which, lines);
    return first_or_all(std::move(lines), which);
}

DocumentFindings access_compile_check(const fs::path& project_dir, const TextTable& texts, Findings which) {
    const Result<AccessDocument> doc = load_access_document(project_dir / ModbusTCPM_SetAccess_File);
    if (!doc || !doc->exists)
        return std::vector<std::string>();
    const int mode = read_working_mode(project_dir / ParGen_File);
    std::vector<std::string> lines;
    check_rows(
        Read_Table, Access_Window_Title, doc->read, Read_Needs,
        [](const Row& row, std::size_t) { return enabled(row); }, texts, which, lines);
    // The synchronous mode has no write rules.
    check_rows(
        Write_Table, Access_Window_Title, doc->write, Write_Needs,
        [mode](const Row& row, std::size_t) { return mode != 0 && enabled(row); }, texts, which, lines);
    return first_or_all(std::move(lines), which);
}

} // namespace kt

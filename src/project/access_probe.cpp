/*
 * Turns rows of the Modbus read grid into rules ready for a test read, or into the reason a row is
 * not tried. It also reads the time-out for each request from the parameter document.
 * read_rules_to_try picks the rows. checked first applies the same row checks as the window's OK
 * and only then parses the cells.
 */
#include "project/access_probe.h"

#include "common/files.h"
#include "common/text.h"
#include "common/xml.h"
#include "shell/project_layout.h"
#include "tables/table_validation.h"

#include <algorithm>
#include <system_error>

namespace kt {

namespace {

// The read types in the order of the grid's list, which is the order of ModbusData.
std::optional<ModbusData> data_of(std::string_view type) {
    // The position of the matching item becomes the ModbusData value, so Read_Type_Items and the
    // enum must stay in the same order. An unknown type gives nullopt.
    for (std::size_t i = 0; i < std::size(Read_Type_Items); ++i)
        if (type == Read_Type_Items[i])
            return static_cast<ModbusData>(i);
    return std::nullopt;
}

RuleToTry checked(const Grid& read, int row, const TextTable& texts) {
    RuleToTry t;
    t.row = row;
    // Sets why_not and returns t with no rule. Because t is captured by reference, its row is
    // already filled in.
    auto refuse = [&](const std::string& why) {
        t.why_not = "rule " + std::to_string(row) + ": not tried: " + why;
        return t;
    };
    // What the window's OK and the project check refuse is not sent to a device either.
    if (const std::vector<TableFailure> failures = rule_failures(read, row); !failures.empty())
        return refuse(check_text_in_column(texts, failures.front()));
    ModbusReadRule rule;
    rule.row = row;
    rule.ip_address = read.cell(row, ReadCol::IP_Address);
    // A cell that cannot be read becomes -1 rather than causing a refusal. Only the value 0 is
    // refused, on the next line.
    rule.port = int_or(read.cell(row, ReadCol::Port), -1);
    if (rule.port == 0)
        return refuse("port 0 is no port a connection can reach; give the slave's port (usually 502)");
    rule.slave_id = int_or(read.cell(row, ReadCol::Slave_ID), -1);
    const std::optional<ModbusData> data = data_of(read.cell(row, ReadCol::Type));
    if (!data)
        return refuse("the type \"" + read.cell(row, ReadCol::Type) + "\" is not a type of read rule");
    rule.data = *data;
    rule.address = int_or(read.cell(row, ReadCol::Address), -1);
    rule.points = int_or(read.cell(row, ReadCol::NPoint), -1);
    // Only an exact "Y" counts here. " Y" or "y" gives false, whereas Enable is trimmed before it
    // is compared.
    rule.swap = read.cell(row, ReadCol::Swap) == "Y";
    rule.swap_word = read.cell(row, ReadCol::SwapWord) == "Y";
    rule.mnemonic = read.cell(row, ReadCol::Mnemonic);
    t.rule = std::move(rule);
    return t;
}

} // namespace

std::vector<RuleToTry> read_rules_to_try(const Grid& read, const TextTable& texts, int only_row) {
    std::vector<RuleToTry> chosen;
    const int rules = read.rule_count();
    for (int row = 1; row <= rules; ++row) {
        // A nonzero only_row takes that row whatever its Enable cell says. A row outside 1 to the
        // rule count gives an empty result.
        if (only_row != 0 ? row != only_row : trim(read.cell(row, ReadCol::Enable)) != "Y")
            continue;
        chosen.push_back(checked(read, row, texts));
    }
    return chosen;
}

AdjustedValue read_modbus_timeout(const std::filesystem::path& pargen) {
    constexpr int Default_Ms = 1000;
    int ms = Default_Ms;
    pugi::xml_document doc;
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing. Such an error, like a
    // missing file, leaves 1000. Text that is not a number also falls back through int_or.
    if (std::filesystem::is_regular_file(pargen, ec) && load_xml_file(doc, pargen, ParGen_Max_Bytes))
        if (const std::optional<std::string> text =
                child_text(root_element(doc), "Modbus_TCP_Master_TimeOut"))
            ms = int_or(trim(*text), Default_Ms);
    return modbus_timeout_for_test(ms);
}

} // namespace kt

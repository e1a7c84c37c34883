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

const std::string& cell(const Row& row, int column) {
    static const std::string empty;
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : empty;
}

// The read types in the order of the grid's list, which is the order of ModbusData.
std::optional<ModbusData> data_of(std::string_view type) {
    for (std::size_t i = 0; i < std::size(Read_Type_Items); ++i)
        if (iequals_ascii(trim(type), Read_Type_Items[i]))
            return static_cast<ModbusData>(i);
    return std::nullopt;
}

RuleToTry checked(const Row& row, int number) {
    RuleToTry t;
    t.row = number;
    auto refuse = [&](const std::string& why) {
        t.why_not = "rule " + std::to_string(number) + ": not tried: " + why;
        return t;
    };
    ModbusReadRule rule;
    rule.row = number;
    rule.ip_address = cell(row, ReadCol::IP_Address);
    if (Check_IP_Address(rule.ip_address))
        return refuse("the slave IP address \"" + rule.ip_address + "\" is not an address");
    rule.port = int_or(cell(row, ReadCol::Port), -1);
    if (rule.port < 1 || rule.port > 65535)
        return refuse("the port \"" + cell(row, ReadCol::Port) + "\" is not a port from 1 to 65535");
    rule.slave_id = int_or(cell(row, ReadCol::Slave_ID), -1);
    if (rule.slave_id < 0 || rule.slave_id > 255)
        return refuse("the slave ID \"" + cell(row, ReadCol::Slave_ID) + "\" is not a slave ID");
    const std::optional<ModbusData> data = data_of(cell(row, ReadCol::Type));
    if (!data)
        return refuse("the type \"" + cell(row, ReadCol::Type) + "\" is not a type of read rule");
    rule.data = *data;
    rule.address = int_or(cell(row, ReadCol::Address), -1);
    if (rule.address < 0 || rule.address > 65535)
        return refuse("the address \"" + cell(row, ReadCol::Address) + "\" is not from 0 to 65535");
    const bool bits = *data == ModbusData::CoilStatus || *data == ModbusData::InputStatus;
    const int max = bits ? 2000 : 125;
    rule.points = int_or(cell(row, ReadCol::NPoint), -1);
    if (rule.points < 1 || rule.points > max)
        return refuse("the number of points \"" + cell(row, ReadCol::NPoint) + "\" is not from 1 to " +
                      std::to_string(max));
    rule.swap = cell(row, ReadCol::Swap) == "Y";
    rule.swap_word = cell(row, ReadCol::SwapWord) == "Y";
    rule.mnemonic = cell(row, ReadCol::Mnemonic);
    t.rule = std::move(rule);
    return t;
}

} // namespace

std::vector<RuleToTry> read_rules_to_try(std::span<const Row> read_rows, int only_row) {
    std::vector<RuleToTry> chosen;
    for (std::size_t i = 0; i < read_rows.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const Row& row = read_rows[i];
        if (only_row != 0 ? number != only_row : trim(cell(row, ReadCol::Enable)) != "Y")
            continue;
        chosen.push_back(checked(row, number));
    }
    return chosen;
}

AdjustedValue read_modbus_timeout(const std::filesystem::path& pargen) {
    constexpr int Default_Ms = 1000;
    int ms = Default_Ms;
    pugi::xml_document doc;
    std::error_code ec;
    if (std::filesystem::is_regular_file(pargen, ec) && load_xml_file(doc, pargen, ParGen_Max_Bytes))
        if (const std::optional<std::string> text =
                child_text(root_element(doc), "Modbus_TCP_Master_TimeOut"))
            ms = int_or(trim(*text), Default_Ms);
    return modbus_timeout_for_test(ms);
}

} // namespace kt

#pragma once

#include "net/modbus_probe.h"
#include "tables/grid.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The read rules of the access table as the Modbus test read takes them: each rule checked and
// turned into what libmodbus needs, or the reason why it cannot be tried. Write rules never
// are. The access window and `kt40551 try modbus` use it.
namespace kt {

/// One rule of the read table chosen for a test read.
struct RuleToTry {
    int row = 0;
    std::optional<ModbusReadRule> rule; ///< nothing when the rule cannot be tried
    std::string why_not;                ///< "rule 3: not tried: ..." when it cannot
};

/// The rules of the read table (rows: cells at their logical columns, first rule first) to read:
/// every enabled rule when `only_row` is 0, else the rule of that row, enabled or not.
std::vector<RuleToTry> read_rules_to_try(std::span<const Row> read_rows, int only_row = 0);

/// The time-out of one Modbus request as "ParGen.xml" holds it ("Modbus_TCP_Master_TimeOut",
/// 1000 ms as in the compile when the document, the element or the number is missing), in
/// milliseconds as the test read uses it (modbus_timeout_for_test).
AdjustedValue read_modbus_timeout(const std::filesystem::path& pargen);

} // namespace kt

#pragma once

#include "net/modbus_probe.h"
#include "tables/grid.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The read rules of the access table as the Modbus test read takes them: each rule judged by
// the checks of the access window's OK and turned into what libmodbus needs, or the reason why
// it cannot be tried. Write rules never are. The access window and `kt40551 try modbus` use it.
namespace kt {

class TextTable;

/// One rule of the read table chosen for a test read.
struct RuleToTry {
    int row = 0;
    std::optional<ModbusReadRule> rule; ///< nothing when the rule cannot be tried
    std::string why_not;                ///< "rule 3: not tried: ..." when it cannot
};

/// The rules of a read table's grid (in its working mode, topics linked) to read: every
/// enabled rule when `only_row` is 0, else the rule of that row, enabled or not. A rule that
/// fails a check of the window's OK (rule_failures) is not tried, and says which check; nor
/// is one whose port is 0, which no connection can reach.
std::vector<RuleToTry> read_rules_to_try(const Grid& read, const TextTable& texts, int only_row = 0);

/// The time-out of one Modbus request as "ParGen.xml" holds it ("Modbus_TCP_Master_TimeOut",
/// 1000 ms as in the compile when the document, the element or the number is missing), in
/// milliseconds as the test read uses it (modbus_timeout_for_test).
AdjustedValue read_modbus_timeout(const std::filesystem::path& pargen);

} // namespace kt

#pragma once

#include "registers/device_plan.h"

#include <string>
#include <vector>

// A device plan as a person reads it before anything changes: one line per rule and topic to
// be added, the requests per poll cycle, the bytes of each array, the assumptions and the data
// map's findings. The add-device command prints it; the dialog shows the same in its preview.
namespace kt {

/// One rule or topic the plan adds.
struct PreviewRow {
    TableId table;
    int row = 0;        ///< its row in its table, from 1
    std::string name;   ///< the topic, or the rule's mnemonic
    std::string what;   ///< "Holding Register 0-39, 40 points, Swap Word", "Float, 4 bytes", ...
    std::string bytes;  ///< its bytes of its array ("0-79"); empty in working mode 0
    std::string source; ///< where it comes from: "line 2: 30001, float32, CDAB, V"
};

/// Every rule and topic of the plan: the read rules, the publish topics, then the subscribe
/// topics and the write rules.
std::vector<PreviewRow> preview_rows(const DevicePlan& plan);

/// The header line: the device, the list and the working mode.
std::string preview_title(const DevicePlan& plan, const std::string& list_file);

/// "4 read requests in a poll cycle of the device; one rule per value would need 80 (20 times as many)."
std::string requests_text(const DevicePlan& plan);

/// "Input array: 160 bytes used; 1280 of its 1440 bytes were free, 1120 stay free." for each
/// array the device uses (none in working mode 0).
std::vector<std::string> array_lines(const DevicePlan& plan);

/// The data map's findings with the device added, as "warning: ..." lines, those that name a new
/// row marked; "No findings." when there are none.
std::vector<std::string> finding_lines(const DevicePlan& plan);

/// The whole preview as the command prints it, one line a string.
std::vector<std::string> preview_lines(const DevicePlan& plan, const std::string& list_file);

} // namespace kt

#pragma once

#include "shell/command.h"
#include "shell/json_output.h"
#include "update/update_log.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kt {

/// kt40551 history PROJECT_DIR [--device ADDRESS]
int cmd_history(const ToolCall& call);

/// The last configuration handed over for a device and how the project stands against it now.
struct DeviceState {
    std::optional<UpdateRecord> last;         ///< the last hand-off that sent a configuration
    std::optional<UpdateRecord> latest_any;   ///< the last hand-off of any kind
    bool files_present = false;               ///< both bank files could be read
    std::string files_differ;                 ///< "bank2.bin differs", ...; "" when the same
    std::optional<std::string> compile_error; ///< the compile's message when it fails
    std::string compile_differ;               ///< as files_differ, for a fresh compile
    /// True when a compile of the documents gives what was last handed over.
    bool current() const { return last && !compile_error && compile_differ.empty(); }
};

/// The state of `device` (the same dotted address in any spelling) after the project's records.
DeviceState device_state(const std::filesystem::path& project, const std::vector<UpdateRecord>& records,
                         const std::string& device);

/// A record as the --json output gives it.
Json update_record_json(const UpdateRecord& record);

/// The device's state as the --json output's "device" gives it.
Json device_state_json(const DeviceState& state, const std::string& device);

} // namespace kt

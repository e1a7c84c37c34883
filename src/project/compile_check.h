#pragma once

#include "shell/document_check.h"

#include <filesystem>

// What the compile needs of the two table documents beyond what their windows check on OK:
// the values it reads as numbers or addresses. The project check runs these after each
// window's own check, so that a document the compile would refuse never passes it.
namespace kt {

class TextTable;

/// The values of "MQTT_Set_Topic.xml" that the compile cannot read (a QoS that is not a
/// number), each as "WINDOW", table "PAGE", row N, column "HEADER": why; the first, or all.
/// Nothing when the document is missing or cannot be read (its window's check reports that).
DocumentFindings topics_compile_check(const std::filesystem::path& project_dir, const TextTable& texts,
                                      Findings which);

/// The same for the rules of "ModbusTCPM_SetAccess.xml" that the compile takes: the enabled
/// read rules and, in the asynchronous mode, the enabled write rules.
DocumentFindings access_compile_check(const std::filesystem::path& project_dir, const TextTable& texts,
                                      Findings which);

} // namespace kt

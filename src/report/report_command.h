#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 report PROJECT_DIR --out FILE.html|FILE.json [--device ADDRESS] [--modbus]
int cmd_report(const ToolCall& call);

} // namespace kt

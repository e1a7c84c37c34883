#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 try mqtt PROJECT_DIR [--listen SECONDS] | try modbus PROJECT_DIR [--rule N]
int cmd_try(const ToolCall& call);

} // namespace kt

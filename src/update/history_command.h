#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 history PROJECT_DIR [--device ADDRESS]
int cmd_history(const ToolCall& call);

} // namespace kt

#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 map PROJECT_DIR [--svg FILE]
int cmd_map(const ToolCall& call);

} // namespace kt

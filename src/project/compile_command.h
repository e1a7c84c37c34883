#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 compile [--force] PROJECT_DIR
int cmd_compile(const ToolCall& call);

} // namespace kt

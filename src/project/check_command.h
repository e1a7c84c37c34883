#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 check [--all] PROJECT_DIR
int cmd_check(const ToolCall& call);

} // namespace kt

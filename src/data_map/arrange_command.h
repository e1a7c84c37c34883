#pragma once

#include "shell/command.h"

// The command `kt40551 arrange`: the data arrays of a project laid out again so that no two rules
// fill the same bytes, each move shown; with --dry-run only shown.
namespace kt {

/// kt40551 arrange PROJECT_DIR [--dry-run] [--json]
int cmd_arrange(const ToolCall& call);

} // namespace kt

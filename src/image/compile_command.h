#pragma once

#include "shell/tool.h"

namespace kt {

/// kt40551 compile PROJECT_DIR
int cmd_compile(const ToolCall& call);

} // namespace kt

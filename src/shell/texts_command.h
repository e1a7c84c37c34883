#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 texts [--language FILE]
int cmd_texts(const ToolCall& call);

} // namespace kt

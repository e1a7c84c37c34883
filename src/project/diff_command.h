#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 diff PROJECT_A PROJECT_B, either of them a project or a bank folder; exits 0 when
/// the two are the same, 1 when they differ and 2 on an error, as diff does.
int cmd_diff(const ToolCall& call);

} // namespace kt

#pragma once

#include "shell/command.h"

// `kt40551 watch`, the running gateway watched on its broker, and `kt40551 send`, one test value
// sent down a subscribe topic.
namespace kt {

int cmd_watch(const ToolCall& call);
int cmd_send(const ToolCall& call);

} // namespace kt

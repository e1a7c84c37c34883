#pragma once

#include "shell/command.h"

// The command `kt40551 add-device`: a device's register list added to a project as read rules
// and publish topics (and, for writable values, subscribe topics and write rules), after a
// preview of every rule and topic; with --dry-run only the preview.
namespace kt {

/// kt40551 add-device PROJECT_DIR --registers FILE --ip ADDRESS [options] [--dry-run] [--json]
int cmd_add_device(const ToolCall& call);

} // namespace kt

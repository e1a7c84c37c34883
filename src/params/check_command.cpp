#include "params/check_command.h"

#include <ostream>

namespace kt {

int cmd_check(const ToolCall& call) {
    call.err << "kt40551 check: not available yet\n";
    return Exit_Failed;
}

} // namespace kt

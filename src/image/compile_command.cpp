#include "image/compile_command.h"

#include <ostream>

namespace kt {

int cmd_compile(const ToolCall& call) {
    call.err << "kt40551 compile: not available yet\n";
    return Exit_Failed;
}

} // namespace kt

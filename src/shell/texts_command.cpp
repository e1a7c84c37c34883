#include "shell/texts_command.h"

#include <ostream>

namespace kt {

int cmd_texts(const ToolCall& call) {
    call.err << "kt40551 texts: not available yet\n";
    return Exit_Failed;
}

} // namespace kt

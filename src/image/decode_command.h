#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 decode BANK_FOLDER OUT_PROJECT: writes the project that the image in BANK_FOLDER
/// (bank1.bin and bank2.bin) comes from into the new folder OUT_PROJECT, names what the image
/// does not keep, and exits 0; an image it cannot read back is refused with the offset and
/// what was expected there, and nothing is written.
int cmd_decode(const ToolCall& call);

} // namespace kt

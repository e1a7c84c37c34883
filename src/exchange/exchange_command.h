#pragma once

#include "shell/command.h"

namespace kt {

/// kt40551 export PROJECT_DIR TABLE|--all [FILE]: CSV, or a workbook when FILE ends in .xlsx
int cmd_export(const ToolCall& call);

/// kt40551 import PROJECT_DIR TABLE|--all FILE: CSV, or a workbook when FILE ends in .xlsx
int cmd_import(const ToolCall& call);

} // namespace kt

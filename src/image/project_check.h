#pragma once

#include "common/result.h"
#include "shell/document_check.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kt {

class TextTable;

/// One document of a project check and what its check found.
struct DocumentCheckLine {
    const char* document;
    DocumentFindings verdict;
};

/// The checks of every project document, in document order.
using ProjectCheck = std::vector<DocumentCheckLine>;

/// Checks each document of a project folder as its editor does on OK, one after the other; a
/// document that cannot be read does not stop the others. Fails only when the folder is
/// missing. The messages come from `texts`; `which` says whether each document reports its
/// first failure or all of them.
Result<ProjectCheck> check_project(const std::filesystem::path& project_dir, const TextTable& texts,
                                   Findings which = Findings::First);

/// True when every document passed.
bool passed(const ProjectCheck& check);

/// The first failure as one text ("ParGen.xml: E_NTP_Poll_Time: ..." or the reader's
/// message), or nothing when every document passed.
std::optional<std::string> first_failure(const ProjectCheck& check);

/// Prints one line per failure to `lines` after the document's name ("ParGen.xml: ok" for a
/// passing document only when `with_passes`) and the reader's message of each unreadable
/// document to `err`, after `prefix`.
void print_check(const ProjectCheck& check, std::ostream& lines, std::ostream& err, const char* prefix,
                 bool with_passes);

} // namespace kt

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

/// Whether a line of a project check can stop a compile.
enum class CheckKind {
    Document, ///< a document as its editor checks it on OK: a finding fails the check
    Advisory, ///< a look across the project (certificates, data map): findings are warnings
};

/// One document or advisory section of a project check and what it found.
struct DocumentCheckLine {
    const char* document; ///< the document's file name, or the advisory section's name
    DocumentFindings verdict;
    CheckKind kind = CheckKind::Document;
};

/// The checks of every project document, in document order, then the advisory sections.
using ProjectCheck = std::vector<DocumentCheckLine>;

/// Checks each document of a project folder as its editor does on OK, one after the other,
/// then runs the advisory checks; a document that cannot be read does not stop the others.
/// Fails only when the folder is missing. The messages come from `texts`; `which` says whether
/// each document and section reports its first finding or all of them.
Result<ProjectCheck> check_project(const std::filesystem::path& project_dir, const TextTable& texts,
                                   Findings which = Findings::First);

/// True when every document passed; advisory findings never fail a check.
bool passed(const ProjectCheck& check);

/// The first failure as one text ("ParGen.xml: E_NTP_Poll_Time: ..." or the reader's
/// message), or nothing when every document passed.
std::optional<std::string> first_failure(const ProjectCheck& check);

/// Why the compile itself refuses a project whose check failed, so that no answer could compile
/// it (the compile's own message); nothing when the check passed or the compile takes the
/// project all the same.
std::optional<std::string> compile_refusal(const ProjectCheck& check,
                                           const std::filesystem::path& project_dir);

/// The advisory findings, one text each ("Certificates: warning: ..."); an advisory check that
/// could not run is one of them too.
std::vector<std::string> warnings(const ProjectCheck& check);

/// Prints one line per failure to `lines` after the document's name ("ParGen.xml: ok" for a
/// passing document only when `with_passes`), one line per advisory finding after the
/// section's name and "warning: " ("Certificates: ok" only when `with_passes`), and the
/// reader's message of each unreadable document to `err`, after `prefix`.
void print_check(const ProjectCheck& check, std::ostream& lines, std::ostream& err, const char* prefix,
                 bool with_passes);

} // namespace kt

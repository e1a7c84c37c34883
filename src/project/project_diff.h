#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>
#include <vector>

// The comparison of two projects by meaning, for `kt40551 diff`: the parameters element by
// element (a secret only as changed, never its values), the rules of the four tables row by
// row (added, removed, and changed with the fields that changed) and the compiled banks.
namespace kt {

/// What differs between project A and project B.
struct ProjectDiff {
    /// One line per difference in the documents (and the certificate files they name).
    std::vector<std::string> documents;
    /// Whether each project compiles, and whether their banks are the same.
    std::string banks;
    bool banks_differ = false;

    bool same() const { return documents.empty() && !banks_differ; }
};

/// Compares the documents of two project folders and compiles both. A missing document counts
/// as the editors' empty one; a folder that does not exist, or a document that cannot be read,
/// fails with the reason. A project that does not compile is no failure: `banks` says so.
Result<ProjectDiff> diff_projects(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace kt

#pragma once

#include "common/result.h"

#include <filesystem>
#include <string>
#include <vector>

// The comparison of two projects by meaning, for `kt40551 diff`: the parameters element by
// element (a secret only as changed, never its values), the rules of the four tables row by
// row (added, removed, and changed with the fields that changed) and the compiled banks.
// Either side may be the bank folder of an image, which is read back into documents first.
namespace kt {

/// What was compared.
enum class DiffSides { Projects, ProjectAndImage, ImageAndProject, Images };

/// What differs between A and B.
struct ProjectDiff {
    DiffSides sides = DiffSides::Projects;
    /// One line per difference in the documents (and the certificate files they name).
    std::vector<std::string> documents;
    /// Whether each project compiles, and whether their banks are the same.
    std::string banks;
    bool banks_differ = false;
    /// With an image on either side: what an image does not keep, which was not compared, one
    /// line per item ("ParGen.xml: the disabled rules").
    std::vector<std::string> left_out;

    bool same() const { return documents.empty() && !banks_differ; }
};

/// Compares two project folders, or bank folders (see is_bank_folder). Two projects: their
/// documents, and whether they compile to the same banks. With an image on either side, both
/// sides are compared as their images keep them: a project is compiled and read back from its
/// image, so that what no image keeps (disabled rules, mnemonics, ...) is left out on both sides
/// and a project compared with its own image is the same; its rows keep their numbers in the
/// project's documents. A missing document counts as the editors' empty one; a folder that does
/// not exist, a document that cannot be read, an image that cannot be read back or a project
/// that does not compile when compared with an image fails with the reason. Two projects of
/// which one does not compile is no failure: `banks` says so.
Result<ProjectDiff> diff_projects(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace kt

#pragma once

#include "shell/app_state.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Projects: one folder directly inside PROJECTS per project, named after it, holding the
// project documents and the "bin" folder of the bank files. No list of projects is kept; the
// folders are the list.
namespace kt {

/// Why a new project was refused, as the index of the text the new-project window shows.
enum class ProjectRefusal : int {
    None = 0,
    Invalid = 105, ///< not exactly one new folder inside PROJECTS, blanks around it, or a leading "."
    Exists = 106,  ///< a folder of that name (in any letter case) is already there
    Empty = 107,   ///< no name typed, or blanks only
};

struct CreatedProject {
    ProjectRefusal refusal = ProjectRefusal::None;
    std::filesystem::path folder; ///< the new project folder when nothing was refused
};

/// Creates the project folder `projects`/`name` and its "bin" folder (a missing "bin" shows up
/// when the bank files are written). The name is taken exactly as typed; one that could not be
/// told apart or listed again (blanks around it, a leading ".") is refused. A name that exists
/// with other letter case counts as existing: projects are found again ignoring case, so two
/// of them must not differ in case only. Nothing is created when the result is a refusal.
CreatedProject create_project(const std::filesystem::path& projects, std::string_view name);

/// The project names in `projects`: every sub-folder whose name does not begin with "." (hidden),
/// sorted by name ignoring letter case. A folder that cannot be read gives an empty list.
std::vector<std::string> list_projects(const std::filesystem::path& projects);

/// Index of the first name equal to `snc` ignoring letter case, or -1.
int Search_Open_Conf(const std::vector<std::string>& names, std::string_view snc);

/// The name of the active project as its folder shows it (the part of Path_Conf after
/// PROJECTS), or "" when no project is active.
std::string active_project_name(const AppState& state);

/// The entry the open window selects first: the active project, else the first one; -1 when
/// the list is empty.
int initial_selection(const std::vector<std::string>& names, std::string_view active);

/// Makes `name` the active project (Proj_Name, Path_Conf, document paths); an empty name
/// leaves no project active. The folder is not looked into.
void activate_project(AppState& state, const std::string& name);

/// Start-up: makes the remembered project active when it is a plain name whose folder still
/// exists in PROJECTS; otherwise no project is active, but the name stays so that the next
/// save writes it back unchanged. Rebuilds the document paths.
void restore_project(AppState& state);

} // namespace kt

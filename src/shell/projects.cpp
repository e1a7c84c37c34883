#include "shell/projects.h"

#include "common/files.h"
#include "common/text.h"
#include "shell/project_layout.h"

#include <algorithm>
#include <system_error>

namespace kt {

namespace fs = std::filesystem;

namespace {

// True when `projects` holds a folder named `name` in any letter case. A file or a dangling
// link of that name is not a project: creating the folder then fails, the general refusal.
bool name_taken(const fs::path& projects, std::string_view name) {
    std::error_code ec;
    if (fs::is_directory(projects / std::string(name), ec))
        return true;
    for (fs::directory_iterator it(projects, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (iequals_ascii(it->path().filename().string(), name) && it->is_directory(type_ec))
            return true;
    }
    return false;
}

} // namespace

CreatedProject create_project(const fs::path& projects, std::string_view name) {
    if (trim(name).empty())
        return {ProjectRefusal::Empty, {}};
    // Blanks around the name would make two projects look alike, and a leading "." hides the
    // folder from the project list; neither name could be told or found again.
    if (!is_plain_file_name(name) || trim(name).size() != name.size() || name.front() == '.')
        return {ProjectRefusal::Invalid, {}};
    if (name_taken(projects, name))
        return {ProjectRefusal::Exists, {}};
    const fs::path folder = projects / std::string(name);
    std::error_code ec;
    // create_directory, not create_directories: a missing PROJECTS is a refusal, not a reason
    // to build folders elsewhere.
    if (!fs::create_directory(folder, ec))
        return {ec ? ProjectRefusal::Invalid : ProjectRefusal::Exists, {}};
    fs::create_directories(folder / Bin_Folder, ec);
    return {ProjectRefusal::None, folder};
}

std::vector<std::string> list_projects(const fs::path& projects) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(projects, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (!name.empty() && name.front() != '.' && it->is_directory(type_ec))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), less_ignoring_case);
    return names;
}

int Search_Open_Conf(const std::vector<std::string>& names, std::string_view snc) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (iequals_ascii(names[i], snc))
            return static_cast<int>(i);
    return -1;
}

std::string active_project_name(const AppState& state) {
    if (state.Path_Conf.empty() || state.Path_Conf.parent_path() != state.Path_Projects)
        return {};
    return state.Path_Conf.filename().string();
}

int initial_selection(const std::vector<std::string>& names, std::string_view active) {
    const int found = active.empty() ? -1 : Search_Open_Conf(names, active);
    if (found >= 0)
        return found;
    return names.empty() ? -1 : 0;
}

void activate_project(AppState& state, const std::string& name) {
    state.Proj_Name = name;
    state.Path_Conf = name.empty() ? fs::path() : state.Path_Projects / name;
    state.Set_Files();
}

void restore_project(AppState& state) {
    state.Path_Conf.clear();
    std::error_code ec;
    if (is_plain_file_name(state.Proj_Name) && fs::is_directory(state.Path_Projects / state.Proj_Name, ec))
        state.Path_Conf = state.Path_Projects / state.Proj_Name;
    state.Set_Files();
}

} // namespace kt

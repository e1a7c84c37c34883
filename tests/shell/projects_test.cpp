/*
 * Tests the non-GUI project functions directly on a temporary folder. It covers the refusals and
 * success of create_project, and the filtering and ordering of list_projects. It also covers the
 * case-insensitive lookup and preselection used by the open window, and how activate_project and
 * restore_project fill AppState. The tree helper snapshots a folder recursively, so a test can
 * prove that refused requests created nothing on disk.
 */
#include "shell/projects.h"

#include "test_support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Everything inside a folder, as relative paths, to prove that nothing was created.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    // Paths are made relative to root and then sorted, so the result depends neither on where the
    // temporary folder lies nor on directory order.
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CreateProject, RefusesNamesThatAreNotOneNewFolderInsideProjects) {
    TempDir dir;
    const fs::path projects = dir.path() / "PROJECTS";
    fs::create_directories(projects / "Existing");
    // Empty is for names that are only blanks. Invalid is for anything that is not one plain
    // folder name: padding, a leading dot, separators, a NUL or excess length. Exists is for a
    // name matching a folder ignoring case.
    const struct {
        std::string name;
        ProjectRefusal refusal;
    } cases[] = {
        {"", ProjectRefusal::Empty},
        {" ", ProjectRefusal::Empty},
        {"  \t ", ProjectRefusal::Empty},
        {" padded ", ProjectRefusal::Invalid},
        {" lead", ProjectRefusal::Invalid},
        {"trail ", ProjectRefusal::Invalid},
        {".hidden", ProjectRefusal::Invalid},
        {". x", ProjectRefusal::Invalid},
        {".", ProjectRefusal::Invalid},
        {"..", ProjectRefusal::Invalid},
        {"a/b", ProjectRefusal::Invalid},
        {"a\\b", ProjectRefusal::Invalid},
        {"/abs", ProjectRefusal::Invalid},
        {"../outside", ProjectRefusal::Invalid},
        {std::string("nul\0byte", 8), ProjectRefusal::Invalid},
        {std::string(300, 'x'), ProjectRefusal::Invalid}, // the file system refuses it
        {"Existing", ProjectRefusal::Exists},
        {"EXISTING", ProjectRefusal::Exists},
        {"existing", ProjectRefusal::Exists},
    };
    // Every refusal must leave r.folder empty, so a caller gets no path from a refused request.
    for (const auto& c : cases) {
        const CreatedProject r = create_project(projects, c.name);
        EXPECT_EQ(r.refusal, c.refusal) << '"' << c.name << '"';
        EXPECT_TRUE(r.folder.empty()) << c.name;
    }
    // Only the folders made by the setup exist afterwards. No case left anything behind, not even
    // the over-long name the file system itself refuses.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"PROJECTS", "PROJECTS/Existing"}));
}

TEST(CreateProject, CreatesTheFolderWithAnEmptyBin) {
    TempDir dir;
    const fs::path projects = dir.path() / "PROJECTS";
    fs::create_directories(projects);
    // Taken exactly as typed: blanks and dots inside the name stay.
    for (const std::string name : {"Plant A", "v1.2", "v1.", "ä-ü"}) {
        const CreatedProject r = create_project(projects, name);
        ASSERT_EQ(r.refusal, ProjectRefusal::None) << name;
        EXPECT_EQ(r.folder, projects / name);
        EXPECT_TRUE(fs::is_directory(r.folder / "bin"));
        EXPECT_TRUE(fs::is_empty(r.folder / "bin"));
        // Creating the same name again is refused as Exists.
        EXPECT_EQ(create_project(projects, name).refusal, ProjectRefusal::Exists) << "second time";
    }
}

TEST(CreateProject, AMissingProjectsFolderIsRefusedNotCreated) {
    TempDir dir;
    // The parent is not created: a missing projects folder gives Invalid and stays missing.
    EXPECT_EQ(create_project(dir.path() / "PROJECTS", "P").refusal, ProjectRefusal::Invalid);
    EXPECT_FALSE(fs::exists(dir.path() / "PROJECTS"));
}

TEST(ListProjects, FoldersOnlyHiddenSkippedSortedIgnoringCase) {
    TempDir dir;
    const fs::path projects = dir.path() / "PROJECTS";
    for (const char* f : {"beta", "Alpha", ".hidden", "gamma", "Beta"})
        fs::create_directories(projects / f);
    std::ofstream(projects / "a_file.xml") << "x";
    // Files and hidden folders are dropped, and sorting ignores case. Names that are equal
    // ignoring case ("Beta", "beta") both stay, with "Beta" first.
    EXPECT_EQ(list_projects(projects), (std::vector<std::string>{"Alpha", "Beta", "beta", "gamma"}));
}

TEST(ListProjects, MissingOrUnreadableFolderGivesEmptyList) {
    TempDir dir;
    EXPECT_TRUE(list_projects(dir.path() / "missing").empty());
    std::ofstream(dir.path() / "not_a_folder") << "x";
    EXPECT_TRUE(list_projects(dir.path() / "not_a_folder").empty());

    const fs::path projects = dir.path() / "PROJECTS";
    fs::create_directories(projects / "P");
    // Removing read permission for owner, group and others leaves the folder unreadable to an
    // ordinary user.
    fs::permissions(projects, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::remove);
    // The expectation is only checked when access() confirms that this process really cannot read
    // the folder.
    if (::access(projects.c_str(), R_OK) != 0) { // a privileged user reads it anyway
        EXPECT_TRUE(list_projects(projects).empty());
    }
}

TEST(OpenProject, FindsAndPreselectsIgnoringCase) {
    const std::vector<std::string> names{"Alpha", "Beta", "gamma"};
    // found is what Search_Open_Conf returns, a row or -1. selected is the row to preselect, which
    // falls back to 0 when the active name is empty or absent.
    const struct {
        const char* active;
        int found;
        int selected;
    } cases[] = {
        {"Beta", 1, 1}, {"GAMMA", 2, 2}, {"beta", 1, 1}, {"delta", -1, 0}, {"", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Search_Open_Conf(names, c.active), c.found) << c.active;
        EXPECT_EQ(initial_selection(names, c.active), c.selected) << c.active;
    }
    // With no names at all there is no row to fall back to, so the preselection is -1.
    EXPECT_EQ(initial_selection({}, "Beta"), -1);
}

TEST(OpenProject, ActivatesAndRestoresProjects) {
    TempDir dir;
    AppState s;
    s.set_program_folder(dir.path());
    fs::create_directories(s.Path_Projects / "Plant");

    // Activating sets the configuration folder and the ParGen.xml path under it, and
    // active_project_name gives the same name back.
    activate_project(s, "Plant");
    EXPECT_EQ(s.Path_Conf, s.Path_Projects / "Plant");
    EXPECT_EQ(s.File_ParGen, s.Path_Projects / "Plant" / "ParGen.xml");
    EXPECT_EQ(active_project_name(s), "Plant");

    // An empty name deactivates: there is no project and the ParGen path is empty.
    activate_project(s, "");
    EXPECT_FALSE(s.has_project());
    EXPECT_TRUE(s.File_ParGen.empty());
    EXPECT_EQ(active_project_name(s), "");

    // A remembered project is restored only when it is a plain name of an existing folder;
    // the name itself stays for the next save.
    const struct {
        const char* name;
        bool active;
    } cases[] = {{"Plant", true}, {"Gone", false},        {"..", false},
                 {".", false},    {"../PROJECTS", false}, {"", false}};
    // restore_project reads Proj_Name. Only "Plant" is a plain name of an existing folder, so only
    // it activates, and only then is the MQTT topic file path set.
    for (const auto& c : cases) {
        s.Proj_Name = c.name;
        restore_project(s);
        EXPECT_EQ(s.has_project(), c.active) << c.name;
        // Proj_Name is left as it was in every case, even when the name is refused.
        EXPECT_EQ(s.Proj_Name, c.name);
        EXPECT_EQ(s.File_MQTT_Set_Topic.empty(), !c.active) << c.name;
    }
}

} // namespace
} // namespace kt

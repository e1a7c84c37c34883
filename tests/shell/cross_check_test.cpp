// Second look at the shell core: rules that the first tests did not pin down.
#include "shell/projects.h"

#include "test_support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// "Name already exists" (106) is only for a folder of that name; anything else in the way makes
// the folder creation fail, which is the general refusal (105). Nothing is created either way.
TEST(CreateProjectCrossCheck, OnlyAFolderCountsAsExisting) {
    TempDir dir;
    const fs::path projects = dir.path() / "PROJECTS";
    fs::create_directories(projects / "Folder");
    std::ofstream(projects / "File") << "x";
    fs::create_directory_symlink(projects / "Folder", projects / "LinkToFolder");
    fs::create_symlink(projects / "nowhere", projects / "Dangling");

    const struct {
        const char* name;
        ProjectRefusal refusal;
    } cases[] = {
        {"Folder", ProjectRefusal::Exists},       {"folder", ProjectRefusal::Exists},
        {"LinkToFolder", ProjectRefusal::Exists}, {"File", ProjectRefusal::Invalid},
        {"Dangling", ProjectRefusal::Invalid},
    };
    for (const auto& c : cases) {
        const CreatedProject r = create_project(projects, c.name);
        EXPECT_EQ(static_cast<int>(r.refusal), static_cast<int>(c.refusal)) << c.name;
        EXPECT_TRUE(r.folder.empty()) << c.name;
    }
    EXPECT_TRUE(fs::is_regular_file(projects / "File"));
    EXPECT_FALSE(fs::exists(projects / "nowhere"));
}

} // namespace
} // namespace kt

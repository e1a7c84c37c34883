/*
 * Tests how the program picks its data folder and fills it on first start. choose_folders is a
 * pure function of the folder facts (program folder, whether it is writable, installed shared
 * files, XDG_DATA_HOME, HOME) and returns the program, data and shipped folders. folder_facts
 * gathers those facts from the running process and the file system. prepare_start creates the data
 * folder, copies into it the shipped files it lacks, and reads the settings into AppState. The
 * second test calls setenv and unsetenv, which change the environment of the whole test process.
 */
#include "common/files.h"
#include "shell/data_folder.h"
#include "shell/settings.h"
#include "test_support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Size limit passed to read_file; 1 MiB is far more than any file written here.
constexpr std::size_t Any_Size = 1 << 20;

// Parent folders are made first, so one call can place a file anywhere in the temporary tree.
// Binary mode keeps bytes such as NUL and 0xff unchanged.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A missing file reads as "(missing)", so a copy that was never made shows up as an EXPECT_EQ
// mismatch instead of stopping the test.
std::string read(const fs::path& file) {
    Result<std::string> bytes = read_file(file, Any_Size);
    return bytes ? *bytes : "(missing)";
}

// The table gives these rules. A writable program folder without installed files keeps its data
// beside itself and has nothing shipped to copy. Otherwise the data goes to an absolute
// XDG_DATA_HOME, without its trailing separator, or else to HOME/.local/share, with kt40551
// appended. Installed files win over writability and become the shipped source.
TEST(DataFolder, ChoiceByProgramFolderInstallationAndEnvironment) {
    const fs::path program = "/opt/kt/bin";
    const fs::path installed = "/usr/share/kt40551";
    const struct {
        const char* name;
        bool writable;
        fs::path installed_files;
        const char* xdg;
        const char* home;
        fs::path data;    // empty: no folder can be chosen
        fs::path shipped; // where the data folder's first files come from
    } cases[] = {
        {"writable copy keeps everything beside itself", true, {}, "/x", "/home/anna", program, {}},
        {"writable copy without any environment", true, {}, "", "", program, {}},
        {"read-only copy: XDG_DATA_HOME", false, {}, "/x/data", "/home/anna", "/x/data/kt40551", program},
        {"read-only copy: XDG_DATA_HOME unset",
         false,
         {},
         "",
         "/home/anna",
         "/home/anna/.local/share/kt40551",
         program},
        {"relative XDG_DATA_HOME does not count",
         false,
         {},
         "data",
         "/home/anna",
         "/home/anna/.local/share/kt40551",
         program},
        {"trailing separator", false, {}, "/x/data/", "/home/anna", "/x/data/kt40551", program},
        {"installed, not writable", false, installed, "", "/home/anna", "/home/anna/.local/share/kt40551",
         installed},
        {"installed and writable (root) still uses the user folder", true, installed, "/root/.data", "/root",
         "/root/.data/kt40551", installed},
        {"no user folder known", false, {}, "", "", {}, {}},
        {"relative HOME is no folder", false, installed, "", "anna", {}, {}},
    };
    for (const auto& c : cases) {
        const Result<ProgramFolders> chosen =
            choose_folders({program, c.writable, c.installed_files, c.xdg, c.home});
        // No folder can be chosen when there is neither an absolute XDG_DATA_HOME nor an absolute
        // HOME. The message must then name both the program folder and XDG_DATA_HOME.
        if (c.data.empty()) {
            ASSERT_FALSE(chosen) << c.name;
            EXPECT_NE(chosen.error().message.find("/opt/kt/bin"), std::string::npos)
                << chosen.error().message;
            EXPECT_NE(chosen.error().message.find("XDG_DATA_HOME"), std::string::npos)
                << chosen.error().message;
            continue;
        }
        ASSERT_TRUE(chosen) << c.name << ": " << chosen.error().message;
        // The whole result is compared, so the program folder must come back unchanged.
        EXPECT_EQ(*chosen, (ProgramFolders{program, c.data, c.shipped})) << c.name;
    }
}

// The facts of this process: an installed layout is recognised beside the program, and the
// environment decides the user's folder.
TEST(DataFolder, FactsOfAnInstalledProgram) {
    TempDir dir;
    const fs::path bin = dir.path() / "usr" / "bin";
    fs::create_directories(bin);
    // Overwrite flag 1 replaces any value the environment already has.
    ASSERT_EQ(setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1), 0);
    ASSERT_EQ(setenv("HOME", "/home/anna", 1), 0);

    FolderFacts facts = folder_facts(bin);
    EXPECT_TRUE(facts.program_folder_writable);
    // Even though the folder is writable, no installed files are found until the share layout
    // exists.
    EXPECT_TRUE(facts.installed_files.empty()) << "a build folder is not an installation";
    EXPECT_EQ(facts.xdg_data_home, (dir.path() / "data").string());
    EXPECT_EQ(facts.home, "/home/anna");

    // Once <tmp>/usr/share/kt40551/LANGUAGE exists beside <tmp>/usr/bin, that share folder counts
    // as the installed files.
    fs::create_directories(dir.path() / "usr" / "share" / "kt40551" / "LANGUAGE");
    facts = folder_facts(bin);
    EXPECT_EQ(facts.installed_files, dir.path() / "usr" / "share" / "kt40551");
    const Result<ProgramFolders> chosen = choose_folders(facts);
    ASSERT_TRUE(chosen);
    // With installed files and an absolute XDG_DATA_HOME, the data goes under XDG_DATA_HOME even
    // though bin is writable.
    EXPECT_EQ(chosen->data, dir.path() / "data" / "kt40551");

    ASSERT_EQ(unsetenv("HOME"), 0);
    // With HOME unset, folder_facts still finds a home folder.
    EXPECT_FALSE(folder_facts(bin).home.empty()) << "the user database knows the home folder";
}

// Lays out an installed tree in a temporary folder. The program folder is empty, the shipped
// folder holds two language files, a binary master file and a nested older copy, and the user's
// data folder does not exist yet.
struct FirstStart : ::testing::Test {
    TempDir dir;
    fs::path program = dir.path() / "usr" / "bin";
    fs::path shipped = dir.path() / "usr" / "share" / "kt40551";
    fs::path data = dir.path() / "home" / ".local" / "share" / "kt40551";
    ProgramFolders folders{program, data, shipped};

    void SetUp() override {
        fs::create_directories(program);
        write(shipped / "LANGUAGE" / "English.lng", "STR0 = Begin\n");
        write(shipped / "LANGUAGE" / "Italiano.lng", "STR0 = Inizio\n");
        // The explicit length 11 is needed because the literal starts with NUL, which would
        // otherwise end the string at once.
        write(shipped / "MASTER" / "Sim40551.sim", std::string("\0\1firmware\xff", 11));
        write(shipped / "MASTER" / "old" / "Sim40551.sim", "older firmware");
    }
};

TEST_F(FirstStart, CopiesTheShippedFilesAndLaterKeepsTheUsersOwn) {
    AppState state;
    ASSERT_TRUE(prepare_start(state, folders));
    EXPECT_EQ(state.Path_Exe, program);
    EXPECT_EQ(state.Path_Data, data);
    EXPECT_EQ(state.Path_Language, data / "LANGUAGE");
    // The first start creates the three folders and copies subfolders too, such as MASTER/old.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(data / folder)) << folder;
    for (const char* file :
         {"LANGUAGE/English.lng", "LANGUAGE/Italiano.lng", "MASTER/Sim40551.sim", "MASTER/old/Sim40551.sim"})
        EXPECT_EQ(read(data / file), read(shipped / file)) << file;
    // The copies are the user's to change; the new folders are the user's alone.
    EXPECT_NE(fs::status(data / "LANGUAGE" / "Italiano.lng").permissions() & fs::perms::owner_write,
              fs::perms::none);
    // The data folder and the two folders above it are created with owner-only permissions.
    for (const fs::path& folder : {data, data.parent_path(), data.parent_path().parent_path()})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    // Everything goes to the data folder; nothing is written beside the program.
    EXPECT_TRUE(fs::is_empty(program)) << "nothing beside the program";

    // The user translates, removes a master file and saves the settings; the next start keeps
    // the translation and the settings, and brings back only what is missing.
    write(data / "LANGUAGE" / "Italiano.lng", "STR0 = Avvio\n");
    fs::remove(data / "MASTER" / "Sim40551.sim");
    fs::create_symlink("nowhere", data / "LANGUAGE" / "English.lng.link");
    state.Cur_Language = "Italiano";
    // Settings are saved into the data folder, and the second start reads them back into
    // Cur_Language.
    ASSERT_TRUE(write_settings(state.Path_Data, settings_of(state)));
    write(shipped / "LANGUAGE" / "English.lng.link", "a shipped file where the user has a link");
    write(shipped / "LANGUAGE" / "Deutsch.lng", "STR0 = Anfang\n");

    // The second start copies only what is missing: the new Deutsch.lng and the removed master
    // file. It keeps the user's edited Italiano.lng and does not replace the user's dangling link
    // with the shipped file of that name.
    AppState second;
    ASSERT_TRUE(prepare_start(second, folders));
    EXPECT_EQ(second.Cur_Language, "Italiano");
    EXPECT_EQ(read(data / "LANGUAGE" / "Italiano.lng"), "STR0 = Avvio\n");
    EXPECT_EQ(read(data / "LANGUAGE" / "Deutsch.lng"), "STR0 = Anfang\n");
    EXPECT_EQ(read(data / "MASTER" / "Sim40551.sim"), read(shipped / "MASTER" / "Sim40551.sim"));
    EXPECT_TRUE(fs::is_symlink(data / "LANGUAGE" / "English.lng.link"));
    EXPECT_TRUE(fs::is_empty(program));
}

TEST_F(FirstStart, FilesThatCannotBeCopiedAreNamedAndNothingHalfWritten) {
    // MASTER is taken by a file: its firmware cannot be copied, the languages still are.
    write(data / "MASTER", "not a folder");
    AppState state;
    // A copy that fails makes prepare_start fail, but the other files are still copied.
    const Status prepared = prepare_start(state, folders);
    ASSERT_FALSE(prepared);
    const std::string& message = prepared.error().message;
    // The message names the data folder and the file that failed, but not the files that were
    // copied.
    EXPECT_NE(message.find(data.string()), std::string::npos) << message;
    EXPECT_NE(message.find("Sim40551.sim"), std::string::npos) << message;
    EXPECT_EQ(message.find("English.lng"), std::string::npos) << message;
    EXPECT_EQ(read(data / "LANGUAGE" / "English.lng"), read(shipped / "LANGUAGE" / "English.lng"));
    EXPECT_EQ(read(data / "MASTER"), "not a folder");
    // No entry with a .tmp extension may remain anywhere under the data folder after the failure.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left: " << entry.path();
    // The state is still filled, with default settings, despite the error.
    EXPECT_EQ(settings_of(state), Settings{}) << "the start goes on";
}

TEST_F(FirstStart, AProgramBesideItsFilesCopiesNothing) {
    write(program / "LANGUAGE" / "English.lng", "STR0 = Begin\n");
    AppState state;
    // Program and data are the same folder and no shipped folder is given, so nothing is copied
    // and the home data folder is never created.
    ASSERT_TRUE(prepare_start(state, ProgramFolders{program, program, {}}));
    EXPECT_EQ(state.Path_Data, program);
    EXPECT_FALSE(fs::exists(data));
    // A folder made with the default permissions is the reference: PROJECTS must match it rather
    // than be limited to the owner.
    fs::create_directory(dir.path() / "usual");
    EXPECT_EQ(fs::status(program / "PROJECTS").permissions(), fs::status(dir.path() / "usual").permissions())
        << "a program folder's own folders keep the usual permissions";
}

} // namespace
} // namespace kt

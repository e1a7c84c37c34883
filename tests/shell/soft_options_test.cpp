#include "shell/soft_options.h"

#include "test_support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    std::ofstream(file) << "STR 1 = x\n";
}

TEST(LanguageFiles, OffersWritableRegularLngFilesSortedIgnoringCase) {
    TempDir dir;
    for (const char* name : {"italiano.lng", "English.lng", "Deutsch.lng", "Zulu.LNG", "notes.txt",
                             "English.lng.bak", ".lng", "Locked.lng", "Elsewhere.lng"})
        touch(dir.path() / name);
    fs::create_directories(dir.path() / "x.lng");
    // Write-protected by its permission bits: not offered, even to root, whom access() lets write.
    fs::permissions(dir.path() / "Locked.lng",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A link, to a file outside the folder or inside it, is not offered.
    TempDir outside;
    touch(outside.path() / "Far.lng");
    fs::create_symlink(outside.path() / "Far.lng", dir.path() / "Far.lng");
    fs::create_symlink(dir.path() / "English.lng", dir.path() / "Linked.lng");
    fs::remove(dir.path() / "Elsewhere.lng");
    fs::create_symlink(dir.path() / "x.lng", dir.path() / "Elsewhere.lng");

    EXPECT_EQ(language_files(dir.path()),
              (std::vector<std::string>{"Deutsch.lng", "English.lng", "italiano.lng"}));
    EXPECT_TRUE(language_files(dir.path() / "missing").empty());
}

TEST(LanguagePages, SixSlotsAPage) {
    const auto files_of = [](std::size_t n) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < n; ++i)
            files.push_back("L" + std::to_string(i + 1) + ".lng");
        return files;
    };
    const struct {
        std::size_t files;
        int page;
        int page_count;
        bool prev, next;
        std::vector<std::string> languages;
    } cases[] = {
        // No files: page 1 of 0, Next shown but leading nowhere.
        {0, 1, 0, false, true, {}},
        {1, 1, 1, false, false, {"L1"}},
        {6, 1, 1, false, false, {"L1", "L2", "L3", "L4", "L5", "L6"}},
        {7, 1, 2, false, true, {"L1", "L2", "L3", "L4", "L5", "L6"}},
        {7, 2, 2, true, false, {"L7"}},
        {13, 2, 3, true, true, {"L7", "L8", "L9", "L10", "L11", "L12"}},
    };
    for (const auto& c : cases) {
        const LangPage page = lang_page(files_of(c.files), c.page);
        EXPECT_EQ(page.page_count, c.page_count) << c.files << " files, page " << c.page;
        EXPECT_EQ(page.prev_shown, c.prev) << c.files << " files, page " << c.page;
        EXPECT_EQ(page.next_shown, c.next) << c.files << " files, page " << c.page;
        EXPECT_EQ(page.languages, c.languages) << c.files << " files, page " << c.page;
    }

    const struct {
        std::size_t files;
        int page;
        bool forward;
        int to;
    } turns[] = {{0, 1, true, 1}, {7, 1, true, 2}, {7, 2, true, 2}, {7, 2, false, 1}, {7, 1, false, 1}};
    for (const auto& t : turns)
        EXPECT_EQ(turn_lang_page(t.files, t.page, t.forward), t.to)
            << t.files << " " << t.page << " " << t.forward;
}

TEST(LanguagePages, FlagPictureFallsBackToTheDefaultFlagThenToNone) {
    TempDir dir;
    EXPECT_EQ(flag_picture(dir.path(), "Italiano"), std::nullopt);
    touch(dir.path() / "DefaultFlag.bmp");
    EXPECT_EQ(flag_picture(dir.path(), "Italiano"), dir.path() / "DefaultFlag.bmp");
    // A folder of the flag's name is no picture.
    fs::create_directory(dir.path() / "Deutsch.bmp");
    EXPECT_EQ(flag_picture(dir.path(), "Deutsch"), dir.path() / "DefaultFlag.bmp");
    touch(dir.path() / "Italiano.bmp");
    EXPECT_EQ(flag_picture(dir.path(), "Italiano"), dir.path() / "Italiano.bmp");
}

TEST(VersionText, ConvVersionReadsTheCharactersAfterTheFirstBlank) {
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"1.203", 1203},
        {"VER. 1.205", 1205},
        {"VER.  1.205  ", 1205}, // trimmed after the blank
        {"VER.1.205", -1},       // no blank: "VER.1" is read whole
        {"VER. 1.2", -1},        // shorter than five characters
        {"VER. 1.2034", 1203},   // characters after the fifth do not count
        {"VER. A.BCD", -1},      // not a number
        {"VER. 1 2 3", -1},      // a blank among the digits
        {"A B 1.205", -1},       // only the first blank separates
        {"", -1},
        {"VER. 1\xC3\xA9"
         "203",
         1203}, // characters, not bytes: the second one is skipped whatever it is
        {"VER. 1.2\xC3\xA9"
         "3",
         -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Conv_Version(c.text), c.number) << c.text;
}

} // namespace
} // namespace kt

#include "common/files.h"

#include "test_support/temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace kt {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteFileAtomic, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path file = dir.path() / "a.bin";
    ASSERT_TRUE(write_file_atomic(file, "old").ok());
    ASSERT_TRUE(write_file_atomic(file, std::string("n\0w", 3)).ok());
    EXPECT_EQ(*read_file(file, Test_Read_Limit), std::string("n\0w", 3));
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileAtomic, MissingFolderIsReportedWithThePath) {
    TempDir dir;
    const Status s = write_file_atomic(dir.path() / "missing" / "a.bin", "x");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("a.bin"), std::string::npos);
}

TEST(WriteFilesAtomic, AFailureLeavesEveryTargetUntouched) {
    TempDir dir;
    const fs::path first = dir.path() / "bank1.bin";
    ASSERT_TRUE(write_file_atomic(first, "old1").ok());
    // The second target's folder is missing, so the set cannot be completed.
    const Status s = write_files_atomic({{first, "new1"}, {dir.path() / "no" / "bank2.bin", "new2"}});
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(*read_file(first, Test_Read_Limit), "old1");
    EXPECT_EQ(entries(dir.path()), 1u);

    // A folder standing in the second target's place would fail only at its rename.
    std::filesystem::create_directory(dir.path() / "bank2.bin");
    const Status folder = write_files_atomic({{first, "new1"}, {dir.path() / "bank2.bin", "new2"}});
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(*read_file(first, Test_Read_Limit), "old1");
    EXPECT_EQ(entries(dir.path()), 2u);
}

// When a rename fails after earlier files of the set were replaced, those are put back, so
// the set on disk is always the old one or the new one.
TEST(WriteFilesAtomic, AFailedRenamePutsTheReplacedFilesBack) {
    struct Case {
        const char* name;
        std::optional<std::string> first_before; ///< nothing: no such file before the write
        std::set<int> failing;                   ///< which renames fail, counted from 1
        std::optional<std::string> first_after;
        const char* message_part;
        std::size_t entries_after;
    };
    // The renames of a pair whose first file exists: 1 first -> kept, 2 new first -> first,
    // 3 new second -> second, then on failure 4 kept -> first.
    const Case cases[] = {
        {"second fails", "old1", {3}, "old1", "Every file already replaced was put back.", 2},
        {"keeping the first fails", "old1", {1}, "old1", "Cannot replace", 2},
        {"new first fails", "old1", {2}, "old1", "Every file already replaced was put back.", 2},
        {"second fails, no first before",
         std::nullopt,
         {2},
         std::nullopt,
         "Every file already replaced was put back.",
         1},
        {"second and the way back fail", "old1", {3, 4}, "new1", "its previous content is in", 3},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path first = dir.path() / "bank1.bin";
        const fs::path second = dir.path() / "bank2.bin";
        if (c.first_before) {
            ASSERT_TRUE(write_file_atomic(first, *c.first_before).ok());
        }
        ASSERT_TRUE(write_file_atomic(second, "old2").ok());
        int call = 0;
        const Status s = write_files_atomic({{first, "new1"}, {second, "new2"}},
                                            [&](const fs::path& from, const fs::path& to) {
                                                if (c.failing.contains(++call))
                                                    return EACCES;
                                                return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
                                            });
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_NE(s.error().message.find(c.message_part), std::string::npos)
            << c.name << ": " << s.error().message;
        const Result<std::string> first_now = read_file(first, Test_Read_Limit);
        EXPECT_EQ(first_now ? std::optional<std::string>(*first_now) : std::nullopt, c.first_after) << c.name;
        EXPECT_EQ(*read_file(second, Test_Read_Limit), "old2") << c.name;
        EXPECT_EQ(entries(dir.path()), c.entries_after) << c.name;

        // The next write completes the set and removes what the failed one had to leave.
        ASSERT_TRUE(write_files_atomic({{first, "new1"}, {second, "new2"}}).ok()) << c.name;
        EXPECT_EQ(*read_file(first, Test_Read_Limit), "new1") << c.name;
        EXPECT_EQ(*read_file(second, Test_Read_Limit), "new2") << c.name;
        EXPECT_EQ(entries(dir.path()), 2u) << c.name;
    }
}

// Temporary files of a target's own naming, left by a program stopped while writing, go at
// the next write of that target; every other file stays.
TEST(WriteFilesAtomic, RemovesStaleTemporariesOfItsOwnNaming) {
    TempDir dir;
    const std::pair<const char*, bool> files[] = {
        {"bank1.bin.0123456789abcdef.tmp", true},
        {"bank2.bin.fedcba9876543210.tmp", true},
        {"bank1.bin.0123456789ABCDEF.tmp", false},
        {"bank1.bin.0123456789abcde.tmp", false},
        {"bank1.bin.keep.tmp", false},
        {"bank1.bin.0123456789abcdef.tmp.x", false},
        {"x.bin.0123456789abcdef.tmp", false},
        {"notes.tmp", false},
    };
    for (const auto& [name, removed] : files)
        ASSERT_TRUE(write_file_atomic(dir.path() / name, "x").ok()) << name;
    fs::create_directory(dir.path() / "bank1.bin.00000000000000aa.tmp"); // a folder is not ours
    ASSERT_TRUE(write_files_atomic({{dir.path() / "bank1.bin", "1"}, {dir.path() / "bank2.bin", "2"}}).ok());
    for (const auto& [name, removed] : files)
        EXPECT_EQ(fs::exists(dir.path() / name), !removed) << name;
    EXPECT_TRUE(fs::is_directory(dir.path() / "bank1.bin.00000000000000aa.tmp"));
}

TEST(ReadFile, MissingFileIsAnError) {
    TempDir dir;
    EXPECT_FALSE(read_file(dir.path() / "none", Test_Read_Limit).ok());
}

// A file longer than the limit is refused with its size; a device that never ends is
// stopped once it passes the limit.
TEST(ReadFile, RefusesMoreThanTheLimit) {
    TempDir dir;
    const fs::path file = dir.path() / "doc.xml";
    ASSERT_TRUE(write_file_atomic(file, std::string(100000, 'x')).ok());
    struct Case {
        fs::path path;
        std::size_t limit;
        const char* message_part; // nullptr: read
    };
    const Case cases[] = {
        {file, 100000, nullptr},
        {file, 99999, "it is 100000 bytes long, far more than a valid one can be (at most 99999 bytes)"},
        {file, 0, "at most 0 bytes"},
        {"/dev/zero", 70000, "at most 70000 bytes"},
    };
    for (const Case& c : cases) {
        const Result<std::string> r = read_file(c.path, c.limit);
        if (!c.message_part) {
            ASSERT_TRUE(r.ok()) << c.path << " " << c.limit;
            EXPECT_EQ(r->size(), 100000u);
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.path << " " << c.limit;
        EXPECT_NE(r.error().message.find(c.message_part), std::string::npos) << r.error().message;
        EXPECT_NE(r.error().message.find(c.path.string() + "\" was not read"), std::string::npos)
            << r.error().message;
    }
}

} // namespace
} // namespace kt

#include "common/files.h"

#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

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

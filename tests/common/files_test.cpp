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
    EXPECT_EQ(*read_file(file), std::string("n\0w", 3));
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
    EXPECT_EQ(*read_file(first), "old1");
    EXPECT_EQ(entries(dir.path()), 1u);

    // A folder standing in the second target's place would fail only at its rename.
    std::filesystem::create_directory(dir.path() / "bank2.bin");
    const Status folder = write_files_atomic({{first, "new1"}, {dir.path() / "bank2.bin", "new2"}});
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(*read_file(first), "old1");
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(ReadFile, MissingFileIsAnError) {
    TempDir dir;
    EXPECT_FALSE(read_file(dir.path() / "none").ok());
}

} // namespace
} // namespace kt

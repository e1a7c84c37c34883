/*
 * Checks the boot document builder against stored fixtures and the rules around it. Each update
 * option, with and without read-back, must compile to exactly the text of its fixture. The
 * protection constants must keep their fixed widths, and an option index outside the list must map
 * to the first option. Writing the document beside the updater must fail with the document's name
 * when a folder stands in its place. Fixtures are looked up under KT_TEST_DATA, or under the
 * relative tests/data when that is unset, so in that case the tests depend on the working
 * directory.
 */
#include "common/files.h"
#include "update/boot_document.h"

#include "test_support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Size cap handed to read_file on every read in this file: 1 << 20, one mebibyte.
constexpr std::size_t Any_Size = 1 << 20;

// With KT_TEST_DATA unset, the name "x.xml" resolves to tests/data/update/x.xml relative to the
// current directory.
fs::path fixture(const std::string& name) {
    const char* data = std::getenv("KT_TEST_DATA");
    return fs::path(data ? data : "tests/data") / "update" / name;
}

// Every field but the option and read-back is fixed here and ends up in the fixtures, so changing
// any of them means changing all six fixture files.
Boot_Parameters plant(Update_Option option, bool read_back) {
    return {"010.1.2.254", option, read_back, "/kt/MASTER", "/kt/PROJECTS/Plant"};
}

TEST(BootDocument, EveryOptionWithAndWithoutReadBackAsTheUpdaterReadsIt) {
    const struct {
        Update_Option option;
        const char* name;
    } options[] = {
        {Update_Option::Firmware_And_Configuration, "both"},
        {Update_Option::Firmware, "firmware"},
        {Update_Option::Configuration, "configuration"},
    };
    for (const auto& o : options) {
        for (bool read_back : {true, false}) {
            // For example, Firmware without read-back gives
            // Ethernet_Update_firmware_no_read_back.xml; three options times two flags name six
            // fixtures.
            const std::string file = std::string("Ethernet_Update_") + o.name +
                                     (read_back ? "_read_back" : "_no_read_back") + ".xml";
            const Result<std::string> expected = read_file(fixture(file), Any_Size);
            // ASSERT rather than EXPECT, so a missing fixture ends the test before *expected is
            // read.
            ASSERT_TRUE(expected) << expected.error().message;
            EXPECT_EQ(Compile_XML_Parameter_New_Boot(plant(o.option, read_back)), *expected) << file;
        }
    }
}

TEST(BootDocument, ProtectionValuesHaveTheirFixedForm) {
    EXPECT_LE(Device_Protection.address, 0xFFFFFu) << "five hexadecimal digits";
    // The set drops repeated entries, so a size of 3 means the list holds exactly three different
    // values.
    const std::set<std::uint16_t> distinct(Device_Protection.values.begin(), Device_Protection.values.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (std::uint16_t v : Device_Protection.values)
        EXPECT_LE(v, 0xFFFu) << "three hexadecimal digits";
}

TEST(BootDocument, OptionIndexOutsideTheListCountsAsTheFirstEntry) {
    const std::pair<int, Update_Option> cases[] = {
        {0, Update_Option::Firmware_And_Configuration},
        {1, Update_Option::Firmware},
        {2, Update_Option::Configuration},
        {3, Update_Option::Firmware_And_Configuration},
        {-1, Update_Option::Firmware_And_Configuration},
    };
    // Indices 3 and -1 lie outside the three-entry list and both must map to
    // Firmware_And_Configuration.
    for (const auto& [index, option] : cases)
        EXPECT_EQ(update_option_of(index), option) << index;
}

TEST(BootDocument, WrittenBesideTheUpdaterOrAFailureReported) {
    TempDir dir;
    const Boot_Parameters p = plant(Update_Option::Firmware, true);
    ASSERT_TRUE(write_boot_document(dir.path(), p));
    // The document is read back from the folder it was written to and must equal the compiled text
    // for the same parameters.
    EXPECT_EQ(*read_file(dir.path() / "Ethernet_Update.xml", Any_Size), Compile_XML_Parameter_New_Boot(p));
    EXPECT_EQ(updater_program(dir.path()), dir.path() / "Ethernet_Update");

    // A folder in the document's place cannot be replaced: the failure names the document.
    fs::remove(dir.path() / "Ethernet_Update.xml");
    // The folder holds a child entry, and the last check confirms that the failed write left that
    // entry in place.
    fs::create_directories(dir.path() / "Ethernet_Update.xml" / "blocked");
    const Status written = write_boot_document(dir.path(), p);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("Ethernet_Update.xml"), std::string::npos)
        << written.error().message;
    EXPECT_TRUE(fs::is_directory(dir.path() / "Ethernet_Update.xml" / "blocked"));
}

} // namespace
} // namespace kt

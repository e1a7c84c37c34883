/*
 * Checks the settings document in both directions. parse_settings turns XML text into a Settings,
 * where a missing element keeps that field's default and a document that is not well-formed gives
 * all the defaults. settings_to_xml writes one fixed layout of 0/1 flags. write_settings and
 * read_settings store the document in a file of a folder and bring it back, with a size cap and
 * failed writes reported. prepare_start creates the program folders and loads the file into an
 * AppState, whose update check needs two flags, and three URL builders derive the maker addresses
 * from a server base.
 */
#include "shell/settings.h"

#include "common/files.h"
#include "test_support/malformed_xml.h"
#include "test_support/temp_dir.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// Every value differs from its default, so a field that is read wrongly or not at all changes the
// result; it must stay equal to full_settings() field for field.
const char* const full_document =
    "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
    "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
    "<lastlang><language>Italiano</language></lastlang>"
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

Settings full_settings() {
    // The three strings and four flags line up with the document's project name, address, language
    // and the four lastinternet flags, in that order.
    return Settings{"Plant A", "10.0.0.7", "Italiano", true, true, true, true};
}

TEST(Settings, ReadsEachValueOnItsOwn) {
    // Expected for the document without lastinternet: the three strings are still read and all
    // four flags keep their default false.
    Settings only_flags_missing = full_settings();
    only_flags_missing.En_Internet = only_flags_missing.En_Update = false;
    only_flags_missing.En_Jump_Field = only_flags_missing.En_DblClick_AutoSize = false;
    // Only enable_internet reads exactly "1" in that case; a leading or trailing blank or the word
    // true leaves a flag off.
    Settings internet_only;
    internet_only.En_Internet = true;
    Settings only_project;
    only_project.Proj_Name = "P";

    struct Case {
        const char* name;
        std::string text;
        Settings expected;
    };
    // Together these show that the root element's name is not checked ("other root name" still
    // yields the project), while element names are matched exactly.
    const Case cases[] = {
        {"full document", full_document, full_settings()},
        {"empty text", "", Settings{}},
        {"not well-formed", "<Conf_Settings><lastproj><projectname>P</projectname>", Settings{}},
        {"other root name", "<Whatever><lastproj><projectname>P</projectname></lastproj></Whatever>",
         only_project},
        {"declaration and comment before the root",
         "<?xml version=\"1.0\"?><!-- saved by hand --><Conf_Settings><lastproj><projectname>P"
         "</projectname></lastproj></Conf_Settings>",
         only_project},
        {"without lastinternet",
         "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj><lastipadd><ipaddress>"
         "10.0.0.7</ipaddress></lastipadd><lastlang><language>Italiano</language></lastlang></Conf_Settings>",
         only_flags_missing},
        {"flag texts other than exactly 1 are off",
         "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update> 1</enable_update>"
         "<enable_jump_field_tables>1 </enable_jump_field_tables><Double_Click_Auto_Size>true"
         "</Double_Click_Auto_Size></lastinternet></Conf_Settings>",
         internet_only},
        {"element names are case-sensitive",
         "<Conf_Settings><LastProj><projectname>P</projectname></LastProj></Conf_Settings>", Settings{}},
        {"empty elements are empty texts",
         "<Conf_Settings><lastipadd><ipaddress/></lastipadd></Conf_Settings>",
         [] {
             // An empty ipaddress element replaces the default address with an empty text instead
             // of keeping the default.
             Settings s;
             s.IP_Device = "";
             return s;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_settings(c.text), c.expected) << c.name;
    // A document that is not well-formed is not half read: the defaults of a missing file.
    for (const MalformedCase& c : malformed_variants(full_document))
        EXPECT_EQ(parse_settings(c.text), Settings{}) << c.name;
}

// These are the values a missing or unreadable file leads to, so the parse cases above that expect
// Settings{} rely on them.
TEST(Settings, DefaultsAreThoseOfAFirstStart) {
    const Settings s;
    EXPECT_EQ(s.Proj_Name, "");
    EXPECT_EQ(s.IP_Device, "192.168.2.205");
    EXPECT_EQ(s.Cur_Language, "English");
    EXPECT_FALSE(s.En_Internet || s.En_Update || s.En_Jump_Field || s.En_DblClick_AutoSize);
}

// Switched-off flags are still written, as 0, so the layout never depends on the values.
TEST(Settings, WritesTheFixedDocument) {
    Settings s = full_settings();
    s.En_Update = false;
    s.En_DblClick_AutoSize = false;
    EXPECT_EQ(settings_to_xml(s),
              "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
              "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
              "<lastlang><language>Italiano</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>0</enable_update>"
              "<enable_jump_field_tables>1</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

TEST(Settings, RoundTripsThroughTheFile) {
    TempDir dir;
    // Without a file, read_settings gives the defaults and not an error.
    EXPECT_EQ(read_settings(dir.path()), Settings{}) << "missing file";

    // Markup characters, non-ASCII letters, a tab and an empty address must all come back
    // unchanged, so writing has to escape them.
    const Settings odd{"Ünïcode & <project>\t", "", "Deutsch", false, true, false, true};
    // Each write replaces the file left by the one before, so this also covers overwriting.
    for (const Settings& s : {full_settings(), Settings{}, odd}) {
        ASSERT_TRUE(write_settings(dir.path(), s).ok());
        EXPECT_EQ(read_settings(dir.path()), s);
    }
    // XML has no U+0001: it is left out, so that the document stays readable.
    Settings control = odd;
    // The control character is dropped on writing, so the name reads back as "PQ" and the other
    // fields stay as given.
    control.Proj_Name = "P\x01Q";
    ASSERT_TRUE(write_settings(dir.path(), control).ok());
    control.Proj_Name = "PQ";
    EXPECT_EQ(read_settings(dir.path()), control);

    // A settings file far larger than any real one is not read: the defaults of a first start.
    ASSERT_TRUE(write_file_atomic(dir.path() / Settings_File_Name,
                                  settings_to_xml(full_settings()) + std::string(Settings_Max_Bytes, ' '))
                    .ok());
    // The file holds a well-formed document followed by Settings_Max_Bytes blanks, so it exceeds
    // the cap by at least the document's length and is refused despite being readable.
    EXPECT_EQ(read_settings(dir.path()), Settings{});
}

TEST(Settings, AFailedWriteIsReported) {
    TempDir dir;
    // A folder in the place of the file: the new document cannot replace it.
    fs::create_directories(dir.path() / "Veltrano.xml" / "inside");
    const Status st = write_settings(dir.path(), full_settings());
    ASSERT_FALSE(st.ok());
    // The error message names the settings file, so the user can find what blocked the write.
    EXPECT_NE(st.error().message.find("Veltrano.xml"), std::string::npos) << st.error().message;
    EXPECT_TRUE(fs::is_directory(dir.path() / "Veltrano.xml" / "inside"));

    // A target folder that does not exist is not created; the write fails.
    EXPECT_FALSE(write_settings(dir.path() / "missing folder", full_settings()).ok());
}

TEST(Settings, StartPreparesFoldersAndReadsTheSettings) {
    TempDir dir;
    AppState state;
    // The stale name must be cleared by the start when there is no file, not left over from
    // before.
    state.Proj_Name = "stale";
    prepare_start(state, dir.path());
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir.path() / folder)) << folder;
    EXPECT_EQ(state.Path_Projects, dir.path() / "PROJECTS");
    EXPECT_EQ(settings_of(state), Settings{});
    EXPECT_FALSE(update_check_enabled(state));

    ASSERT_TRUE(write_settings(dir.path(), full_settings()).ok());
    // A second start reads the file again, so settings written in the meantime replace the
    // defaults.
    prepare_start(state, dir.path());
    EXPECT_EQ(settings_of(state), full_settings());
    EXPECT_TRUE(update_check_enabled(state));
}

TEST(Settings, UpdateCheckNeedsBothFlags) {
    const struct {
        bool internet, update, enabled;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        AppState s;
        s.En_Internet = c.internet;
        s.En_Update = c.update;
        EXPECT_EQ(update_check_enabled(s), c.enabled) << c.internet << c.update;
    }
}

TEST(Settings, MakerAddressesFollowTheServerSetting) {
    const std::string server = AppState{}.Maker_Server;
    EXPECT_NE(server.find(".example/"), std::string::npos) << "placeholder must stay under .example";
    for (const std::string_view base : {"https://www.tarvex.example/", "http://127.0.0.1:8080"}) {
        const std::string b = base.back() == '/' ? std::string(base) : std::string(base) + "/";
        // The three paths differ in letter case (HOME, Home, home) and are compared exactly, so
        // that casing must be kept.
        EXPECT_EQ(home_page_url(base), b + "HOME/default.asp?frompg=KT40551");
        EXPECT_EQ(download_page_url(base), b + "Home/download/download.asp#MR40551");
        EXPECT_EQ(version_check_url(base), b + "home/download/GetversionSW.asp?nomesw=KT40551");
    }
}

} // namespace
} // namespace kt

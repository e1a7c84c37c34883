// kt40551 decode: a recovered project written whole into a new folder, the proof that it
// compiles to the image, the note of what the image does not keep, and nothing written for an
// image it refuses or a folder that is not free.
#include "cli/tool.h"
#include "image/decode_command.h"
#include "image/recovery.h"
#include "image_fixture.h"
#include "table_project.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

Project sample() {
    TableProject p;
    set(p.parameters, {{"Working_Mode", "1"},
                       {"NTP_Poll_Time", "60"},
                       {"MQTT_Server_URL", "broker.test"},
                       {"TLS_Server_Auth_Certificate", "ca.pem"}});
    p.publish = {async_publish("plant/t", {{"QoS", "1"}, {"Mnemonic", "temperature"}})};
    p.read = {read_row("10.0.0.1", {{"Address", "0"},
                                    {"NPoint", "1"},
                                    {"MaxError", "0"},
                                    {"Position", "0"},
                                    {"Bit", "0"},
                                    {"Index_Topic", "-1"},
                                    {"Mnemonic", "boiler"}})};
    p.certificates = {{"ca.pem", "CA\n"}};
    return p.project();
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DecodeCommand, WritesTheProjectAndNamesWhatTheImageDoesNotKeep) {
    const CompiledProject source(sample());
    TempDir out;
    const fs::path project = out.path() / "Plants" / "Recovered";
    const ToolRun r = run_kt40551({"decode", source.bin().string(), project.string()});
    ASSERT_EQ(r.code, Exit_Ok) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(entries(project), (std::vector<std::string>{
                                    "Certificates", "Certificates/Server_Certificate.pem",
                                    "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml", "ParGen.xml", "bin"}));
    EXPECT_NE(
        r.out.find(
            "Recovered " + project.string() + " from the image in " + source.bin().string() +
            ": working mode 1 (asynchronous), 1 publish topic, 0 subscribe topics, 1 read rule, 0 write "
            "rules, 1 certificate file\n"
            "It compiles to the same bank1.bin and bank2.bin.\n"
            "Not in the image, so set as the windows set them for a new project:\n"
            "  ParGen.xml: Select_Device"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  ModbusTCPM_SetAccess.xml: the mnemonics of the read and write rules\n"),
              std::string::npos)
        << r.out;

    // The recovered project and its source are the same as far as the image goes.
    const ToolRun diff = run_kt40551({"diff", source.dir.dir().string(), project.string()});
    EXPECT_NE(diff.out.find("Mnemonic \"boiler\" -> \"\"\n"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Compiled banks: the same"), std::string::npos) << diff.out;
}

TEST(DecodeCommand, WritesNothingWhenItCannotRecover) {
    const CompiledProject source(sample());
    ProjectDir broken_banks;
    fs::copy(source.bin(), broken_banks.dir() / "image");
    {
        Result<std::string> bank1 = read_file(broken_banks.dir() / "image" / Bank1_File, Test_Read_Limit);
        ASSERT_TRUE(bank1.ok());
        (*bank1)[0x10] = 1; // a reserved byte, and the checksum no longer matches
        broken_banks.put(fs::path("image") / Bank1_File, *bank1);
    }
    TempDir out;
    ProjectDir occupied;
    occupied.put("notes.txt", "mine");
    const struct {
        const char* name;
        fs::path banks;
        fs::path project;
        std::vector<std::string> said;
    } cases[] = {
        {"a broken image",
         broken_banks.dir() / "image",
         out.path() / "new",
         {"the checksum: expected 0x", "\nkt40551 decode: nothing was written\n",
          "kt40551 decode: The image in " + (broken_banks.dir() / "image").string() +
              " cannot be read back: bank1.bin, offset 0x07FC"}},
        {"no bank files", out.path(), out.path() / "new", {"kt40551 decode: Cannot read", "bank1.bin"}},
        {"a project's folder instead of its bin folder",
         source.dir.dir(),
         out.path() / "new",
         {"kt40551 decode: the image of the project " + source.project() + " is in " + source.banks() +
          "\n"}},
        {"a folder that is not empty",
         source.bin(),
         occupied.dir(),
         {"is not empty (it holds \"notes.txt\"); a project is recovered only into a new or empty folder"}},
        {"a file in the way", source.bin(), occupied.dir() / "notes.txt", {"is a file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = entries(occupied.dir());
        const ToolRun r = run_kt40551({"decode", c.banks.string(), c.project.string()});
        EXPECT_EQ(r.code, Exit_Failed);
        EXPECT_EQ(r.out, "");
        for (const std::string& text : c.said)
            EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out.path() / "new"));
        EXPECT_EQ(entries(occupied.dir()), before);
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"decode"},
                                                 {"decode", source.bin().string()},
                                                 {"decode", "--force", "a"},
                                                 {"decode", "a", "b", "c"}}) {
        const ToolRun r = run_kt40551(args);
        EXPECT_EQ(r.code, Exit_Usage);
        EXPECT_NE(r.err.find("usage: kt40551 decode BANK_FOLDER OUT_PROJECT"), std::string::npos);
    }
}

// A project just made by the new-project window holds an empty bin folder: that is free.
TEST(DecodeCommand, TakesAnEmptyFolderOrOneWithAnEmptyBinFolder) {
    const CompiledProject source(sample());
    ProjectDir fresh; // with its empty bin folder
    TempDir empty;
    for (const fs::path& folder : {fresh.dir(), empty.path()}) {
        const ToolRun r = run_kt40551({"decode", source.bin().string(), folder.string()});
        EXPECT_EQ(r.code, Exit_Ok) << r.err;
        EXPECT_TRUE(fs::exists(folder / ParGen_File));
        EXPECT_TRUE(fs::is_directory(folder / Bin_Folder));
    }
}

// Documents that do not give the image back (here: those of another image) are taken away
// again, the folders this made included.
TEST(RecoveredProject, WrittenOnlyWhenItGivesTheImageBack) {
    const CompiledProject a(sample());
    TableProject other;
    set(other.parameters, {{"NTP_Poll_Time", "60"}});
    const CompiledProject b(other.project());
    const Result<Banks> banks_a = read_banks(a.bin());
    const Result<Banks> banks_b = read_banks(b.bin());
    ASSERT_TRUE(banks_a.ok() && banks_b.ok());
    const Result<DecodedImage> decoded_a = Decode_Image(banks_a->bank1, banks_a->bank2);
    ASSERT_TRUE(decoded_a.ok());
    TempDir out;
    const Status s = write_recovered_project(*decoded_a, *banks_b, out.path() / "p");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find(
                  "does not give the image back (it compiles to another bank1.bin from offset 0x"),
              std::string::npos)
        << s.error().message;
    EXPECT_FALSE(fs::exists(out.path() / "p"));
}

TEST(RecoveredProject, BankFoldersAreToldFromProjects) {
    const CompiledProject project(sample());
    ProjectDir copy;
    fs::copy(project.bin(), copy.dir() / "banks");
    fs::copy(project.bin(), copy.dir() / "with_document");
    copy.put(fs::path("with_document") / ParGen_File, "<Par_Gen/>");
    fs::copy_file(project.bin() / Bank1_File, copy.dir() / "bank1_only.bin");
    const std::pair<fs::path, bool> cases[] = {
        {project.bin(), true},      {copy.dir() / "banks", true},
        {project.dir.dir(), false}, {copy.dir() / "with_document", false},
        {copy.dir(), false},        {copy.dir() / "missing", false},
    };
    for (const auto& [folder, banks] : cases)
        EXPECT_EQ(is_bank_folder(folder), banks) << folder;
}

} // namespace
} // namespace kt::test

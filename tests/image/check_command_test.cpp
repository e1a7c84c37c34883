/*
 * Runs the check command on project folders written by ProjectDir and compares its exit code,
 * standard output and standard error with the expected texts. Each of ParGen.xml,
 * MQTT_Set_Topic.xml and ModbusTCPM_SetAccess.xml gets one line on standard output, either ok or
 * its first failure. A document that cannot be read goes to standard error instead, while the
 * others are still checked. The last test calls check_project and first_failure directly, the way
 * the configurator asks before it compiles.
 */
#include "image/check_command.h"

#include "image/project_check.h"
#include "image_fixture.h"
#include "params/pargen_document.h"
#include "shell/text_table.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <optional>

namespace kt::test {
namespace {

namespace fs = std::filesystem;

ToolRun check(std::vector<std::string> args) {
    // Runs cmd_check with these arguments and captures its exit code, standard output and standard
    // error.
    return run_command(cmd_check, std::move(args));
}

std::string pargen_with(const std::vector<std::pair<const char*, const char*>>& changes) {
    ParGenValues v = new_document_values();
    // A new document fails on its empty NTP poll time, as the third case below shows, so every
    // valid document sets 60 before the changes are applied.
    v["NTP_Poll_Time"].text = "60";
    for (const auto& [element, text] : changes)
        v[element].text = text;
    v["Ethernet_EN_GAT"].checked = true;
    return document_text(v);
}

// The line reported when ParGen.xml is absent; the check counts it as a failure, as the exit code
// of the first case shows.
const std::string Missing_Line = "ParGen.xml: missing, so the gateway would get no communication parameters "
                                 "(Ethernet address 0.0.0.0 without DHCP, no MQTT broker); save them once in "
                                 "\"Set Communication\"\n";

// An absent table document passes: the first case has neither table yet prints both ok lines.
const std::string Topics_Ok = "MQTT_Set_Topic.xml: ok\n";
const std::string Access_Ok = "ModbusTCPM_SetAccess.xml: ok\n";

// A publish rule and a read rule linked to it, both valid in every working mode.
const Rows Valid_Publish = {{{"Topic", "plant/t"},
                             {"Retained", "N"},
                             {"QoS", "0"},
                             {"DataType", "Int"},
                             {"Dimension", "2"},
                             {"Position", "0"},
                             {"Template", "$VALUE$"},
                             {"Mnemonic", "m"}}};
// Index_Topic 0 links this read rule to the only publish rule. With Coil Status, Bit 0 passes the
// start-bit check of mode 1, which an empty Bit fails.
const Attrs Valid_Read = {
    {"Enable", "Y"},         {"IP_Address", "10.0.0.1"}, {"Port", "502"}, {"Slave_ID", "1"},
    {"Type", "Coil Status"}, {"Address", "0"},           {"NPoint", "8"}, {"PollTime", "1000"},
    {"MaxError", "0"},       {"Position", "0"},          {"Bit", "0"},    {"Index_Topic", "0"},
    {"Mnemonic", "m"}};

// One line per document on standard output; an unreadable document goes to standard error.
TEST(CheckCommand, ProjectDocuments) {
    // Expected messages are built from the same text table the checks use, by number, rather than
    // copied.
    const TextTable texts;
    struct Case {
        const char* name;
        Project documents;
        int code;
        std::string out;
        const char* err_part; ///< nullptr: nothing on standard error
    };
    const std::string valid = pargen_with({});
    ParGenValues asynchronous = new_document_values();
    asynchronous["NTP_Poll_Time"].text = "60";
    asynchronous["Ethernet_EN_GAT"].checked = true;
    // Position 1 of Working_Mode selects mode 1, where publish rules need a data type and
    // status-type read rules a start bit.
    asynchronous["Working_Mode"].position = 1;
    const std::string async = document_text(asynchronous);
    const std::string topics = topics_doc(Valid_Publish, {});
    const Case cases[] = {
        {"missing document", {}, Exit_Failed, Missing_Line + Topics_Ok + Access_Ok, nullptr},
        {"valid", {.pargen = valid}, Exit_Ok, "ParGen.xml: ok\n" + Topics_Ok + Access_Ok, nullptr},
        {"new document without poll time",
         {.pargen = document_text(new_document_values())},
         Exit_Failed,
         "ParGen.xml: E_NTP_Poll_Time: " + texts.text(618) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        {"gateway part out of range",
         {.pargen = pargen_with({{"Ethernet_GAT2", "300"}})},
         Exit_Failed,
         "ParGen.xml: E_Ethernet_GAT2: " + texts.text(585) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        {"address part out of range",
         {.pargen = pargen_with({{"Ethernet_IP3", "300"}})},
         Exit_Failed,
         "ParGen.xml: E_Ethernet_IP3: " + texts.text(578) + "\n" + Topics_Ok + Access_Ok,
         nullptr},
        {"not well-formed",
         {.pargen = "<Par_Gen><NTP_Poll_Time>60</Par_Gen>"},
         Exit_Failed,
         Topics_Ok + Access_Ok,
         "ParGen.xml is not well-formed XML"},
        // A second block pasted after the root is not checked in part: the whole document is refused.
        {"second block after the root",
         {.pargen = pargen_with({}) + "<Par_Gen><NTP_Poll_Time>0</NTP_Poll_Time></Par_Gen>"},
         Exit_Failed,
         Topics_Ok + Access_Ok,
         "ParGen.xml is not well-formed XML: junk after document element (line 1, column "},
        {"valid tables",
         {.pargen = valid, .topics = topics, .access = access_doc({Valid_Read}, {})},
         Exit_Ok,
         "ParGen.xml: ok\n" + Topics_Ok + Access_Ok,
         nullptr},
        // The working mode decides which columns are checked: mode 1 needs a data type.
        {"publish rule without data type in mode 1",
         {.pargen = async, .topics = topics_doc({without(Valid_Publish[0], "DataType")}, {})},
         Exit_Failed,
         "ParGen.xml: ok\nMQTT_Set_Topic.xml: Error row 1!! [MQTT Publish] Data Type must be selected\n" +
             Access_Ok,
         nullptr},
        {"read rule without topic in mode 0",
         {.pargen = valid,
          .topics = topics,
          .access = access_doc({with(Valid_Read, {{"Index_Topic", "1"}})}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok +
             "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] Select a Topic\n",
         nullptr},
        {"read rule of a status type without start bit in mode 1",
         {.pargen = async, .topics = topics, .access = access_doc({with(Valid_Read, {{"Bit", ""}})}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok +
             "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Read] Bit must be between 0 and 7\n",
         nullptr},
        // An unreadable table document goes to standard error; the others are still checked.
        {"topic row without a required attribute",
         {.pargen = valid,
          .topics = topics_doc({without(Valid_Publish[0], "QoS")}, {}),
          .access = access_doc({}, {})},
         Exit_Failed,
         "ParGen.xml: ok\n",
         "MQTT_Set_Topic.xml, \"MQTT_Publish\" row 1: the required attribute \"QoS\" is missing."},
        {"access document not well-formed",
         {.pargen = valid, .topics = topics, .access = "<A><Modbus_Read>"},
         Exit_Failed,
         "ParGen.xml: ok\n" + Topics_Ok,
         "ModbusTCPM_SetAccess.xml is not well-formed XML"},
    };
    // Each case gets a fresh folder holding only the documents it names.
    for (const Case& c : cases) {
        ProjectDir project(c.documents);
        const ToolRun r = check({project.dir().string()});
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        // Only a part of standard error is compared, because messages there end with positions
        // such as line and column.
        if (c.err_part)
            EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.name << ": " << r.err;
        else
            EXPECT_TRUE(r.err.empty()) << c.name << ": " << r.err;
    }
}

TEST(CheckCommand, ArgumentsAndMissingProject) {
    TempDir dir;
    // Only one argument is accepted: none or two give the usage code.
    EXPECT_EQ(check({}).code, Exit_Usage);
    EXPECT_EQ(check({"a", "b"}).code, Exit_Usage);
    const ToolRun r = check({(dir.path() / "missing").string()});
    EXPECT_EQ(r.code, Exit_Failed);
    // A folder that does not exist fails; it is not taken as an empty project.
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

// The configurator asks with the first failure before it compiles.
TEST(ProjectCheck, FirstFailure) {
    const TextTable texts;
    // Each pair is a ParGen.xml text (nullopt for no document) and the failure expected first
    // (nullopt when the project passes).
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {pargen_with({}), std::nullopt},
        {std::nullopt, Missing_Line.substr(0, Missing_Line.size() - 1)},
        {pargen_with({{"Ethernet_IP3", "300"}}), "ParGen.xml: E_Ethernet_IP3: " + texts.text(578)},
    };
    for (const auto& [pargen, failure] : cases) {
        ProjectDir project({.pargen = pargen});
        // check_project succeeds even for a failing project. The failures live inside the
        // ProjectCheck, and passed() holds exactly when first_failure is empty.
        const Result<ProjectCheck> found = check_project(project.dir(), texts);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(first_failure(*found), failure);
        EXPECT_EQ(passed(*found), !failure);
    }
    ProjectDir broken({.pargen = "<Par_Gen>"});
    // A document that is not well-formed still gives a successful check, whose first failure is
    // the parse message.
    const Result<ProjectCheck> found = check_project(broken.dir(), texts);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(first_failure(*found));
    EXPECT_NE(first_failure(*found)->find("ParGen.xml is not well-formed XML"), std::string::npos);
}

} // namespace
} // namespace kt::test

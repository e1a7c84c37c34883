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
    return run_command(cmd_check, std::move(args));
}

std::string pargen_with(const std::vector<std::pair<const char*, const char*>>& changes) {
    ParGenValues v = new_document_values();
    v["NTP_Poll_Time"].text = "60";
    for (const auto& [element, text] : changes)
        v[element].text = text;
    v["Ethernet_EN_GAT"].checked = true;
    return document_text(v);
}

const std::string Missing_Line = "ParGen.xml: missing, so the gateway would get no communication parameters "
                                 "(Ethernet address 0.0.0.0 without DHCP, no MQTT broker); save them once in "
                                 "\"Set Communication\"\n";

// One line per document on standard output; an unreadable document goes to standard error.
TEST(CheckCommand, ProjectDocuments) {
    const TextTable texts;
    struct Case {
        const char* name;
        std::optional<std::string> pargen;
        int code;
        std::string out;
        const char* err_part; ///< nullptr: nothing on standard error
    };
    const Case cases[] = {
        {"missing document", std::nullopt, Exit_Failed, Missing_Line, nullptr},
        {"valid", pargen_with({}), Exit_Ok, "ParGen.xml: ok\n", nullptr},
        {"new document without poll time", document_text(new_document_values()), Exit_Failed,
         "ParGen.xml: E_NTP_Poll_Time: " + texts.text(618) + "\n", nullptr},
        {"gateway part out of range", pargen_with({{"Ethernet_GAT2", "300"}}), Exit_Failed,
         "ParGen.xml: E_Ethernet_GAT2: " + texts.text(585) + "\n", nullptr},
        {"address part out of range", pargen_with({{"Ethernet_IP3", "300"}}), Exit_Failed,
         "ParGen.xml: E_Ethernet_IP3: " + texts.text(578) + "\n", nullptr},
        {"not well-formed", "<Par_Gen><NTP_Poll_Time>60</Par_Gen>", Exit_Failed, "",
         "ParGen.xml is not well-formed XML"},
        // A second block pasted after the root is not checked in part: the whole document is refused.
        {"second block after the root",
         pargen_with({}) + "<Par_Gen><NTP_Poll_Time>0</NTP_Poll_Time></Par_Gen>", Exit_Failed, "",
         "ParGen.xml is not well-formed XML: junk after document element (line 1, column "},
    };
    for (const Case& c : cases) {
        ProjectDir project({.pargen = c.pargen});
        const ToolRun r = check({project.dir().string()});
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        if (c.err_part)
            EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.name << ": " << r.err;
        else
            EXPECT_TRUE(r.err.empty()) << c.name << ": " << r.err;
    }
}

TEST(CheckCommand, ArgumentsAndMissingProject) {
    TempDir dir;
    EXPECT_EQ(check({}).code, Exit_Usage);
    EXPECT_EQ(check({"a", "b"}).code, Exit_Usage);
    const ToolRun r = check({(dir.path() / "missing").string()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

// The configurator asks with the first failure before it compiles.
TEST(ProjectCheck, FirstFailure) {
    const TextTable texts;
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {pargen_with({}), std::nullopt},
        {std::nullopt, Missing_Line.substr(0, Missing_Line.size() - 1)},
        {pargen_with({{"Ethernet_IP3", "300"}}), "ParGen.xml: E_Ethernet_IP3: " + texts.text(578)},
    };
    for (const auto& [pargen, failure] : cases) {
        ProjectDir project({.pargen = pargen});
        const Result<ProjectCheck> found = check_project(project.dir(), texts);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(first_failure(*found), failure);
        EXPECT_EQ(passed(*found), !failure);
    }
    ProjectDir broken({.pargen = "<Par_Gen>"});
    const Result<ProjectCheck> found = check_project(broken.dir(), texts);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(first_failure(*found));
    EXPECT_NE(first_failure(*found)->find("ParGen.xml is not well-formed XML"), std::string::npos);
}

} // namespace
} // namespace kt::test

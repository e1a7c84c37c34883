/*
 * Tests the check command by running it through run_command with an argument list and then
 * inspecting the exit code, standard output and standard error. The project test rewrites one
 * ParGen.xml several times in a row, so each step starts from the values saved in the step before.
 * The second test covers a wrong argument count and a project directory that does not exist.
 */
#include "params/check_command.h"

#include "common/files.h"
#include "params/pargen_document.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <sstream>

namespace kt {
namespace {

// Lets each test pass only the argument vector, since every call runs cmd_check.
ToolRun check(std::vector<std::string> args) {
    return run_command(cmd_check, std::move(args));
}

TEST(CheckCommand, ProjectDocuments) {
    TempDir dir;
    const auto doc = dir.path() / "ParGen.xml";
    const std::string project = dir.path().string();

    // No document yet: the new-document values lack the NTP poll time.
    ToolRun r = check({project});
    EXPECT_EQ(r.code, Exit_Failed);
    // The expected message is built from the same TextTable entry the command uses, so the test
    // compares against the table's wording rather than a copied string.
    EXPECT_EQ(r.out, "ParGen.xml: E_NTP_Poll_Time: " + TextTable().text(618) + "\n");

    ParGenValues v = new_document_values();
    v["NTP_Poll_Time"].text = "60";
    ASSERT_TRUE(save_pargen(v, doc).ok());
    r = check({project});
    EXPECT_EQ(r.code, Exit_Ok);
    EXPECT_EQ(r.out, "ParGen.xml: ok\n");

    // With the gateway enabled, the value 300 in GAT2 makes the check fail, and the failure is
    // reported against control E_Ethernet_GAT2.
    v["Ethernet_GAT2"].text = "300";
    v["Ethernet_EN_GAT"].checked = true;
    ASSERT_TRUE(save_pargen(v, doc).ok());
    r = check({project});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_EQ(r.out, "ParGen.xml: E_Ethernet_GAT2: " + TextTable().text(585) + "\n");

    // NTP_Poll_Time is never closed, so parsing fails before any value check. The error goes to
    // stderr and stdout stays empty.
    ASSERT_TRUE(write_file_atomic(doc, "<Par_Gen><NTP_Poll_Time>60</Par_Gen>").ok());
    r = check({project});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("ParGen.xml is not well-formed XML"), std::string::npos) << r.err;
}

TEST(CheckCommand, ArgumentsAndMissingProject) {
    TempDir dir;
    EXPECT_EQ(check({}).code, Exit_Usage);
    EXPECT_EQ(check({"a", "b"}).code, Exit_Usage);
    const ToolRun r = check({(dir.path() / "missing").string()});
    EXPECT_EQ(r.code, Exit_Failed);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

} // namespace
} // namespace kt

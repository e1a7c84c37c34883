#include "cli/tool.h"

#include "params/pargen_document.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>

namespace kt {
namespace {

ToolRun run(const std::vector<std::string>& args) {
    return run_kt40551(args);
}

TEST(Tool, HelpAndUsageErrors) {
    for (const char* word : {"help", "--help"}) {
        const ToolRun r = run({word});
        EXPECT_EQ(r.code, Exit_Ok);
        EXPECT_NE(r.out.find("kt40551 compile [--force] PROJECT_DIR"), std::string::npos);
        EXPECT_TRUE(r.err.empty());
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"frobnicate"}, {"help", "extra"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, Exit_Usage);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

// Takes a few bytes and then fails, as a full disk or a closed pipe does.
class FullBuffer : public std::streambuf {
public:
    FullBuffer() { setp(room_, room_ + sizeof room_); }

protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    int sync() override { return -1; }

private:
    char room_[16];
};

// Every command reports an output that cannot be written and fails, also when it did its
// work otherwise.
TEST(Tool, OutputThatCannotBeWrittenFails) {
    TempDir project;
    std::filesystem::create_directories(project.path() / "bin");
    ParGenValues values = new_document_values();
    values["NTP_Poll_Time"].text = "60";
    ASSERT_TRUE(save_pargen(values, project.path() / "ParGen.xml").ok());
    const std::string folder = project.path().string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"help"}, {"texts"}, {"check", folder}, {"compile", folder}}) {
        ASSERT_EQ(run(args).code, Exit_Ok) << args[0];
        FullBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(run_tool(args, out, err), Exit_Failed) << args[0];
        EXPECT_NE(err.str().find("kt40551 " + args[0] + ": the output could not be written"),
                  std::string::npos)
            << args[0] << ": " << err.str();
    }
}

} // namespace
} // namespace kt

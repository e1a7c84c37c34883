#include "cli/tool.h"

#include "test_support/tool_run.h"

#include <gtest/gtest.h>
#include <sstream>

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

} // namespace
} // namespace kt

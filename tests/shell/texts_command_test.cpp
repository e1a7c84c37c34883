/*
 * Runs the tool's texts command in process and checks its exit code, its output and its error
 * stream. The cases cover usage errors, an unreadable --language file, the built-in table printed
 * as a language file, a round trip of that output through the text-table loader, and an output
 * stream that fails.
 */
#include "cli/tool.h"
#include "shell/text_table.h"

#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kt {
namespace {

// Every test goes through this wrapper, which returns the exit code with the out and err texts.
ToolRun run(const std::vector<std::string>& args) {
    return run_kt40551(args);
}

TEST(TextsCommand, UsageErrors) {
    // The argument lists are an unknown option, --language without a value, a bare file name, an
    // extra argument and a repeated --language. Each must give Exit_Usage with a message on err
    // and nothing on out.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"texts", "--bogus"},
                                                 {"texts", "--language"},
                                                 {"texts", "file.lng"},
                                                 {"texts", "--language", "a.lng", "extra"},
                                                 {"texts", "--language", "a.lng", "--language", "b.lng"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, Exit_Usage) << args.back();
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(TextsCommand, UnreadableLanguageFile) {
    TempDir dir;
    // A missing file and a directory both fail, and the error names the path.
    for (const std::filesystem::path& file : {dir.path() / "missing.lng", dir.path()}) {
        const ToolRun r = run({"texts", "--language", file.string()});
        EXPECT_EQ(r.code, Exit_Failed);
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(TextsCommand, PrintsTheBuiltInTable) {
    const ToolRun r = run({"texts"});
    ASSERT_EQ(r.code, Exit_Ok) << r.err;
    // The output starts with the three-byte UTF-8 BOM, which is cut off before the lines are
    // split.
    ASSERT_TRUE(r.out.starts_with("\xEF\xBB\xBF"));
    std::istringstream lines(r.out.substr(3));
    std::string line;
    int count = 0, last = -1;
    while (std::getline(lines, line)) {
        // getline splits at LF, so a CR left at each line's end shows CR LF line endings.
        ASSERT_TRUE(line.ends_with('\r')) << line;
        ASSERT_TRUE(line.starts_with("STR")) << line;
        const int index = std::stoi(line.substr(3));
        // Indexes strictly rise, so each entry appears once and in order.
        EXPECT_GT(index, last);
        last = index;
        ++count;
    }
    const TextTable english;
    // There is one line for each entry that is not a single blank.
    EXPECT_EQ(count, std::count_if(english.texts().begin(), english.texts().end(),
                                   [](const std::string& t) { return t != " "; }));
    // Entry 9's trailing blank is kept by wrapping the text in pilcrows. Entry 5102, a single
    // blank, is left out.
    EXPECT_NE(r.out.find("STR9 = \xC2\xB6None Configuration Opened \xC2\xB6\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("STR5247 = Insert the CA Certificate for the Client\r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("STR5102 "), std::string::npos);
}

// The output of `texts --language FILE`, loaded as a language file, gives the table that FILE gave.
TEST(TextsCommand, OutputReadsBackAsTheSameTable) {
    TempDir dir;
    const auto file = dir.path() / "Test.lng";
    {
        std::ofstream lng(file, std::ios::binary);
        lng << "\xEF\xBB\xBF";
        for (int i = 0; i < Text_Bound; ++i) {
            // The seven kinds of line cycle by i % 7: plain text, pilcrows with a comment, '=' and
            // a pilcrow inside the text, an empty text, UTF-8 letters, a single blank, and no line
            // at all.
            switch (i % 7) {
            case 0:
                lng << "STR" << i << " = Text " << i << "\r\n";
                break;
            case 1:
                lng << "STR" << i << " = \xC2\xB6 lead and trail " << i << " \xC2\xB6 /#/ note\n";
                break;
            case 2:
                lng << "STR" << i
                    << " = a=b\xC2\xB6"
                       "c "
                    << i << "\r";
                break;
            case 3:
                lng << "STR" << i << " = \xC2\xB6\xC2\xB6\n";
                break;
            case 4:
                lng << "STR" << i << " = caf\xC3\xA9 \xE2\x82\xAC\n";
                break;
            case 5:
                lng << "STR" << i << " = \xC2\xB6 \xC2\xB6\n"; // a single blank, also over an English text
                break;
            default:
                break; // stays English
            }
        }
        // An index above the bound, which the loader ignores.
        lng << "STR5100 = not for a language file\n";
    }
    const ToolRun r = run({"texts", "--language", file.string()});
    ASSERT_EQ(r.code, Exit_Ok) << r.err;

    TextTable expected, read;
    expected.Load_Lng(file);
    // 1 % 7 == 1, so entry 1 has the pilcrow-wrapped text with its blanks kept.
    ASSERT_EQ(expected[1], " lead and trail 1 ");
    // 12 % 7 == 5, so entry 12 is a single blank over an English text that is not one. The written
    // output must carry that blank, although English entries that are a single blank are omitted.
    ASSERT_EQ(expected[12], " ");
    ASSERT_NE(TextTable()[12], " ");
    read.Load_Lng_Bytes(r.out);
    for (int i = 0; i < Text_Bound; ++i)
        ASSERT_EQ(read[i], expected[i]) << "entry " << i;
    // STR5100 is not carried into the output.
    EXPECT_EQ(read[5100], " ");
}

TEST(TextsCommand, OutputFailureIsReported) {
    // An ostream with no stream buffer is in a bad state, so every write to it fails.
    std::ostream broken(nullptr);
    std::ostringstream err;
    EXPECT_EQ(run_tool({"texts"}, broken, err), Exit_Failed);
    EXPECT_FALSE(err.str().empty());
}

} // namespace
} // namespace kt

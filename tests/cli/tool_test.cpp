/*
 * Runs the kt40551 command-line tool through run_kt40551 and run_tool and checks its exit codes
 * and what it writes to standard output and standard error. The help tests compare the 'help'
 * listing line by line against each command's own 'help COMMAND' text, so the two outputs must
 * keep the same layout. The version test ties the output to SW_Version. A stream buffer that
 * refuses further writes once sixteen bytes are taken checks that each command turns a failed
 * write into Exit_Failed.
 */
#include "cli/tool.h"

#include "common/text.h"
#include "params/pargen_document.h"
#include "shell/product.h"
#include "test_support/temp_dir.h"
#include "test_support/tool_run.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>

namespace kt {
namespace {

// A short name for run_kt40551, which returns the exit code and both captured output texts in a
// ToolRun.
ToolRun run(const std::vector<std::string>& args) {
    return run_kt40551(args);
}

TEST(Tool, HelpAndUsageErrors) {
    // Both spellings must give the listing on standard output, with nothing on standard error.
    for (const char* word : {"help", "--help"}) {
        const ToolRun r = run({word});
        EXPECT_EQ(r.code, Exit_Ok);
        EXPECT_NE(r.out.find("kt40551 compile [--force] PROJECT_DIR"), std::string::npos);
        EXPECT_TRUE(r.err.empty());
    }
    // The three usage errors are no arguments, an unknown command word and help with an extra
    // argument. Each must fail with Exit_Usage, explain itself only on standard error and leave
    // standard output empty.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"frobnicate"}, {"help", "extra"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, Exit_Usage);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

// getline splits at each '\n'. A trailing newline gives no empty last line, but a blank line
// inside gives an empty string, and the loop below relies on that to find the end of the command
// list.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// 'kt40551 help' gives every command of the tool one line, its usage and the first line of
// what 'kt40551 help COMMAND' says about it, and each further form of its usage (a form with
// options of its own) a line below; the completion and the manual page rely on both.
TEST(Tool, HelpListsEveryCommandOnOneLine) {
    const ToolRun r = run({"help"});
    ASSERT_EQ(r.code, Exit_Ok);
    // rfind at position 0 is a starts-with test, so the first line must begin with "kt40551
    // VERSION - ".
    EXPECT_EQ(r.out.rfind("kt40551 " + std::string(SW_Version) + " - ", 0), 0u) << r.out;
    const std::vector<std::string> lines = lines_of(r.out);
    auto line = std::find(lines.begin(), lines.end(), "Commands:");
    ASSERT_NE(line, lines.end()) << r.out;
    const std::string prefix = "  kt40551 ";
    // Takes the word after the prefix up to the next space. For "  kt40551 compile [--force]
    // PROJECT_DIR  ..." it gives "compile". When no space follows, find returns npos and substr
    // takes the rest of the line.
    auto name_of = [&](const std::string& l) {
        return l.substr(prefix.size(), l.find(' ', prefix.size()) - prefix.size());
    };
    std::vector<std::string> names;
    // The list ends at the first empty line or at the end of the output. Each pass consumes a
    // command's line plus one line per further usage form, so a line here without the prefix is a
    // stray continuation.
    for (++line; line != lines.end() && !line->empty();) {
        ASSERT_EQ(line->rfind(prefix, 0), 0u) << "a continuation line: " << *line;
        const std::string name = name_of(*line);
        names.push_back(name);

        const ToolRun about = run({"help", name});
        ASSERT_EQ(about.code, Exit_Ok) << name;
        const std::vector<std::string> text = lines_of(about.out);
        // The help text needs at least the usage line, a blank line and the summary line.
        ASSERT_GE(text.size(), 3u) << about.out;
        ASSERT_EQ(text[0].rfind("Usage: kt40551 " + name, 0), 0u) << about.out;
        std::vector<std::string> forms = {text[0].substr(std::string("Usage: kt40551 ").size())};
        std::size_t at = 1;
        // Further usage forms are indented by seven spaces, the width of "Usage: ", and must name
        // the same command followed by a space.
        for (; at < text.size() && text[at].rfind("       kt40551 " + name + " ", 0) == 0; ++at)
            forms.push_back(text[at].substr(std::string("       kt40551 ").size()));
        // at now points at the blank line after the forms and at + 1 at the summary, so both lines
        // must exist.
        ASSERT_LT(at + 1, text.size()) << about.out;
        EXPECT_TRUE(text[at].empty()) << about.out;
        const std::string summary(trim(text[at + 1]));
        // The listing line must start with the first usage form plus two spaces and end with two
        // spaces plus the summary.
        EXPECT_EQ(line->rfind(prefix + forms[0] + "  ", 0), 0u) << *line;
        EXPECT_TRUE(line->ends_with("  " + summary)) << *line << " / " << summary;
        // Each further form must stand alone on the following line, exactly as the prefix followed
        // by the form.
        for (std::size_t i = 1; i < forms.size(); ++i) {
            ++line;
            ASSERT_NE(line, lines.end());
            EXPECT_EQ(*line, prefix + forms[i]) << name;
        }
        ++line;
    }
    // A count of exactly 1 catches both a missing command and one listed twice.
    for (const char* command : {"compile", "check", "export", "import", "texts", "try", "help", "--version"})
        EXPECT_EQ(std::count(names.begin(), names.end(), command), 1) << command;

    const ToolRun unknown = run({"help", "frobnicate"});
    EXPECT_EQ(unknown.code, Exit_Usage);
    EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos) << unknown.err;
    EXPECT_TRUE(unknown.out.empty());
}

// 'kt40551 COMMAND --help' says what 'kt40551 help COMMAND' says and runs nothing, wherever
// --help stands among the arguments.
TEST(Tool, HelpOfEachCommand) {
    TempDir project;
    // --help stands first, after a project path, after a subcommand word, and before other
    // arguments. Each case must print exactly what 'help' prints for its first word.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"compile", "--help"},
                                                 {"check", project.path().string(), "--help"},
                                                 {"try", "mqtt", "--help"},
                                                 {"export", "--help", "x", "y", "z"},
                                                 {"help", "--help"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, Exit_Ok) << args[0];
        EXPECT_EQ(r.out, run({"help", args[0]}).out) << args[0];
        EXPECT_TRUE(r.err.empty()) << args[0] << ": " << r.err;
    }
    // No bin folder appeared in the project, so none of the commands ran.
    EXPECT_FALSE(std::filesystem::exists(project.path() / "bin"));
}

TEST(Tool, VersionOfTheBuild) {
    const ToolRun r = run({"--version"});
    EXPECT_EQ(r.code, Exit_Ok);
    EXPECT_EQ(r.out, "kt40551 " + std::string(SW_Version) + "\n");
    // Anything after --version is a usage error.
    EXPECT_EQ(run({"--version", "extra"}).code, Exit_Usage);
}

// Takes a few bytes and then fails, as a full disk or a closed pipe does.
class FullBuffer : public std::streambuf {
public:
    // The put area is the 16-byte array. Once it is full, overflow returns eof so the stream sets
    // badbit, and sync returning -1 makes a flush fail as well.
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
    // The project gets a bin folder and a saved ParGen.xml, so check and compile succeed. The
    // first assertion in the loop confirms each command passes with a normal output, which leaves
    // the output as the only cause of the later failure.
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
        // run_tool writes to the caller's streams. Its error message must name the command that
        // failed.
        EXPECT_EQ(run_tool(args, out, err), Exit_Failed) << args[0];
        EXPECT_NE(err.str().find("kt40551 " + args[0] + ": the output could not be written"),
                  std::string::npos)
            << args[0] << ": " << err.str();
    }
}

} // namespace
} // namespace kt

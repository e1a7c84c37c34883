// The report's page read back as the blocks of its print layout: every text in order, with what
// it is and how it stands out.
#include "report/print_blocks.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using Kind = PrintBlock::Kind;

// The page mixes every element print_blocks must handle. Runs of spaces and a newline inside the
// muted paragraph collapse to one space, &amp; becomes "&", and the style, the SVG's title and its
// text give no block of their own. Each section after the first starts a new page.
TEST(PrintBlocks, ReadEveryTextOfThePage) {
    const Result<std::vector<PrintBlock>> blocks = print_blocks(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>p { }</style></head>\n<body>\n"
        "<section class=\"first\"><h1>Acceptance report: A &amp; B</h1><p class=\"muted\">sub  title\n"
        "here</p><h3>Bank files</h3><table><thead><tr><th>File</th><th>SHA-256</th></tr></thead><tbody>\n"
        "<tr><td>bank1.bin</td><td class=\"hash\">ab12</td></tr>\n<tr><td>&lt;x&gt;</td><td></td></tr>\n"
        "</tbody></table></section>\n"
        "<section><h2>Data map</h2><div class=\"picture\"><svg width=\"10\"><title>Data map</title>"
        "<text>label</text></svg></div><p class=\"warning\">warning: w</p></section>\n"
        "<section><h2>Result</h2><table class=\"signatures\"><thead><tr><th>Role</th></tr></thead><tbody>"
        "<tr><td class=\"passed x\">Engineer</td></tr></tbody></table></section>\n</body>\n</html>\n");
    // ASSERT rather than EXPECT, so an error result is never dereferenced below.
    ASSERT_TRUE(blocks.ok()) << blocks.error().message;
    const struct {
        Kind kind;
        const char* text;
        PrintTone tone;
        bool new_page;
    } expected[] = {
        {Kind::Title, "Acceptance report: A & B", PrintTone::Plain, false},
        {Kind::Paragraph, "sub title here", PrintTone::Muted, false},
        {Kind::Subheading, "Bank files", PrintTone::Plain, false},
        {Kind::Table, "", PrintTone::Plain, false},
        {Kind::Heading, "Data map", PrintTone::Plain, true},
        {Kind::Picture, "", PrintTone::Plain, false},
        {Kind::Paragraph, "warning: w", PrintTone::Warning, false},
        {Kind::Heading, "Result", PrintTone::Plain, true},
        {Kind::Table, "", PrintTone::Plain, false},
    };
    // Sizes are compared first so that expected[i] is valid for every block in the loop.
    ASSERT_EQ(blocks->size(), std::size(expected));
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const PrintBlock& b = (*blocks)[i];
        // Streaming i names the block that failed.
        EXPECT_EQ(b.kind, expected[i].kind) << i;
        EXPECT_EQ(b.text.text, expected[i].text) << i;
        EXPECT_EQ(b.text.tone, expected[i].tone) << i;
        EXPECT_EQ(b.new_page, expected[i].new_page) << i;
    }
    // Block 3 is the bank table in expected. Class hash makes its second column mono, &lt;x&gt; is
    // decoded, and the empty td still yields an empty cell.
    const PrintTable& banks = (*blocks)[3].table;
    ASSERT_EQ(banks.head.size(), 2u);
    EXPECT_EQ(banks.head[1].text, "SHA-256");
    ASSERT_EQ(banks.rows.size(), 2u);
    EXPECT_TRUE(banks.rows[0][1].mono);
    EXPECT_FALSE(banks.rows[0][0].mono);
    EXPECT_EQ(banks.rows[1][0].text, "<x>");
    EXPECT_EQ(banks.rows[1][1].text, "");
    EXPECT_FALSE(banks.signatures);
    const PrintTable& signatures = (*blocks)[8].table;
    // Class signatures sets the flag, and the class list "passed x" still yields the Passed tone.
    EXPECT_TRUE(signatures.signatures);
    EXPECT_EQ(signatures.rows[0][0].tone, PrintTone::Passed);
}

// A page without a body and a paragraph that is never closed are both refused.
TEST(PrintBlocks, RefuseAPageTheyCannotRead) {
    EXPECT_FALSE(print_blocks("<html><head></head></html>").ok());
    EXPECT_FALSE(print_blocks("<body><p>open</body>").ok());
}

} // namespace
} // namespace kt

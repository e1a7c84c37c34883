// The print layout of the report's blocks at its edges: words too long for their column, a row
// taller than a page, a heading near a page's foot, a picture larger than a page, Cancel.
#include "report/print_layout.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>

namespace kt {
namespace {

namespace pp = print_page;

PrintBlock text_block(PrintBlock::Kind kind, std::string text) {
    PrintBlock b;
    b.kind = kind;
    b.text.text = std::move(text);
    return b;
}

PrintBlock table_block(std::vector<std::string> head, std::vector<std::vector<std::string>> rows) {
    PrintBlock b;
    b.kind = PrintBlock::Kind::Table;
    for (std::string& h : head)
        b.table.head.push_back({std::move(h)});
    for (std::vector<std::string>& row : rows) {
        b.table.rows.emplace_back();
        for (std::string& cell : row)
            b.table.rows.back().push_back({std::move(cell)});
    }
    return b;
}

struct PrintLayout : ::testing::Test {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<PrintFonts> fonts;
    std::atomic<bool> cancel{false};

    void SetUp() override {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(1200);
        fonts = std::make_unique<PrintFonts>(writer.get());
    }
    std::vector<PrintPage> lay_out(const std::vector<PrintBlock>& blocks, const PrintPicture& picture = {}) {
        return lay_out_pages(blocks, picture, *fonts, cancel, {});
    }
    static bool within_body(const PrintPage& page) {
        for (const PlacedText& t : page.texts)
            if (t.at.y() < pp::Top || t.at.y() > pp::Body_Bottom || t.at.x() < pp::Left - 0.01)
                return false;
        return true;
    }
};

// A word stays whole where its line can hold it; a longer one breaks after its "/" or "_"
// where it has them and between characters only where it has none; nothing is lost.
TEST_F(PrintLayout, WordsBreakOnlyWhereTheyMust) {
    const int font = fonts->id(9);
    const struct {
        std::string text;
        double width;
        std::vector<std::string> lines; ///< empty: lines broken after "/" or "_"
    } cases[] = {
        {"Messages MQTT_Publish", 200, {"Messages MQTT_Publish"}},
        {"Messages MQTT_Publish", 70, {"Messages", "MQTT_Publish"}},
        {"plant/line12/value700/state/of/the/pump/in/the/north/hall", 60, {}},
        {"MQTT_Publish_Topic_Table_Of_The_Second_Plant", 55, {}},
        {std::string(40, 'x'), 50, {}},
    };
    for (const auto& c : cases) {
        const std::vector<QString> lines = wrap_words(QString::fromStdString(c.text), font, c.width, *fonts);
        const bool one_word = c.text.find(' ') == std::string::npos;
        QString joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(fonts->width(font, lines[i]), c.width + 0.01) << lines[i].toStdString();
            joined += (joined.isEmpty() || one_word ? "" : " ") + lines[i];
            const bool breaks = c.text.find_first_of("/_") != std::string::npos;
            if (i + 1 < lines.size() && one_word && breaks) {
                EXPECT_TRUE(lines[i].endsWith(u'/') || lines[i].endsWith(u'_')) << lines[i].toStdString();
            }
        }
        EXPECT_EQ(joined.toStdString(), c.text);
        if (!c.lines.empty()) {
            std::vector<std::string> got;
            for (const QString& l : lines)
                got.push_back(l.toStdString());
            EXPECT_EQ(got, c.lines) << c.text;
        } else {
            EXPECT_GE(lines.size(), 3u) << c.text;
        }
    }
}

// A row taller than a page is the one row that runs on over pages, line by line, under the
// table's header on each; every word of it is printed once, within the page's text area.
TEST_F(PrintLayout, RowTallerThanAPageRunsOn) {
    std::string text;
    for (int i = 1; i <= 1500; ++i)
        text += "word" + std::to_string(i) + " ";
    text.pop_back();
    const std::vector<PrintPage> pages =
        lay_out({table_block({"Item", "Value"}, {{"short", "before"}, {"long", text}, {"short", "after"}})});
    ASSERT_GE(pages.size(), 2u);
    std::string printed;
    for (const PrintPage& page : pages) {
        EXPECT_TRUE(within_body(page));
        ASSERT_FALSE(page.texts.empty());
        EXPECT_EQ(page.texts.front().text, QStringLiteral("Item"));
        for (const PlacedText& t : page.texts)
            if (t.text.startsWith(QStringLiteral("word")))
                printed += t.text.toStdString() + " ";
    }
    EXPECT_EQ(printed, text + " ");
}

// A heading goes to the next page with the start of what it heads: wherever the text before
// it ends, the heading stands on the page of the table's first row, above it.
TEST_F(PrintLayout, HeadingKeepsWithItsTable) {
    int moved = 0;
    for (int lines = 20; lines < 90; ++lines) {
        std::vector<PrintBlock> blocks;
        for (int i = 0; i < lines; ++i)
            blocks.push_back(text_block(PrintBlock::Kind::Paragraph, "Line " + std::to_string(i)));
        blocks.push_back(text_block(PrintBlock::Kind::Subheading, "The heading"));
        blocks.push_back(table_block({"Item", "Value"}, {{"first", "row"}, {"second", "row"}}));
        const std::vector<PrintPage> pages = lay_out(blocks);
        std::optional<std::pair<std::size_t, double>> heading, first_row;
        for (std::size_t p = 0; p < pages.size(); ++p)
            for (const PlacedText& t : pages[p].texts) {
                if (t.text == QStringLiteral("The heading"))
                    heading = {p, t.at.y()};
                if (t.text == QStringLiteral("first"))
                    first_row = {p, t.at.y()};
            }
        ASSERT_TRUE(heading && first_row) << lines;
        EXPECT_EQ(heading->first, first_row->first) << lines << " lines before the heading";
        EXPECT_LT(heading->second, first_row->second);
        moved += heading->first > 0 && heading->second < pp::Top + 20 ? 1 : 0;
    }
    // Where it would have stood at the foot with no room for the table below it, it moved.
    EXPECT_GE(moved, 2) << "no case put the heading near the foot of a page";
}

// A picture larger than a page is printed in parts, each within the text area, cut where the
// picture is best cut when that is on the part's page; a picture wider than the text width is
// printed in parts side by side, each as wide as the text at most.
TEST_F(PrintLayout, PictureLargerThanAPageIsPrintedInParts) {
    std::vector<PrintBlock> blocks{text_block(PrintBlock::Kind::Heading, "Data map"),
                                   PrintBlock{PrintBlock::Kind::Picture, {}, {}, false}};
    const std::vector<PrintPage> tall = lay_out(blocks, PrintPicture{QSizeF(600, 2000), {850}});
    std::vector<QRectF> sources;
    for (const PrintPage& page : tall)
        for (const PlacedPicture& p : page.pictures) {
            sources.push_back(p.source);
            EXPECT_GE(p.target.top(), pp::Top - 0.01);
            EXPECT_LE(p.target.bottom(), pp::Body_Bottom + 0.01);
            EXPECT_NEAR(p.target.height(), p.source.height() * pp::Picture_Scale, 0.01);
        }
    ASSERT_GE(sources.size(), 3u);
    EXPECT_EQ(sources[0], QRectF(0, 0, 600, 850));
    EXPECT_EQ(sources.back().bottom(), 2000);
    for (std::size_t i = 1; i < sources.size(); ++i)
        EXPECT_EQ(sources[i].top(), sources[i - 1].bottom());
    EXPECT_EQ(tall[0].texts.front().text, QStringLiteral("Data map"));

    const std::vector<PrintPage> wide = lay_out(blocks, PrintPicture{QSizeF(1500, 300), {}});
    double covered = 0;
    for (const PrintPage& page : wide)
        for (const PlacedPicture& p : page.pictures) {
            EXPECT_LE(p.target.width(), pp::Body_Width + 0.01);
            covered += p.source.width();
        }
    EXPECT_EQ(covered, 1500);
}

// Cancel stops the layout: no pages.
TEST_F(PrintLayout, CancelGivesNoPages) {
    std::vector<std::vector<std::string>> rows(500, {"a", "b"});
    cancel = true;
    EXPECT_TRUE(lay_out({table_block({"A", "B"}, rows)}).empty());
}

} // namespace
} // namespace kt

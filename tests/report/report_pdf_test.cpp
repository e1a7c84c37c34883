// The acceptance report's PDF of the largest project the table windows allow, read back through
// its text layer (pdftotext -bbox, poppler-utils) and its pixels (pdftoppm): laid out for print.
#include "report/report_print.h"

#include "common/files.h"
#include "report/large_report_project.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kt {
namespace {

namespace fs = std::filesystem;

constexpr double Page_Width = 595.276, Page_Height = 841.89;
constexpr double Left_Margin = 42.52, Footer_Top = Page_Height - 56.69;

struct Word {
    int page;
    double x0, y0, x1, y1;
    std::string text;
};

std::string unescape(std::string s) {
    for (const auto& [entity, c] : std::initializer_list<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}})
        for (std::size_t at = s.find(entity); at != std::string::npos; at = s.find(entity, at + c.size()))
            s.replace(at, entity.size(), c);
    return s;
}

double attribute(const std::string& line, const char* name) {
    const std::size_t at = line.find(std::string(name) + "=\"");
    return at == std::string::npos ? 0 : std::stod(line.substr(at + std::strlen(name) + 2));
}

// Every word of the PDF with its page (from 1) and box in points, as pdftotext -bbox gives them.
std::vector<Word> pdf_words(const fs::path& pdf, const QString& pdftotext) {
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-bbox"), path_qs(pdf), QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(120000));
    const std::string out = run.readAllStandardOutput().toStdString();
    std::vector<Word> words;
    int page = 0;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.find("<page ") != std::string::npos)
            ++page;
        const std::size_t open = line.find("<word ");
        if (open == std::string::npos)
            continue;
        const std::size_t text = line.find('>', open) + 1;
        words.push_back({page, attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                         attribute(line, "yMax"), unescape(line.substr(text, line.find("</word>") - text))});
    }
    return words;
}

// The words of the page's text as a reader sees it: no markup, no picture.
std::vector<std::string> html_words(std::string html) {
    for (const char* element : {"style", "title", "svg"})
        for (std::size_t at = html.find(std::string("<") + element); at != std::string::npos;
             at = html.find(std::string("<") + element, at)) {
            const std::string close = std::string("</") + element + ">";
            html.erase(at, html.find(close, at) + close.size() - at);
        }
    std::string text;
    bool in_tag = false;
    for (const char c : html) {
        if (c == '<')
            in_tag = true;
        else if (c == '>') {
            in_tag = false;
            text += ' ';
        } else if (!in_tag)
            text += c;
    }
    text = unescape(text);
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else
            word += c;
    }
    return words;
}

std::vector<std::string> heading_texts(const std::string& html) {
    std::vector<std::string> out;
    for (const char* tag : {"<h2>", "<h3>"})
        for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
            const std::size_t start = at + 4;
            out.push_back(unescape(html.substr(start, html.find("</h", start) - start)));
        }
    return out;
}

// The lines of one page: words whose middles stand at the same height, left to right.
std::vector<std::vector<const Word*>> page_lines(const std::vector<Word>& words, int page) {
    std::vector<const Word*> on;
    for (const Word& w : words)
        if (w.page == page)
            on.push_back(&w);
    std::sort(on.begin(), on.end(), [](const Word* a, const Word* b) {
        const double ya = (a->y0 + a->y1) / 2, yb = (b->y0 + b->y1) / 2;
        return std::abs(ya - yb) > 1.5 ? ya < yb : a->x0 < b->x0;
    });
    std::vector<std::vector<const Word*>> lines;
    for (const Word* w : on) {
        if (lines.empty() ||
            std::abs((lines.back().front()->y0 + lines.back().front()->y1) / 2 - (w->y0 + w->y1) / 2) > 1.5)
            lines.emplace_back();
        lines.back().push_back(w);
    }
    return lines;
}

std::string line_text(const std::vector<const Word*>& line) {
    std::string t;
    for (const Word* w : line)
        t += (t.empty() ? "" : " ") + w->text;
    return t;
}

struct LargeReportPdf : ::testing::Test {
    static inline TempDir* dir = nullptr;
    static inline std::string html;
    static inline std::vector<Word> words;
    static inline int pages = 0;
    static inline QString pdftoppm;

    static void SetUpTestSuite() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftotext.isEmpty() || pdftoppm.isEmpty())
            return;
        dir = new TempDir;
        const fs::path project = dir->path() / "Plant";
        test::make_large_report_project(project);
        const TextTable texts;
        const Result<AcceptanceReport> report = gather_report(project, texts);
        ASSERT_TRUE(report.ok()) << report.error().message;
        html = report_html(*report);
        const Result<QByteArray> pdf = report_pdf(*report);
        ASSERT_TRUE(pdf.ok()) << pdf.error().message;
        ASSERT_TRUE(write_file_atomic(dir->path() / "report.pdf", pdf->toStdString()));
        words = pdf_words(dir->path() / "report.pdf", pdftotext);
        for (const Word& w : words)
            pages = std::max(pages, w.page);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        if (!dir)
            GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils) are not installed; scripts/setup.sh "
                            "installs them";
    }
    static int page_of(const std::string& text) {
        for (const Word& w : words)
            if (w.text == text)
                return w.page;
        return 0;
    }
    static const Word* find(const std::string& text) {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
};

// Every word of the page stands whole in the PDF (a word broken at a line's end would stand as
// two pieces), and the pages are numbered.
TEST_F(LargeReportPdf, NoWordIsBroken) {
    std::map<std::string, int> in_pdf;
    for (const Word& w : words)
        ++in_pdf[w.text];
    std::map<std::string, int> in_page;
    for (const std::string& w : html_words(html))
        ++in_page[w];
    std::vector<std::string> missing;
    for (const auto& [word, count] : in_page)
        if (in_pdf[word] < count)
            missing.push_back(word + " (" + std::to_string(in_pdf[word]) + " of " + std::to_string(count) +
                              ")");
    std::string all;
    for (const std::string& m : missing)
        all += m + "; ";
    EXPECT_TRUE(missing.empty()) << missing.size() << " words not whole: " << all;
    // A count of one in the singular: the topics of one byte, the project's one error.
    EXPECT_EQ(html.find(", 1 bytes"), std::string::npos);
    EXPECT_NE(html.find("<td>Int, 1 byte</td>"), std::string::npos);
    EXPECT_EQ(html.find(" 1 errors"), std::string::npos);
    EXPECT_NE(html.find(">1 error<"), std::string::npos);
    // The pages are numbered at their foot: "Page 1 of N" ... "Page N of N".
    const std::string count = std::to_string(pages);
    for (int page : {1, pages}) {
        const std::vector<std::vector<const Word*>> lines = page_lines(words, page);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(line_text(lines.back()).find("Page " + std::to_string(page) + " of " + count),
                  std::string::npos)
            << line_text(lines.back());
    }
}

// No row of a table runs over two pages: the first and the last word of the name of every rule
// in the data map's table (several lines in their cell) stand on the same page; and on every
// page that holds rules of the map its header stands above them.
TEST_F(LargeReportPdf, RowsAreWholeAndHeadersRepeat) {
    int rows = 0, wrapped = 0;
    std::set<int> map_pages;
    for (const auto& [table, count] : {std::pair{'R', 512}, {'W', 512}})
        for (int r = 1; r <= count; ++r) {
            const Word* first = find(test::name_word(table, r, 'a'));
            const Word* last = find(test::name_word(table, r, 'z'));
            ASSERT_TRUE(first && last) << test::name_word(table, r, 'a');
            EXPECT_EQ(first->page, last->page)
                << "the row of " << test::name_word(table, r, 'a') << " is split";
            wrapped += last->y0 > first->y1 ? 1 : 0;
            map_pages.insert(first->page);
            ++rows;
        }
    EXPECT_EQ(rows, 1024);
    EXPECT_EQ(wrapped, rows) << "the names are meant to take more than one line";
    EXPECT_GT(map_pages.size(), 20u);
    for (const int page : map_pages) {
        double first_row = Page_Height;
        for (const Word& w : words)
            if (w.page == page && w.text.size() > 1 && w.text.back() == 'a' && std::isdigit(w.text[1]) &&
                std::strchr("RW", w.text[0]))
                first_row = std::min(first_row, w.y0);
        bool header = false;
        for (const std::vector<const Word*>& line : page_lines(words, page))
            header = header || (line_text(line) == "Array Bytes Table Row Name Moves Direction" &&
                                line.front()->y1 < first_row);
        EXPECT_TRUE(header) << "page " << page << " has rows of the data map without its header";
    }
}

// A heading never stands last on its page: something of what it heads follows it there.
TEST_F(LargeReportPdf, HeadingsKeepWithWhatFollows) {
    const std::vector<std::string> headings = heading_texts(html);
    ASSERT_GT(headings.size(), 8u);
    int seen = 0;
    for (int page = 1; page <= pages; ++page) {
        const std::vector<std::vector<const Word*>> lines = page_lines(words, page);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (std::find(headings.begin(), headings.end(), line_text(lines[i])) == headings.end())
                continue;
            ++seen;
            const bool followed = i + 1 < lines.size() && lines[i + 1].front()->y0 < Footer_Top;
            EXPECT_TRUE(followed) << "\"" << line_text(lines[i]) << "\" stands alone at the foot of page "
                                  << page;
        }
    }
    EXPECT_GE(seen, static_cast<int>(headings.size()));
}

// The tables fill the text width, and the data map's picture stays within it with texts that
// can be read (the smallest at 7.5 pt), on the page under its heading.
TEST_F(LargeReportPdf, TablesAndPictureFitTheTextWidth) {
    const Word* heading = nullptr;
    for (const Word& w : words)
        if (w.text == "map" && !heading) {
            const std::vector<std::vector<const Word*>> lines = page_lines(words, w.page);
            for (const auto& line : lines)
                if (line_text(line) == "Data map" && line.front()->page == w.page)
                    heading = line.front();
        }
    ASSERT_NE(heading, nullptr);
    const int page = heading->page;
    double table_top = Page_Height;
    for (const std::vector<const Word*>& line : page_lines(words, page))
        if (line_text(line) == "Array Bytes Table Row Name Moves Direction")
            table_top = line.front()->y0;
    int labels = 0;
    double smallest = 100;
    for (const Word& w : words)
        if (w.page == page && w.y0 > heading->y1 && w.y1 < table_top) {
            ++labels;
            EXPECT_LE(w.x1, Page_Width - Left_Margin + 0.5) << w.text << " leaves the text width";
            EXPECT_GE(w.x0, Left_Margin - 0.5) << w.text;
            smallest = std::min(smallest, w.y1 - w.y0);
        }
    EXPECT_GT(labels, 20) << "the picture's texts are in the text layer";
    EXPECT_GE(smallest, 7.0) << "the picture's smallest text is too small to read";

    // The frame of the map's table on a page of its own runs from margin to margin.
    const int table_page = page_of(test::name_word('R', 300, 'a'));
    const QString png = path_qs(dir->path() / "table");
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                            QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                            QString::number(table_page), QStringLiteral("-l"), QString::number(table_page),
                            path_qs(dir->path() / "report.pdf"), png});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x) {
        int dark = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            dark += qGray(image.pixel(x, y)) < 235 ? 1 : 0;
        if (dark > image.height() / 3) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_NEAR(left, Left_Margin, 2.0);
    EXPECT_NEAR(right, Page_Width - Left_Margin, 2.0);
}

} // namespace
} // namespace kt

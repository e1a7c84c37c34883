#include "report/report_window.h"

#include "common/files.h"
#include "gui/fake_platform.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

struct ReportWindow : ::testing::Test {
    TempDir dir;
    FakePlatform fake;
    TextTable texts;
    fs::path project = dir.path() / "Plant4";

    void SetUp() override {
        const char* data = std::getenv("KT_TEST_DATA");
        fs::copy(fs::path(data ? data : KT_SOURCE_TEST_DATA) / "image" / "full", project,
                 fs::copy_options::recursive);
    }
};

// The PDF comes from Qt's own writer and renders to A4 pages with pdftoppm; the first page
// carries the report's head, the picture of the data map is on a later page.
TEST_F(ReportWindow, PdfRendersToPages) {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; scripts/setup.sh installs it";
    fake.files_to_save.push_back(path_qs(dir.path() / "report.pdf"));
    save_acceptance_report(nullptr, fake.platform(), texts, project, "192.168.2.205");
    ASSERT_TRUE(fake.boxes_shown.empty()) << fake.boxes_shown.front().text.toStdString();
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened.front(), QUrl::fromLocalFile(path_qs(dir.path() / "report.pdf")));
    const Result<std::string> pdf = read_file(dir.path() / "report.pdf", 1 << 24);
    ASSERT_TRUE(pdf.ok());
    EXPECT_TRUE(pdf->starts_with("%PDF-"));

    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                            path_qs(dir.path() / "report.pdf"), path_qs(dir.path() / "page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QStringList pages =
        QDir(path_qs(dir.path())).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    EXPECT_GE(pages.size(), 4) << "a page for each section";
    const QImage first(path_qs(dir.path()) + QStringLiteral("/") + pages.front());
    ASSERT_FALSE(first.isNull());
    // A4 at 40 dpi: 331 x 468 pixels.
    EXPECT_NEAR(first.width(), 331, 2);
    EXPECT_NEAR(first.height(), 468, 2);
    int dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 500) << "the first page holds text";
}

// HTML by the file's ending; a cancelled dialog writes nothing and opens nothing; a folder that
// cannot be written is said in a box.
TEST_F(ReportWindow, SavesHtmlOrNothing) {
    fake.files_to_save = {QString(), path_qs(dir.path() / "report.html"),
                          path_qs(dir.path() / "none" / "r.html")};
    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    EXPECT_TRUE(fake.opened.empty());
    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    const Result<std::string> html = read_file(dir.path() / "report.html", 1 << 24);
    ASSERT_TRUE(html.ok());
    EXPECT_TRUE(html->starts_with("<!DOCTYPE html>"));
    EXPECT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.save_suggested.front(), path_qs(project / "Plant4_acceptance.pdf"));
    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_TRUE(fake.boxes_shown.front().text.startsWith(
        QStringLiteral("The acceptance report could not be written")));
    EXPECT_EQ(fake.opened.size(), 1u);
}

// A saved report that the desktop has no program for is said to be saved, and where, with what
// opens it.
TEST_F(ReportWindow, SaysWhenNoProgramOpensTheSavedReport) {
    fake.open_succeeds = false;
    for (const char* name : {"report.html", "report.pdf"}) {
        fake.boxes_shown.clear();
        const QString file = path_qs(dir.path() / name);
        fake.files_to_save = {file};
        save_acceptance_report(nullptr, fake.platform(), texts, project, "");
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
        EXPECT_EQ(fake.opened.back(), QUrl::fromLocalFile(file));
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << name;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Warning);
        EXPECT_EQ(
            fake.boxes_shown[0].text,
            QStringLiteral("The acceptance report was saved as %1, but this computer has no program that "
                           "opens it. Open it with %2.")
                .arg(file, QString::fromLatin1(std::string_view(name).ends_with(".pdf") ? "a PDF viewer"
                                                                                        : "a web browser")));
    }
}

// From the watch window the report holds the watch it was given, and nothing more is contacted.
TEST_F(ReportWindow, HoldsTheWatchGiven) {
    WatchSummary watch;
    watch.watched = std::chrono::milliseconds{5000};
    watch.protocol = 5;
    watch.counted = 1;
    WatchRowStatus row;
    row.row = 1;
    row.topic = "plant/given";
    row.state = WatchState::Silent;
    watch.rows.push_back(row);
    fake.files_to_save = {path_qs(dir.path() / "watch.html")};
    save_acceptance_report(nullptr, fake.platform(), texts, project, "", watch);
    const Result<std::string> html = read_file(dir.path() / "watch.html", 1 << 24);
    ASSERT_TRUE(html.ok());
    EXPECT_NE(html->find("<td>plant/given</td><td class=\"failed\">silent</td>"), std::string::npos);
    EXPECT_NE(html->find("<td>Watch of the publish topics</td><td class=\"failed\">failed</td>"),
              std::string::npos);
}

} // namespace
} // namespace kt

#include "report/report_window.h"

#include "common/files.h"
#include "gui/fake_platform.h"
#include "shell/qt_text.h"
#include "shell/text_table.h"
#include "test_support/temp_dir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

namespace kt {
namespace {

namespace fs = std::filesystem;

// The window that shows the report's making, while it is open.
QDialog* progress_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FReport_Progress") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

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

// The report is made on a thread of its own: while it is made the window of its progress shows
// the stage and a bar that only moves forward, ending with the last page, and the interface
// thread keeps running (a timer of it fires); then the window closes and the PDF is opened.
TEST_F(ReportWindow, MadeOffTheInterfaceThreadWithProgress) {
    fake.files_to_save.push_back(path_qs(dir.path() / "report.pdf"));
    std::vector<int> values;
    QStringList stages;
    bool window_seen = false;
    QTimer::singleShot(0, [&] {
        QDialog* window = progress_window();
        ASSERT_NE(window, nullptr);
        window_seen = true;
        EXPECT_TRUE(window->isModal());
        auto* bar = window->findChild<QProgressBar*>(QStringLiteral("PB_Report"));
        auto* status = window->findChild<QLabel*>(QStringLiteral("L_Report_Status"));
        ASSERT_TRUE(bar && status);
        QObject::connect(bar, &QProgressBar::valueChanged, window, [&values, &stages, status](int value) {
            values.push_back(value);
            if (stages.isEmpty() || stages.back() != status->text())
                stages << status->text();
        });
    });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    ticker.stop();
    ASSERT_TRUE(window_seen);
    EXPECT_EQ(progress_window(), nullptr);
    EXPECT_TRUE(fake.boxes_shown.empty());
    ASSERT_EQ(fake.opened.size(), 1u);
    ASSERT_TRUE(fs::exists(dir.path() / "report.pdf"));
    EXPECT_GT(ticks, 0) << "the interface thread stood still while the report was made";
    ASSERT_GE(values.size(), 3u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 1000);
    EXPECT_TRUE(stages.contains(QStringLiteral("Laying out the pages...")))
        << stages.join(u'|').toStdString();
    // The last page written is the last page of the PDF.
    const Result<std::string> pdf = read_file(dir.path() / "report.pdf", 1 << 24);
    ASSERT_TRUE(pdf.ok());
    int pages = 0;
    for (std::size_t at = pdf->find("/Type /Page\n"); at != std::string::npos;
         at = pdf->find("/Type /Page\n", at + 1))
        ++pages;
    bool last_page = false;
    for (const QString& stage : stages)
        last_page = last_page || stage == QStringLiteral("Writing page %1 of %1...").arg(pages);
    EXPECT_TRUE(last_page) << pages << " pages; " << stages.join(u'|').toStdString();
}

// Cancel while the report is made stops it: nothing is written, nothing opened, nothing said,
// and the window closes. A second report afterwards is made as usual.
TEST_F(ReportWindow, CancelWritesNothing) {
    fake.files_to_save = {path_qs(dir.path() / "cancelled.pdf"), path_qs(dir.path() / "after.pdf")};
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        QDialog* window = progress_window();
        ASSERT_NE(window, nullptr);
        auto* bar = window->findChild<QProgressBar*>(QStringLiteral("PB_Report"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("Btn_Report_Cancel"));
        ASSERT_TRUE(bar && cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        // As soon as the facts are gathered and the PDF is being made.
        QObject::connect(bar, &QProgressBar::valueChanged, window, [&pressed, cancel, window](int value) {
            if (value > 0 && !pressed) {
                pressed = true;
                cancel->click();
                EXPECT_FALSE(cancel->isEnabled());
                EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("L_Report_Status"))->text(),
                          QStringLiteral("Cancelling..."));
            }
        });
    });
    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    EXPECT_TRUE(pressed);
    EXPECT_EQ(progress_window(), nullptr);
    EXPECT_FALSE(fs::exists(dir.path() / "cancelled.pdf"));
    EXPECT_TRUE(fake.opened.empty());
    EXPECT_TRUE(fake.boxes_shown.empty());

    save_acceptance_report(nullptr, fake.platform(), texts, project, "");
    EXPECT_TRUE(fs::exists(dir.path() / "after.pdf"));
    EXPECT_EQ(fake.opened.size(), 1u);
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

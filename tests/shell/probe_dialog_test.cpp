/*
 * Drives a ProbeDialog end to end, with worker lambdas that report lines through the Report
 * callback, and then inspects its child widgets by object name. The first test lets the work
 * finish. It checks that the results pane never scrolls sideways at two window widths, that the
 * last block wraps within the viewport, and that Copy puts either all the text or only the current
 * selection on the clipboard. The second test keeps its worker looping until the cancel flag is
 * set. That lets it watch the elapsed-seconds status, press Cancel and check the cancelled text,
 * the progress value and the button label.
 */
#include "shell/probe_dialog.h"

#include "gui/window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kt {
namespace {

// A line as long as a TLS reason with the broker's address, or the values of many registers.
const QString Long_Line =
    QStringLiteral("failed: TLS handshake failed: name mismatch: the broker's certificate is "
                   "not made out to broker.plant-4.example.com (it names ") +
    QString(120, QLatin1Char('x')) + QStringLiteral(")");

// The results of a test are never cut off: the window can be resized, a long line wraps to the
// width of the window (no part of it beyond the right edge), and everything can be copied.
TEST(ProbeDialog, ResultsWrapScrollAndCopy) {
    // The worker ignores the cancel flag and reports two lines at once; the progress bar is
    // expected to read 2 after them, as checked near the end.
    auto* dialog = new ProbeDialog(nullptr, QStringLiteral("Test read"), QStringLiteral("Reading..."), 2,
                                   [](const std::atomic<bool>&, const ProbeDialog::Report& report) {
                                       report(QStringLiteral("rule 1: 258 (0x0102)"));
                                       report(Long_Line);
                                   });
    // A note added before start() comes first in resultsText, ahead of every reported line, as the
    // expected string below shows.
    dialog->addNote(
        QStringLiteral("note: the Modbus time-out of 0 ms cannot be waited for; the test uses 1 ms"));
    dialog->start();
    // running() must turn false before any layout is read, or the last block could still be
    // missing.
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    // Minimum below maximum in both directions means the dialog can be resized rather than being
    // fixed.
    EXPECT_LT(dialog->minimumWidth(), dialog->maximumWidth());
    EXPECT_LT(dialog->minimumHeight(), dialog->maximumHeight());
    // One narrow and one wide width: in both, the long line must wrap instead of widening the
    // scroll range.
    for (int width : {420, 900}) {
        dialog->resize(width, 360);
        // Lets the resize and the relayout run before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(dialog->width(), width);
        auto* lines = child_of<QPlainTextEdit>(dialog, "M_Probe_Lines");
        // A horizontal maximum of 0 means there is nothing to scroll to sideways, so no text lies
        // past the right edge.
        EXPECT_EQ(lines->horizontalScrollBar()->maximum(), 0) << width;
        const QTextBlock last = lines->document()->lastBlock();
        ASSERT_EQ(last.text(), Long_Line);
        ASSERT_NE(last.layout(), nullptr);
        // More than one layout line proves that wrapping happened; the 120 x characters alone make
        // the line long.
        EXPECT_GT(last.layout()->lineCount(), 1) << width;
        // Each wrapped line's natural width must fit the viewport, so no glyph is drawn beyond the
        // right edge.
        for (int i = 0; i < last.layout()->lineCount(); ++i)
            EXPECT_LE(last.layout()->lineAt(i).naturalTextWidth(), lines->viewport()->width()) << width;
    }
    // The full text is the note, then each reported line in order, joined by newlines with no
    // trailing newline.
    const QString all =
        QStringLiteral("note: the Modbus time-out of 0 ms cannot be waited for; the test uses 1 ms\n"
                       "rule 1: 258 (0x0102)\n") +
        Long_Line;
    EXPECT_EQ(dialog->resultsText(), all);
    auto* copy = child_of<QPushButton>(dialog, "Btn_Probe_Copy");
    // Clearing first makes sure the clipboard text afterwards comes from this click.
    QApplication::clipboard()->clear();
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), all);
    // A selection, made with the keyboard as with the mouse, is what is copied.
    auto* lines = child_of<QPlainTextEdit>(dialog, "M_Probe_Lines");
    // The selection starts at block 1 (block 0 is the note) and ends 7 characters into block 2. It
    // therefore covers "rule 1: 258 (0x0102)", the newline and "failed:".
    QTextCursor cursor(lines->document()->findBlockByNumber(1));
    cursor.setPosition(lines->document()->findBlockByNumber(2).position() + 7, QTextCursor::KeepAnchor);
    lines->setTextCursor(cursor);
    // With a selection present, Copy takes only the selection instead of the whole results.
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("rule 1: 258 (0x0102)\nfailed:"));
    EXPECT_TRUE(lines->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    EXPECT_EQ(child_of<QProgressBar>(dialog, "PB_Probe")->value(), 2);
    // The worker has already finished, so reject() only closes the dialog before it is deleted.
    dialog->reject();
    delete dialog;
}

// A wait shows the seconds passed; a cancelled test says so and leaves the bar where it stopped.
TEST(ProbeDialog, WaitShowsTheSecondsAndCancelIsNoCompletion) {
    auto* dialog = new ProbeDialog(nullptr, QStringLiteral("Test read"), QStringLiteral("Reading 3 rules..."),
                                   3, [](const std::atomic<bool>& cancel, const ProbeDialog::Report& report) {
                                       report(QStringLiteral("rule 1: 1 (0x0001)"));
                                       while (!cancel)
                                           std::this_thread::sleep_for(std::chrono::milliseconds{5});
                                   });
    dialog->setCancelledText(
        [](int done) { return QStringLiteral("Cancelled after %1 of 3 rules.").arg(done); });
    dialog->start();
    auto* status = child_of<QLabel>(dialog, "L_Probe_Status");
    ASSERT_TRUE(wait_for([&] { return status->text().contains(QStringLiteral("(1 s so far)")); }))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Reading 3 rules...")));
    auto* close = child_of<QPushButton>(dialog, "Btn_Probe_Close");
    EXPECT_EQ(close->text(), QStringLiteral("Cancel"));
    close->click();
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    EXPECT_EQ(status->text(), QStringLiteral("Cancelled after 1 of 3 rules."));
    EXPECT_EQ(child_of<QProgressBar>(dialog, "PB_Probe")->value(), 1);
    EXPECT_EQ(dialog->lines(), QStringList{QStringLiteral("rule 1: 1 (0x0001)")});
    EXPECT_TRUE(dialog->resultsText().endsWith(QStringLiteral("\nCancelled after 1 of 3 rules.")));
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    delete dialog;
}

} // namespace
} // namespace kt

/*
 * Tests the Qt implementations of the platform services: message boxes, the program starter and
 * the HTTP client. Modal boxes block inside their call, so each box test first schedules a
 * single-shot timer. That timer runs inside the box's event loop, inspects the active modal widget
 * and then closes it. The starter tests check direct execution without a shell, the working
 * folder, failure reasons, and the wait limit with a program left running past it.
 * expect_input_refused_during is one check shared by the client and the starter: while either
 * waits, timers still run, but user key presses and close requests are dropped.
 */
#include "shell/qt_platform.h"

#include "test_support/loopback_http_server.h"
#include "test_support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace kt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Presses the OK button of a dialog box.
void click_ok(QWidget* box) {
    // The text is compared with "&" mnemonics removed, so a label such as "&OK" also counts.
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
            b->click();
}

// Process ids of running programs whose command line is exactly `args` (NUL-separated in /proc).
std::vector<pid_t> processes_with_command(const std::vector<std::string>& args) {
    // /proc/<pid>/cmdline holds each argument followed by a NUL, so the wanted string is built in
    // that same form and compared whole.
    std::string wanted;
    for (const std::string& a : args)
        wanted += a + '\0';
    std::vector<pid_t> found;
    std::error_code ec;
    // Iterates with an error_code, so a listing error ends the loop instead of throwing. A process
    // that has already exited just reads as an empty command.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes; entries such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmd == wanted)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// The list box shows every line in one scrollable list under its text and closes with OK.
TEST(QtMessageBoxes, ErrorListShowsEveryLine) {
    QStringList lines;
    // 200 lines are more than the box can show at once, so the list must scroll.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Row %1, column Port: !! [Modbus Read] Port must be between 0 and 65535")
                     .arg(i);
    QStringList shown;
    QString text;
    bool scrolls = false;
    // Because it is scheduled before the blocking call, the timer fires inside the box's own event
    // loop.
    QTimer::singleShot(20, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* list = box->findChild<QListWidget*>(QStringLiteral("LB_Lines"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // Joins the text of every label, to prove that the heading is the only text outside the
        // list.
        for (const QLabel* label : box->findChildren<QLabel*>())
            text += label->text();
        // A positive vertical maximum means the list holds content beyond its view.
        scrolls = list->verticalScrollBar()->maximum() > 0;
        // Closing the box lets errorList return, so the expectations after it can run.
        click_ok(box);
    });
    QtMessageBoxes().errorList(nullptr, QStringLiteral("Nothing was imported."), lines);
    EXPECT_EQ(shown, lines);
    EXPECT_EQ(text, QStringLiteral("Nothing was imported."));
    EXPECT_TRUE(scrolls);
}

// A line longer than the box is shown whole, wrapped to the list's width, never cut off; the
// lines can be copied.
TEST(QtMessageBoxes, ErrorListWrapsLongLines) {
    const QStringList lines = {
        QStringLiteral(
            "plant4.xlsx:publish!O14: this cell holds a number that a spreadsheet changed; type it as "
            "text (the cell shows 1.23456789012346E+19, which is no longer the value that was typed, and "
            "the import would take it as it shows)"),
        QStringLiteral("Row 2, column Port: short")};
    bool whole = false;
    QString copied;
    QTimer::singleShot(20, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* list = box->findChild<QListWidget*>(QStringLiteral("LB_Lines"));
        ASSERT_NE(list, nullptr);
        // Shrunk to 420 by 300 so that the first line has to wrap.
        box->resize(420, 300);
        QApplication::processEvents();
        const int width = list->viewport()->width();
        whole = true;
        for (int i = 0; i < list->count(); ++i) {
            // Each row's rectangle must end inside the viewport and be at least as tall as its
            // text needs when wrapped to that width.
            const QRect shown = list->visualRect(list->model()->index(i, 0));
            const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 10000),
                                                                  Qt::TextWordWrap, list->item(i)->text());
            whole = whole && shown.right() <= width && shown.height() >= needed.height();
        }
        list->setFocus();
        // Ctrl+C on the list is expected to copy every line joined by newlines, as checked after
        // the box closes.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(list, &copy);
        copied = QApplication::clipboard()->text();
        click_ok(box);
    });
    QtMessageBoxes().errorList(nullptr, QStringLiteral("Nothing was imported."), lines);
    EXPECT_TRUE(whole);
    EXPECT_EQ(copied, lines.join(QLatin1Char('\n')));
}

// A question whose Yes throws work away has No as its default button: Enter answers No.
TEST(QtMessageBoxes, CautiousQuestionAnswersNoToEnter) {
    QMessageBox::StandardButton seen = QMessageBox::NoButton;
    QTimer::singleShot(20, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // defaultButton can be null; then seen stays NoButton and the expectation below fails.
        if (box->defaultButton())
            seen = box->standardButton(box->defaultButton());
        // Enter is sent to the box itself, which answers with its default button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    const MessageBoxes::Answer answer =
        QtMessageBoxes().yesNoDefaultNo(nullptr, QStringLiteral("Discard the changes made in this window?"));
    EXPECT_EQ(seen, QMessageBox::No);
    EXPECT_EQ(answer, MessageBoxes::Answer::No);
}

TEST(QtProgramStarter, StartsProgramsDirectlyAndWaitsForThem) {
    QtProgramStarter starter;
    QElapsedTimer clock;
    clock.start();
    // The time bound shows that run returns when the program ends, well before the 5 s limit.
    EXPECT_TRUE(starter.run(QStringLiteral("/bin/true"), {}, {}, false, 5000ms));
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(starter.run(QStringLiteral("/nonexistent/program"), {}, {}, false, 5000ms));

    // Arguments reach the program as they are: nothing is read by a command interpreter.
    TempDir dir;
    // A file name full of shell syntax. A command interpreter would split it or run commands, and
    // the folder would then hold other files or more than one.
    const QString odd = QString::fromStdString((dir.path() / "a b; touch x $(id) `id` | &").string());
    EXPECT_TRUE(starter.run(QStringLiteral("/usr/bin/touch"), {odd}, {}, true, 5000ms));
    std::vector<std::string> created;
    for (const auto& e : fs::directory_iterator(dir.path()))
        created.push_back(e.path().filename().string());
    EXPECT_EQ(created, std::vector<std::string>{"a b; touch x $(id) `id` | &"});
}

TEST(QtProgramStarter, RunsInTheGivenFolderAndSaysWhyAStartFailed) {
    QtProgramStarter starter;
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Here the shell is the program itself; it writes its working folder into "here", a relative
    // path that resolves inside the given folder.
    EXPECT_TRUE(starter.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pwd > here")},
                            folder, false, 5000ms));
    std::ifstream here(dir.path() / "here");
    std::string seen;
    std::getline(here, seen);
    EXPECT_EQ(seen, dir.path().string());

    // The file has no execute permission, so starting it fails with a permission error.
    std::ofstream(dir.path() / "not_executable") << "#!/bin/sh\n";
    const struct {
        std::string program;
        std::string reason;
    } failures[] = {
        {(dir.path() / "missing").string(), "No such file or directory"},
        {(dir.path() / "not_executable").string(), "Permission denied"},
    };
    for (const auto& f : failures) {
        const Status started = starter.run(QString::fromStdString(f.program), {}, folder, false, 5000ms);
        ASSERT_FALSE(started) << f.program;
        // The message must contain the system's reason text for each failure.
        EXPECT_NE(started.error().message.find(f.reason), std::string::npos) << started.error().message;
    }
}

// The close box as the window system reports it: a spontaneous close event to the window.
void post_user_close(QWidget& window) {
    // Marked spontaneous, the event looks as if it came from the window system rather than from
    // the program's own close().
    auto* close = new QCloseEvent;
    QSpontaneKeyEvent::setSpontaneous(close);
    QCoreApplication::postEvent(window.windowHandle(), close);
}

// Runs `wait` while a key press and the user's close request (from the window system) reach a
// window: timers go on during the wait, but neither the key nor the close is delivered, not
// even afterwards; then input reaches the window again. The program's own code can still close
// a dialog meanwhile: accept(), reject(), done() and close() send the same close event.
void expect_input_refused_during(const std::function<void()>& wait) {
    QLineEdit edit;
    edit.show();
    QDialog rejected;
    QDialog closed;
    rejected.show();
    closed.show();
    bool timer_ran = false;
    // All four inputs arrive during the wait: a key and a user close to the edit, and a reject and
    // a programmatic close to the two dialogs.
    QTimer::singleShot(20, [&] {
        timer_ran = true;
        QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        post_user_close(edit);
        rejected.reject();
        closed.close();
    });
    wait();
    // This extra event pass would deliver anything that was merely postponed, yet the key must
    // still be missing afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer_ran);
    EXPECT_EQ(edit.text(), QString()) << "a key pressed while waiting is not delivered afterwards";
    EXPECT_TRUE(edit.isVisible());
    EXPECT_FALSE(rejected.isVisible());
    EXPECT_EQ(rejected.result(), QDialog::Rejected);
    EXPECT_FALSE(closed.isVisible());

    // After the wait, the same key and close request are delivered normally.
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    post_user_close(edit);
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit.isVisible()) << "the user's close request closes the window again";
}

TEST(QtHttpClient, KeepsRepaintingButRefusesInputWhileWaitingAndGivesUpInTime) {
    LoopbackHttpServer server;
    // The server is held so the request gets no answer and ends at the 300 ms limit, as the error
    // message checked below states.
    server.hold();
    QtHttpClient client;
    expect_input_refused_during([&] {
        const Result<QByteArray> answer =
            client.get({QUrl(QString::fromStdString(server.url())), "text/html", 300ms, 1024});
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "no answer within 300 ms");
    });
}

TEST(QtProgramStarter, KeepsRepaintingButRefusesInputWhileWaiting) {
    QtProgramStarter starter;
    expect_input_refused_during([&] {
        // sleep 0.3 keeps the starter waiting well beyond the 20 ms after which the timer posts
        // the input.
        EXPECT_TRUE(starter.run(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, {}, false, 5000ms));
    });
}

TEST(QtProgramStarter, StopsWaitingAtTheLimitAndLeavesTheProgramRunning) {
    QtProgramStarter starter;
    // processes_with_command matches this exact command line and exactly one match is expected, so
    // no other process may run it.
    const std::vector<std::string> command{"/bin/sleep", "7.3141"};
    QElapsedTimer clock;
    clock.start();
    // The 200 ms limit ends the wait, and run still reports success because the program did start.
    EXPECT_TRUE(starter.run(QString::fromStdString(command[0]), {QString::fromStdString(command[1])}, {},
                            false, 200ms));
    // At least the limit, and far less than the program's own sleep time.
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(clock.elapsed(), 3000);
    const std::vector<pid_t> running = processes_with_command(command);
    EXPECT_EQ(running.size(), 1u);
    // Ends the program left running, so it does not outlive the test.
    for (pid_t pid : running)
        ::kill(pid, SIGTERM);
}

} // namespace
} // namespace kt

/*
 * For the main window, its dialogs and a set of program windows, each built on the test's fakes,
 * the test checks how Enter presses a focused push button. ButtonPresses cuts every shown, enabled
 * button off from its work and counts its clicks. Each button then gets Ctrl+Return, Return and
 * keypad Enter, and its count must rise once for each key it should take.
 */
#include "data_map/data_map_window.h"
#include "params/pargen_window.h"
#include "shell/main_window.h"
#include "shell/probe_dialog.h"
#include "shell/soft_options_window.h"
#include "tables/access_window.h"
#include "tables/fill_series_dialog.h"
#include "tables/template_window.h"
#include "tables/topic_window.h"
#include "update/boot_window.h"

#include "tables/window_fixture.h"

#include <QDialog>
#include <QPushButton>

#include <memory>
#include <vector>

namespace kt::test {
namespace {

using WindowKeys = TableWindowTest;

// Counts the presses of every shown push button of a window, none of them doing its work.
struct ButtonPresses {
    // Each shown, enabled button with its click count.
    std::vector<std::pair<QPushButton*, int>> buttons;

    explicit ButtonPresses(QWidget& window) {
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isEnabled())
                continue;
            // Every slot on clicked is removed, so a press does not open dialogs or change the
            // project.
            QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
            buttons.emplace_back(b, 0);
        }
        // Connected only after the vector is complete, so the captured count references never move
        // with a reallocation.
        for (auto& [b, count] : buttons)
            QObject::connect(b, &QPushButton::clicked, b, [&count = count] { ++count; });
    }
};

// Enter on a focused push button presses it in every window of the program, as Space does,
// once; with Ctrl held it presses only a default button, as Qt's own buttons do.
TEST_F(WindowKeys, EnterPressesTheFocusedButtonInEveryWindow) {
    // A project folder with a bin folder, so the windows can find their files while they are
    // built.
    state.set_program_folder(dir.path());
    state.Path_Conf = state.Path_Projects / "Plant";
    fs::create_directories(state.Path_Conf / "bin");
    state.Set_Files();
    TFVeltranoFirmWare main_window(dir.path(), fake.platform());
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFParGen>(state, texts, fake.platform()));
    windows.push_back(std::make_unique<TFSoftOptions>(state, texts, fake.platform(), [] {}));
    windows.push_back(std::make_unique<TFBoot>(
        state, texts, fake.platform(),
        [](const QString&, const QStringList&, const QString&) { return Status{}; }));
    windows.push_back(std::make_unique<TFMQTT_Set_Topic>(state, texts, fake.platform(), clipboard));
    windows.push_back(
        std::make_unique<TFModbus_TCP_Master_Set_Access>(state, texts, fake.platform(), clipboard));
    windows.push_back(std::make_unique<TFTopicTemplate>(texts, fake.platform()));
    windows.push_back(std::make_unique<DataMapWindow>(DataMap{}, fake.platform(), texts, QString()));
    windows.push_back(
        std::make_unique<ProbeDialog>(nullptr, QStringLiteral("Test"), QStringLiteral("Waiting"), 0,
                                      [](const std::atomic<bool>&, const ProbeDialog::Report&) {}));
    windows.push_back(std::make_unique<FillSeriesDialog>(texts));
    std::vector<QWidget*> all = {&main_window};
    // Dialogs the main window owns are checked as well.
    for (const QWidget* child : main_window.findChildren<QDialog*>())
        all.push_back(const_cast<QWidget*>(child));
    for (const auto& w : windows)
        all.push_back(w.get());

    for (QWidget* w : all) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        ButtonPresses presses(*w);
        // Every window must have at least one button to press.
        EXPECT_FALSE(presses.buttons.empty());
        for (auto& [button, count] : presses.buttons) {
            button->setFocus();
            // A default button takes Enter with any keys held itself; the others not.
            const bool takes_any_enter = button->isDefault() || button->autoDefault();
            key(button, Qt::Key_Return, Qt::ControlModifier);
            const int with_ctrl = takes_any_enter ? 1 : 0;
            EXPECT_EQ(count, with_ctrl) << button->objectName().toStdString();
            // Return and keypad Enter each add exactly one press, so the total is the Ctrl count
            // plus 2.
            key(button, Qt::Key_Return);
            key(button, Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(count, with_ctrl + 2) << button->objectName().toStdString();
        }
        w->hide();
    }
}

} // namespace
} // namespace kt::test

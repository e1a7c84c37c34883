#include "project/test_read_actions.h"
#include "tables/access_window.h"

#include "tables/window_fixture.h"

#include "gui/window_helpers.h"
#include "shell/probe_dialog.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace kt::test {
namespace {

class TestReadWindow : public TableWindowTest {
protected:
    std::unique_ptr<TFModbus_TCP_Master_Set_Access> open() {
        auto w = std::make_unique<TFModbus_TCP_Master_Set_Access>(state, texts, fake.platform(), clipboard);
        add_test_read_actions(*w);
        EXPECT_TRUE(w->loadDocument());
        w->show();
        return w;
    }
};

// The read grid's test reads: the rules as the grid holds them, unsaved edits included, one
// read each with the saved time-out, off the user-interface thread; never a write rule.
TEST_F(TestReadWindow, TestReadOfTheReadRules) {
    write(state.File_ParGen,
          "<Par_Gen><Working_Mode>1</Working_Mode><Modbus_TCP_Master_TimeOut>250</Modbus_TCP_Master_TimeOut>"
          "</Par_Gen>");
    Attrs disabled = read_row("10.0.0.2", -1);
    disabled[0].second = "N";
    Attrs no_port = read_row("10.0.0.3", -1);
    no_port[2].second = "x";
    write(state.File_ModbusTCPM_SetAccess,
          access_document({read_row("10.0.0.1", -1), disabled, no_port}, {write_row("10.0.0.9")}));
    auto w = open();
    w->grid(0).set_cell(1, ReadCol::Address, "7"); // unsaved
    auto trigger = [&](const char* name) {
        auto* a = w->view(0)->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    auto finished_dialog = [&]() -> ProbeDialog* {
        auto* dialog = w->findChild<ProbeDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(wait_for([&] { return !dialog->running(); }));
        }
        return dialog;
    };

    // The rule of the current row, although it is not enabled.
    w->view(0)->setCurrentCell({2, ReadCol::Port});
    trigger("Act_TestReadRule");
    ProbeDialog* dialog = finished_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->lines(),
              QStringList{QStringLiteral(
                  "rule 2 \"r\" (10.0.0.2:502, slave 1, Holding Register 0, 2 points): 1 (0x0001)")});
    dialog->reject();
    ASSERT_TRUE(wait_for([&] { return w->findChild<ProbeDialog*>() == nullptr; }));

    // Every enabled rule; one that the window's OK would refuse is not tried and says why.
    trigger("Act_TestReadAll");
    dialog = finished_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->lines(),
              (QStringList{
                  QStringLiteral("rule 1 \"r\" (10.0.0.1:502, slave 1, Holding Register 7, 2 points): 1 "
                                 "(0x0001)"),
                  QStringLiteral("rule 3: not tried: !! [Modbus Read] Port must be between 0 and 65535")}));
    EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("PB_Probe"))->value(), 2);
    dialog->reject();
    ASSERT_TRUE(wait_for([&] { return w->findChild<ProbeDialog*>() == nullptr; }));
    std::vector<std::string> addresses;
    for (const ModbusReadRule& r : fake.probes.modbusCalls())
        addresses.push_back(r.ip_address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
    for (std::chrono::milliseconds t : fake.probes.modbusTimeouts())
        EXPECT_EQ(t.count(), 250);

    // Cancel stops before the next device.
    fake.probes.hold = true;
    trigger("Act_TestReadAll");
    dialog = w->findChild<ProbeDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_for([&] { return fake.probes.modbusCalls().size() == 3; }));
    dialog->findChild<QPushButton*>(QStringLiteral("Btn_Probe_Close"))->click();
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    EXPECT_TRUE(dialog->lines().isEmpty());
    EXPECT_EQ(fake.probes.modbusCalls().size(), 3u);
    // A cancel is no completion: it says how far the test came and what it did not try.
    const QString cancelled =
        QStringLiteral("Cancelled after 0 of 2 rules; not tried: rule 1 \"r\", rule 3.");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("L_Probe_Status"))->text(), cancelled);
    EXPECT_TRUE(dialog->resultsText().endsWith(cancelled)) << dialog->resultsText().toStdString();
    EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("PB_Probe"))->value(), 0);
    fake.probes.hold = false;
    dialog->reject();

    // A row without a rule is refused in words.
    w->view(0)->setCurrentCell({9, ReadCol::Port});
    trigger("Act_TestReadRule");
    ASSERT_FALSE(fake.boxes_shown.empty());
    EXPECT_EQ(fake.boxes_shown.back().text,
              QStringLiteral("The current row of the read table holds no rule."));
}

// With nothing to read, the message says why: a table without rules is not one whose rules are
// all off, although every empty row shows a ticked Enable box.
TEST_F(TestReadWindow, NothingToReadSaysWhy) {
    struct Case {
        const char* name;
        std::vector<Attrs> read;
        QString message;
    };
    Attrs disabled = read_row("10.0.0.2", -1);
    disabled[0].second = "N";
    const std::vector<Case> cases = {
        {"no rule", {}, QStringLiteral("The read table has no rule.")},
        {"no rule enabled", {disabled}, QStringLiteral("No read rule is enabled.")},
    };
    for (const Case& c : cases) {
        write(state.File_ModbusTCPM_SetAccess, access_document(c.read, {}));
        auto w = open();
        fake.boxes_shown.clear();
        auto* all = w->view(0)->findChild<QAction*>(QStringLiteral("Act_TestReadAll"));
        ASSERT_NE(all, nullptr);
        all->trigger();
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << c.name;
        EXPECT_EQ(fake.boxes_shown[0].text, c.message) << c.name;
        EXPECT_EQ(w->findChild<ProbeDialog*>(), nullptr) << c.name;
    }
}

// A saved Modbus time-out that the test cannot use is said once, before the results.
TEST_F(TestReadWindow, AnAdjustedTimeOutIsSaid) {
    write(state.File_ParGen,
          "<Par_Gen><Working_Mode>1</Working_Mode><Modbus_TCP_Master_TimeOut>0</Modbus_TCP_Master_TimeOut>"
          "</Par_Gen>");
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", -1)}, {}));
    auto w = open();
    w->view(0)->findChild<QAction*>(QStringLiteral("Act_TestReadAll"))->trigger();
    auto* dialog = w->findChild<ProbeDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    EXPECT_EQ(
        dialog->resultsText(),
        QStringLiteral("note: the Modbus time-out of 0 ms cannot be waited for; the test uses 1 ms\n"
                       "rule 1 \"r\" (10.0.0.1:502, slave 1, Holding Register 0, 2 points): 1 (0x0001)"));
    EXPECT_EQ(fake.probes.modbusTimeouts(),
              std::vector<std::chrono::milliseconds>{std::chrono::milliseconds{1}});
    dialog->reject();
}

// The live view repeats the reads a round at a time with times, errors and values, replacing what
// it shows, until Stop; the button says Stop while it runs.
TEST_F(TestReadWindow, PollShowsTheRoundsLiveUntilStop) {
    write(state.File_ParGen, "<Par_Gen><Working_Mode>1</Working_Mode></Par_Gen>");
    write(state.File_ModbusTCPM_SetAccess, access_document({read_row("10.0.0.1", -1)}, {}));
    fake.probes.modbus_answer = [](const ModbusReadRule&) { return ModbusReadResult{true, {258, 772}, {}}; };
    auto w = open();
    ASSERT_NE(w->view(0)->findChild<QAction*>(QStringLiteral("Act_PollRules")), nullptr);
    poll_rules(*w, std::chrono::milliseconds{100});
    auto* dialog = w->findChild<ProbeDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("Btn_Probe_Close"));
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(wait_for([&] { return dialog->resultsText().startsWith(QStringLiteral("round 3 at ")); }));
    const QString shown = dialog->resultsText();
    EXPECT_EQ(shown.count(QStringLiteral("round ")), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("0 errors in 3 reads"))) << shown.toStdString();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("  0         258       258     0x0102  16909060     2.387939e-38")))
        << shown.toStdString();
    stop->click();
    ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
    const std::size_t reads = fake.probes.modbusCalls().size();
    EXPECT_GE(reads, 3u);
    EXPECT_TRUE(dialog->resultsText().endsWith(QStringLiteral("Stopped.")))
        << dialog->resultsText().toStdString();
    EXPECT_EQ(stop->text(), QStringLiteral("Close"));
    dialog->reject();
}

} // namespace
} // namespace kt::test

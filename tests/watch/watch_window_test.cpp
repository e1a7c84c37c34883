#include "watch/watch_window.h"

#include "common/files.h"
#include "gui/fake_platform.h"
#include "gui/window_helpers.h"
#include "watch/watch_actions.h"
#include "watch/watch_fixture.h"
#include "watch/watch_table_model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <thread>

namespace kt::test {
namespace {

using std::chrono::milliseconds;

class WatchWindow : public ::testing::Test {
protected:
    WatchWindow()
        : dir({.pargen = watch_pargen(1, 1883),
               .topics =
                   topics_doc({publish_row("plant/live", "Y", "100"), publish_row("plant/silent", "Y", "100"),
                               publish_row("plant/change", "N", "", "Y")},
                              {subscribe_row("plant/cmd", "0", "2", R"({"set":$VALUE$})")})}) {}

    // The state column of the table's line of row `row`.
    QString state(TFWatch& w, int row) const {
        WatchTableModel* m = w.model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->data(m->index(i, WatchTableModel::Row), Qt::DisplayRole).toString() ==
                QString::number(row))
                return m->data(m->index(i, WatchTableModel::State), Qt::DisplayRole).toString();
        return {};
    }

    ProjectDir dir;
    FakePlatform fake;
};

// The live table: each topic's state as messages come (and do not), coloured by state, with what
// arrives that no row expects; it sorts and filters; the log is saved; Close ends the connection.
TEST_F(WatchWindow, ShowsTheTopicsLiveAndCloseEndsTheConnection) {
    FakeBroker& broker = *fake.probes.broker;
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.anyConnected() && broker.subscribedFilters().size() == 4; }));
    EXPECT_EQ(broker.clientIds(), std::vector<std::string>{"gw-watch"});
    EXPECT_EQ(broker.subscribedFilters(),
              (std::vector<std::string>{"plant/live", "plant/silent", "plant/change", "plant/#"}));
    // A message every 50 ms for 0.4 s on one topic, one on a topic no row expects.
    broker.push("plant/other", "x");
    const auto until = std::chrono::steady_clock::now() + milliseconds{400};
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        broker.push("plant/live", std::to_string(i));
        const auto next = std::chrono::steady_clock::now() + milliseconds{50};
        while (std::chrono::steady_clock::now() < next)
            QApplication::processEvents();
    }
    ASSERT_TRUE(wait_for([&] { return state(*w, 2) == "silent"; }));
    EXPECT_EQ(state(*w, 1), "live");
    EXPECT_EQ(state(*w, 3), "no change seen");
    WatchTableModel* m = w->model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->data(m->index(3, WatchTableModel::State), Qt::DisplayRole).toString(), "not in the project");
    EXPECT_EQ(m->data(m->index(3, WatchTableModel::Topic), Qt::DisplayRole).toString(), "plant/other");
    EXPECT_EQ(m->data(m->index(0, WatchTableModel::Messages), Qt::BackgroundRole).value<QColor>(),
              WatchTableModel::stateColour(WatchState::Live));
    EXPECT_EQ(m->data(m->index(1, WatchTableModel::Topic), Qt::BackgroundRole).value<QColor>(),
              WatchTableModel::stateColour(WatchState::Silent));
    EXPECT_TRUE(w->status()->text().startsWith("1 of 3 topics live")) << w->status()->text().toStdString();
    EXPECT_TRUE(w->linesText().contains("row 2 \"m-plant/silent\" plant/silent: silent"))
        << w->linesText().toStdString();

    // Most messages first; then only what the filter names.
    w->table()->sortByColumn(WatchTableModel::Messages, Qt::DescendingOrder);
    QSortFilterProxyModel* p = w->proxy();
    EXPECT_EQ(p->data(p->index(0, WatchTableModel::Topic)).toString(), "plant/live");
    EXPECT_EQ(p->data(p->index(3, WatchTableModel::Messages)).toString(), "0");
    w->filterBox()->setText("SILENT");
    ASSERT_EQ(p->rowCount(), 1);
    EXPECT_EQ(p->data(p->index(0, WatchTableModel::Topic)).toString(), "plant/silent");

    // The log of every message, written whole where the dialog says.
    const std::filesystem::path log = dir.dir() / "log.csv";
    fake.files_to_save.push_back(QString::fromStdString(log.string()));
    w->saveLogButton()->click();
    ASSERT_EQ(fake.save_suggested.size(), 1u);
    EXPECT_TRUE(fake.save_suggested[0].endsWith(".csv"));
    const Result<std::string> csv = read_file(log, 1 << 20);
    ASSERT_TRUE(csv);
    EXPECT_NE(csv->find(",plant/live,1,N,text,3\r\n"), std::string::npos) << *csv;
    EXPECT_NE(csv->find(",plant/other,not in the project,N,text,x\r\n"), std::string::npos) << *csv;

    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_FALSE(broker.anyConnected());
    EXPECT_FALSE(w->running());
    EXPECT_TRUE(broker.publications().empty());           // the watch never publishes
    EXPECT_TRUE(wait_for([&] { return open.isNull(); })); // the window goes with its connection
}

// A value the row's data type cannot carry is refused with the reason before anything is asked
// or sent: the row takes an Int of 2 bytes.
TEST_F(WatchWindow, RefusesAValueTheDataTypeCannotCarry) {
    FakeBroker& broker = *fake.probes.broker;
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.anyConnected(); }));
    w->subscribeTable()->setCurrentCell(0, 0);
    for (const char* value : {"abc", "", "70000", "-1"}) {
        fake.boxes_shown.clear();
        w->valueBox()->setText(QString::fromUtf8(value));
        EXPECT_FALSE(w->sendTestValue(w->currentSubscribeRow())) << value;
        ASSERT_EQ(fake.boxes_shown.size(), 1u) << value;
        EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::Error) << value;
        EXPECT_TRUE(fake.boxes_shown[0].text.endsWith(
            "row 1 takes an Int of 2 bytes, a whole number from 0 to 65535"))
            << fake.boxes_shown[0].text.toStdString();
    }
    EXPECT_TRUE(broker.publications().empty());
    EXPECT_FALSE(w->sending());
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

// A test value goes only after a question whose default is No, once, not retained, in the row's
// template; a lost connection ends the watch with its cause.
TEST_F(WatchWindow, SendsATestValueAfterAskingAndNamesALoss) {
    FakeBroker& broker = *fake.probes.broker;
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.anyConnected(); }));
    QTableWidget* subscribe = w->subscribeTable();
    ASSERT_EQ(subscribe->rowCount(), 1);
    EXPECT_EQ(subscribe->item(0, 2)->text(), "plant/cmd");
    subscribe->setCurrentCell(0, 0);
    w->valueBox()->setText("42");

    fake.answers.push_back(MessageBoxes::Answer::No);
    EXPECT_FALSE(w->sendTestValue(w->currentSubscribeRow()));
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoDefaultNo);
    const std::string asked = fake.boxes_shown[0].text.toStdString();
    EXPECT_NE(asked.find("plant/cmd"), std::string::npos) << asked;
    EXPECT_NE(asked.find(R"({"set":42})"), std::string::npos) << asked;
    EXPECT_TRUE(broker.publications().empty());

    fake.answers.push_back(MessageBoxes::Answer::Yes);
    EXPECT_TRUE(w->sendTestValue(w->currentSubscribeRow()));
    ASSERT_TRUE(wait_for([&] { return !w->sending(); }));
    const std::vector<MqttPublication> sent = broker.publications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].topic, "plant/cmd");
    EXPECT_EQ(sent[0].payload, R"({"set":42})");
    EXPECT_FALSE(sent[0].retain);
    EXPECT_EQ(broker.clientIds(), (std::vector<std::string>{"gw-watch", "gw-send"}));
    EXPECT_TRUE(w->linesText().contains("send: published")) << w->linesText().toStdString();

    broker.lose("the broker says: session taken over (0x8E)");
    ASSERT_TRUE(wait_for([&] { return !w->running(); }));
    EXPECT_TRUE(w->status()->text().contains("session taken over")) << w->status()->text().toStdString();
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

// After a hand-off the watch is offered with No as the default; No opens nothing.
// "Acceptance report..." is there only when the configurator offers the report, and hands it the
// project and the watch as it stands, while the watch goes on.
TEST_F(WatchWindow, AcceptanceReportTakesTheWatchAsItStands) {
    FakeBroker& broker = *fake.probes.broker;
    {
        TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->reportButton()->isHidden());
        const QPointer<TFWatch> open(w);
        w->closeButton()->click();
        ASSERT_TRUE(wait_for([&] { return open.isNull(); }));
    }
    std::vector<std::pair<std::filesystem::path, WatchSummary>> made;
    TFWatch::setAcceptanceReport([&](QWidget*, const std::filesystem::path& project, const WatchSummary& s) {
        made.emplace_back(project, s);
    });
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.subscribedFilters().size() == 4; }));
    broker.push("plant/live", "7");
    ASSERT_TRUE(wait_for([&] { return state(*w, 1) == "live"; }));
    EXPECT_FALSE(w->reportButton()->isHidden());
    w->reportButton()->click();
    TFWatch::setAcceptanceReport({});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, dir.dir());
    ASSERT_EQ(made[0].second.rows.size(), 3u);
    EXPECT_EQ(made[0].second.rows[0].state, WatchState::Live);
    EXPECT_EQ(made[0].second.rows[0].last_payload, "7");
    EXPECT_TRUE(w->running());
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

// The filter follows the lines as they change, on both pages: a line that becomes live while the
// filter says "live" appears; the subscribe page shows only its lines that hold the text.
TEST_F(WatchWindow, TheFilterFollowsTheStatesOnBothPages) {
    FakeBroker& broker = *fake.probes.broker;
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.subscribedFilters().size() == 4; }));
    QSortFilterProxyModel* p = w->proxy();
    w->filterBox()->setText("live"); // the topic "plant/live"
    EXPECT_EQ(p->rowCount(), 1);
    broker.push("plant/change", "1");
    ASSERT_TRUE(wait_for([&] { return p->rowCount() == 2; }));
    EXPECT_EQ(state(*w, 3), "live");
    QTableWidget* subscribe = w->subscribeTable();
    EXPECT_TRUE(subscribe->isRowHidden(0));
    w->filterBox()->setText("CMD");
    EXPECT_FALSE(subscribe->isRowHidden(0));
    EXPECT_EQ(p->rowCount(), 0);
    w->filterBox()->clear();
    EXPECT_FALSE(subscribe->isRowHidden(0));
    EXPECT_EQ(p->rowCount(), 3);
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

// What is sent to the gateway on a subscribe topic (a test value of the configurator, another
// client's command) belongs to the project: it is that subscribe row's message, not a topic "not
// in the project"; a retained one from before the watch is shown but not counted.
TEST_F(WatchWindow, WhatIsSentToTheGatewayIsItsSubscribeRowsMessage) {
    FakeBroker& broker = *fake.probes.broker;
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_for([&] { return broker.subscribedFilters().size() == 4; }));
    QTableWidget* subscribe = w->subscribeTable();
    const int messages = 4, payload = 5;
    EXPECT_EQ(subscribe->item(0, messages)->text(), "0");
    broker.push("plant/cmd", R"({"set":42})");
    ASSERT_TRUE(wait_for([&] { return subscribe->item(0, messages)->text() == "1"; }));
    EXPECT_EQ(subscribe->item(0, payload)->text(), R"({"set":42})");
    EXPECT_EQ(w->model()->rowCount(), 3); // no line "not in the project"
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

// Tab and Ctrl+Tab leave the tables for the next control instead of walking their cells or
// turning the page; every header is read whole, also in bold when a line is selected.
TEST_F(WatchWindow, TabLeavesTheTablesAndHeadersAreWhole) {
    TFWatch* w = open_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    QTableView* table = w->table();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        table->setFocus();
        ASSERT_TRUE(wait_for([&] { return table->hasFocus(); }));
        table->selectRow(0);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, modifiers);
        QApplication::sendEvent(table, &tab);
        EXPECT_FALSE(table->hasFocus()) << "modifiers " << modifiers.toInt();
        EXPECT_TRUE(table->isVisible()) << "the page was turned";
    }
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    for (int c = 0; c < WatchTableModel::Count; ++c) {
        const QString header = w->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(table->columnWidth(c), QFontMetrics(bold).horizontalAdvance(header))
            << header.toStdString();
    }
    const QPointer<TFWatch> open(w);
    w->closeButton()->click();
    EXPECT_TRUE(wait_for([&] { return open.isNull(); }));
}

TEST_F(WatchWindow, OfferedAfterAHandOff) {
    offer_watch(nullptr, dir.dir(), fake.platform());
    ASSERT_EQ(fake.boxes_shown.size(), 1u);
    EXPECT_EQ(fake.boxes_shown[0].kind, FakePlatform::Box::YesNoDefaultNo);
    EXPECT_TRUE(fake.probes.broker->clientIds().empty());
}

} // namespace
} // namespace kt::test

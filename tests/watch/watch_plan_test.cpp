#include "watch/watch_plan.h"

#include "watch/watch_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

using std::chrono::milliseconds;

struct Expected {
    std::optional<long long> ms;
    std::string basis;
    bool sent = true;
};

void expect_rows(const WatchPlan& plan, const std::vector<Expected>& expected, const char* what) {
    ASSERT_EQ(plan.rows.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const WatchRow& row = plan.rows[i];
        EXPECT_EQ(row.expected ? std::optional(row.expected->count()) : std::nullopt, expected[i].ms)
            << what << " row " << row.row;
        EXPECT_EQ(row.expected_basis, expected[i].basis) << what << " row " << row.row;
        EXPECT_EQ(row.sent, expected[i].sent) << what << " row " << row.row;
    }
}

// In an asynchronous mode a topic comes at its timer, never by itself when it is sent only on a
// change or a command, and otherwise at the asynchronous send time.
TEST(WatchPlan, AsynchronousIntervalsFromTheTriggers) {
    ProjectDir project(
        {.pargen = watch_pargen(1, 1883, {{"MQTT_ASync_Send_Time", "7"}}),
         .topics = topics_doc(
             {publish_row("p/timer", "Y", "500"), publish_row("p/timer-and-change", "y", "250", "Y"),
              publish_row("p/change", "N", "500", "Y"), publish_row("p/command", "N", "", "N", "Y"),
              publish_row("p/both", "N", "", "Y", "Y"), publish_row("p/nothing", "N", "")},
             {})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    expect_rows(*plan,
                {{500, "its timer (OnTimer, Time 500 ms)"},
                 {250, "its timer (OnTimer, Time 250 ms)"},
                 {std::nullopt, "sent only on a change"},
                 {std::nullopt, "sent only on a command"},
                 {std::nullopt, "sent only on a change or a command"},
                 {7000, "the asynchronous send time (7 s)"}},
                "mode 1");
    // A send time that is not a number is taken as the compile takes it: 10 s.
    project.put("ParGen.xml", watch_pargen(1, 1883, {{"MQTT_ASync_Send_Time", "soon"}}));
    const Result<WatchPlan> fallback = load_watch_plan(project.dir());
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->rows.back().expected, milliseconds{10000});
}

// In working mode 0 a topic comes at the poll time of the enabled read rules linked to it; one that
// no enabled rule feeds is never sent and does not count.
TEST(WatchPlan, SynchronousIntervalsFromTheReadRules) {
    const Attrs row = {
        {"Topic", "p/a"}, {"Retained", "N"}, {"QoS", "0"}, {"Mnemonic", "a"}, {"Template", "$VALUE$"}};
    ProjectDir project(
        {.pargen = watch_pargen(0, 1883),
         .topics = topics_doc(
             {row, with(row, {{"Topic", "p/$SOURCE$/fc$FC$"}}), with(row, {{"Topic", "p/c"}})}, {}),
         .access = access_doc({modbus_rule(502, "Holding Register", "0", "1", "2500", "0", "0"),
                               modbus_rule(502, "Holding Register", "1", "1", "1000", "0", "1"),
                               modbus_rule(502, "Holding Register", "2", "1", "1500", "0", "1"),
                               modbus_rule(502, "Holding Register", "3", "1", "100", "0", "2", "N")},
                              {})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    expect_rows(*plan,
                {{2500, "the poll time of read rule 1"},
                 {1000, "the shortest poll time of read rules 2 and 3"},
                 {std::nullopt, "no enabled read rule feeds it", false}},
                "mode 0");
    EXPECT_EQ(plan->rows[1].filter, "p/+/+");
}

// The topics as the gateway has them: line breaks gone, a topic with a wildcard never watched, and
// one subscription per filter, then one for each first level that brings what no row expects.
TEST(WatchPlan, FiltersAndTopicsAsTheGatewayHasThem) {
    ProjectDir project(
        {.pargen = watch_pargen(1, 1883),
         .topics = topics_doc({publish_row("plant/a\r\n", "Y", "100"), publish_row("plant/a", "Y", "100"),
                               publish_row("plant/+/b", "Y", "100"), publish_row("other/x", "Y", "100"),
                               publish_row("$SOURCE$/x", "Y", "100"), publish_row("", "Y", "100")},
                              {})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->rows[0].topic, "plant/a");
    EXPECT_EQ(plan->rows[2].filter, "");
    EXPECT_EQ(plan->rows[2].not_watched,
              "its topic holds \"+\" or \"#\", which stand only in filters: no one can publish on it");
    EXPECT_EQ(plan->rows[5].not_watched, "its topic is empty");
    EXPECT_EQ(plan->filters, (std::vector<std::string>{"plant/a", "other/x", "+/x", "plant/#", "other/#"}));
    EXPECT_EQ(plan->row_filters, 3u);
}

// A subscribe topic reaches the write rules that take the bytes it fills; the read back asks for
// exactly the points it reaches, coils by the bit and registers by two bytes.
TEST(WatchPlan, SubscribeTopicsReachTheirWriteRules) {
    ProjectDir project(
        {.pargen = watch_pargen(1, 1883),
         .topics = topics_doc({}, {subscribe_row("cmd/reg", "2", "2"),
                                   subscribe_row("cmd/coil", "0", "1", "{\"c\":@B81.2@}"),
                                   subscribe_row("cmd/none", "900", "2")}),
         .access = access_doc({}, {modbus_rule(1502, "Holding Register", "100", "4", "200", "0"),
                                   modbus_rule(1502, "Coil Status", "20", "16", "300", "10"),
                                   modbus_rule(1502, "Holding Register", "7", "1", "200", "3", "0", "N")})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    ASSERT_EQ(plan->subscribe.size(), 3u);
    const SubscribeRow& reg = plan->subscribe[0];
    ASSERT_EQ(reg.targets.size(), 1u);
    EXPECT_EQ(reg.targets[0].text,
              "write rule 1 \"r-100\" (127.0.0.1:1502, slave 1, Holding Register 101, 1 point)");
    EXPECT_EQ(reg.targets[0].read->data, ModbusData::HoldingRegister);
    EXPECT_EQ(reg.targets[0].poll_ms, 200);
    const SubscribeRow& coil = plan->subscribe[1];
    ASSERT_EQ(coil.targets.size(), 1u);
    // The marker's bits 81 and 82 make the topic fill byte 10 (as the compile sizes it): the first
    // eight coils of the rule that starts there.
    EXPECT_EQ(coil.targets[0].text,
              "write rule 2 \"r-20\" (127.0.0.1:1502, slave 1, Coil Status 20, 8 points)");
    EXPECT_TRUE(plan->subscribe[2].targets.empty());
    EXPECT_EQ(plan->subscribe[2].no_target, "the data map ties no enabled write rule to it");
}

TEST(WatchPlan, ADocumentTheCompileRefusesIsRefused) {
    ProjectDir project({.pargen = watch_pargen(1, 1883),
                        .topics = topics_doc({without(publish_row("p/a", "Y", "100"), "QoS")}, {})});
    const Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_FALSE(plan);
    EXPECT_TRUE(plan.error().message.starts_with("the compile refuses the topic document"))
        << plan.error().message;
}

} // namespace
} // namespace kt::test

#include "watch/watch.h"
#include "watch/watch_json.h"

#include "watch/watch_fixture.h"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A project of four rows: a timer of 100 ms, one sent on a change, one with a keyword level and a
// timer of 200 ms, and one that cannot be watched. Filters: the three rows', then "p/#".
class WatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        project.put("ParGen.xml", watch_pargen(1, 1883));
        project.put("MQTT_Set_Topic.xml",
                    topics_doc({publish_row("p/timer", "Y", "100"), publish_row("p/change", "N", "", "Y"),
                                publish_row("p/$SOURCE$/v", "Y", "200", "N", "N", R"({"v":$VALUE$})"),
                                publish_row("p/+", "Y", "100")},
                               {}));
        Result<WatchPlan> loaded = load_watch_plan(project.dir());
        ASSERT_TRUE(loaded) << loaded.error().message;
        plan = std::move(*loaded);
        ASSERT_EQ(plan.filters, (std::vector<std::string>{"p/timer", "p/change", "p/+/v", "p/#"}));
    }
    /// The broker's answers: every filter granted (but `refused`), identifiers 1 to 4 under MQTT 5.
    std::vector<MqttSubscription> answers(int protocol, const std::string& refused = {}) const {
        std::vector<MqttSubscription> a;
        for (std::size_t i = 0; i < plan.filters.size(); ++i)
            a.push_back({plan.filters[i], plan.filters[i] != refused,
                         plan.filters[i] == refused ? "refused" : "",
                         protocol == 5 ? static_cast<int>(i) + 1 : 0});
        return a;
    }
    static MqttMessage message(const std::string& topic, const std::string& payload,
                               std::span<const int> ids = {}, bool retained = false) {
        return MqttMessage{topic, payload, 0, retained, ids};
    }

    ProjectDir project;
    WatchPlan plan;
    Clock::time_point t0 = Clock::now();
};

std::string states(const Watch& w, Clock::time_point now) {
    std::string out;
    for (std::size_t i = 0; i < w.row_count(); ++i)
        out += (i ? "," : "") + std::string(state_name(w.row_status(i, now).state));
    return out;
}

// A row is waiting until its first message, silent when none came within three expected
// intervals of the start, live while they come, late after three intervals without one; a row
// sent only on a change has no interval: "no change seen" until its first message, never late or
// silent. The watch fails only on what is late, silent or not subscribed.
TEST_F(WatchFixture, StatesFollowTheMessagesAndTheExpectedIntervals) {
    Watch w(plan, t0);
    w.subscribed(answers(4), 4);
    struct Step {
        int at_ms;
        const char* topic; ///< a message then, or nothing
        const char* states;
        std::vector<std::string> changes; ///< the lines' endings
    };
    const std::vector<Step> steps = {
        {0, nullptr, "waiting,no change seen,waiting,not subscribed", {}},
        {300, nullptr, "waiting,no change seen,waiting,not subscribed", {}},
        {301,
         nullptr,
         "silent,no change seen,waiting,not subscribed",
         {"row 1 \"m-p/timer\" p/timer: silent (no message in 0.3 s; expected every 100 ms: its timer "
          "(OnTimer, Time 100 ms))"}},
        {350,
         "p/timer",
         "live,no change seen,waiting,not subscribed",
         {"row 1 \"m-p/timer\" p/timer: live (first message)"}},
        {360, "p/change", "live,live,waiting,not subscribed", {"p/change: live (first message)"}},
        {400, "p/7/v", "live,live,live,not subscribed", {"p/$SOURCE$/v: live (first message)"}},
        {650, nullptr, "live,live,live,not subscribed", {}},
        {651,
         nullptr,
         "late,live,live,not subscribed",
         {"p/timer: late (no message for 0.3 s; expected every 100 ms: its timer (OnTimer, Time 100 ms))"}},
        {700, "p/timer", "live,live,live,not subscribed", {"p/timer: live again"}},
        {1001, nullptr, "late,live,late,not subscribed", {"p/timer: late", "p/$SOURCE$/v: late"}},
        {60000, nullptr, "late,live,late,not subscribed", {}},
    };
    for (const Step& s : steps) {
        const Clock::time_point at = t0 + milliseconds{s.at_ms};
        if (s.topic)
            w.message(message(s.topic, "1"), at);
        const std::vector<StateChange> changes = w.update(at);
        EXPECT_EQ(states(w, at), s.states) << "at " << s.at_ms << " ms";
        ASSERT_EQ(changes.size(), s.changes.size()) << "at " << s.at_ms << " ms";
        for (std::size_t i = 0; i < changes.size(); ++i)
            EXPECT_NE(changes[i].line.find(s.changes[i]), std::string::npos)
                << "at " << s.at_ms << " ms: " << changes[i].line;
    }
    const WatchSummary summary = w.summary(t0 + milliseconds{60000});
    EXPECT_EQ(summary.counted, 4u);
    EXPECT_EQ(summary.live, 1u);
    EXPECT_EQ(summary.failing(), 3u);
    EXPECT_FALSE(summary.ok());

    // Nothing late or silent: a row still waiting and one with no change seen pass, and the
    // summary says how long to watch to judge the waiting one.
    Watch quiet(plan, t0);
    quiet.subscribed(answers(4, "p/+"), 4);
    quiet.message(message("p/timer", "1"), t0 + milliseconds{50});
    const WatchSummary early = quiet.summary(t0 + milliseconds{100});
    EXPECT_EQ(states(quiet, t0 + milliseconds{100}), "live,no change seen,waiting,not subscribed");
    EXPECT_EQ(early.failing(), 1u); // the row no one can publish on
    const std::vector<std::string> lines = summary_lines(early);
    EXPECT_EQ(lines.front(),
              "watched 0.1 s: 1 of 4 topics live (1 waiting, 1 not subscribed, 1 no change seen); 1 message");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "  no change seen: row 2 \"m-p/change\" p/change: no message (sent only on a change), "
                  "which is no fault"),
        lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(),
              "note: 1 topic is still waiting, which the watch does not count as a fault; watch "
              "for 600 ms (three of the longest expected interval among them) to tell live from "
              "silent");
}

// Under MQTT 5 a message comes once for every subscription it matches: only the copy of the first
// granted one counts, whether a row or no row expects it. Under MQTT 3.1.1 every copy counts.
TEST_F(WatchFixture, EachMessageCountsOnceUnderMqtt5) {
    struct Case {
        int protocol;
        std::vector<int> ids;
        const char* topic;
        bool counted;
        std::vector<int> rows;
    };
    const std::vector<Case> cases = {
        {5, {1}, "p/timer", true, {1}}, {5, {4}, "p/timer", false, {}}, {5, {1, 4}, "p/timer", true, {1}},
        {5, {3}, "p/9/v", true, {3}},   {5, {4}, "p/9/v", false, {}},   {5, {4}, "p/other", true, {}},
        {5, {3}, "p/9/w", false, {}},   {4, {}, "p/timer", true, {1}},  {4, {}, "p/other", true, {}},
    };
    for (const Case& c : cases) {
        Watch w(plan, t0);
        w.subscribed(answers(c.protocol), c.protocol);
        const Watch::Arrival a = w.message(message(c.topic, "1", c.ids), t0);
        std::vector<int> rows;
        for (std::size_t i : a.rows)
            rows.push_back(plan.rows[i].row);
        EXPECT_EQ(a.counted, c.counted) << c.topic << " ids " << ::testing::PrintToString(c.ids);
        EXPECT_EQ(rows, c.rows) << c.topic << " ids " << ::testing::PrintToString(c.ids);
    }
}

// A retained message the broker kept from before shows what was, not that the gateway sends now:
// it is shown but never makes a row live.
TEST_F(WatchFixture, RetainedMessagesFromBeforeDoNotCount) {
    Watch w(plan, t0);
    w.subscribed(answers(4), 4);
    w.message(message("p/change", "old", {}, true), t0);
    w.message(message("p/gone", "x", {}, true), t0);
    w.update(t0 + milliseconds{10});
    WatchRowStatus row = w.row_status(1, t0 + milliseconds{10});
    EXPECT_EQ(row.state, WatchState::NoChangeSeen);
    EXPECT_EQ(row.messages, 0u);
    EXPECT_TRUE(row.retained_only);
    EXPECT_EQ(row.last_payload, "old");
    w.message(message("p/change", "new"), t0 + milliseconds{20});
    row = w.row_status(1, t0 + milliseconds{30});
    EXPECT_EQ(row.state, WatchState::Live);
    EXPECT_FALSE(row.retained_only);
    w.message(message("p/gone", "y"), t0 + milliseconds{40});
    w.message(message("p/gone", "z", {}, true), t0 + milliseconds{50});
    const WatchSummary s = w.summary(t0 + milliseconds{60});
    EXPECT_EQ(s.messages, 1u);
    ASSERT_EQ(s.unexpected.size(), 1u);
    EXPECT_EQ(s.unexpected[0].messages, 1u);
    EXPECT_EQ(s.unexpected[0].retained, 2u);
    EXPECT_EQ(s.unexpected[0].last_payload, "y");
    EXPECT_FALSE(s.unexpected[0].retained_only);
    const std::vector<std::string> lines = summary_lines(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "not in the project: 1 message (and 2 retained from before the watch) on 1 topic "
                        "that no row expects"),
              lines.end())
        << ::testing::PrintToString(lines);
}

// What is sent to the gateway on one of its subscribe topics belongs to the project: it is that
// row's message, counted by the same rule (a retained one from before is not), never "not in the
// project". A subscribe topic under none of the publish topics' first levels is subscribed too.
TEST(WatchSubscribeRows, WhatIsSentToTheGatewayCountsForItsRow) {
    ProjectDir project(
        {.pargen = watch_pargen(1, 1883),
         .topics = topics_doc({publish_row("p/timer", "Y", "100")},
                              {subscribe_row("p/set", "0", "2"), subscribe_row("cmd/+/go", "2", "2"),
                               subscribe_row("p/timer", "4", "2")})});
    Result<WatchPlan> plan = load_watch_plan(project.dir());
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->filters, (std::vector<std::string>{"p/timer", "p/#", "cmd/+/go"}));
    EXPECT_EQ(plan->level_filters, 2u);
    const auto t0 = std::chrono::steady_clock::now();
    Watch w(*plan, t0);
    std::vector<MqttSubscription> granted;
    for (const std::string& f : plan->filters)
        granted.push_back({f, true, "", 0, 2});
    w.subscribed(granted, 4);
    struct Arrived {
        const char* topic;
        bool retained;
        std::vector<int> publish_rows, subscribe_rows;
    };
    const std::vector<Arrived> arrivals = {
        {"p/set", false, {}, {1}},   {"cmd/7/go", true, {}, {2}}, {"cmd/7/go", false, {}, {2}},
        {"p/timer", false, {1}, {}}, // a publish row's, though the gateway subscribes it too
        {"p/other", false, {}, {}},
    };
    for (const Arrived& a : arrivals) {
        const Watch::Arrival got = w.message(MqttMessage{a.topic, "v", 0, a.retained, {}}, t0);
        std::vector<int> publish_rows, subscribe_rows;
        for (std::size_t i : got.rows)
            publish_rows.push_back(plan->rows[i].row);
        for (std::size_t i : got.subscribe_rows)
            subscribe_rows.push_back(plan->subscribe[i].row);
        EXPECT_EQ(publish_rows, a.publish_rows) << a.topic;
        EXPECT_EQ(subscribe_rows, a.subscribe_rows) << a.topic;
    }
    const WatchSummary s = w.summary(t0 + milliseconds{10});
    ASSERT_EQ(s.to_gateway.size(), 2u);
    EXPECT_EQ(s.to_gateway[0].row, 1);
    EXPECT_EQ(s.to_gateway[0].messages, 1u);
    EXPECT_EQ(s.to_gateway[1].row, 2);
    EXPECT_EQ(s.to_gateway[1].messages, 1u);
    EXPECT_EQ(s.to_gateway[1].retained, 1u);
    ASSERT_EQ(s.unexpected.size(), 1u);
    EXPECT_EQ(s.unexpected[0].topic, "p/other");
    const std::vector<std::string> lines = summary_lines(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "sent to the gateway on subscribe row 1 \"s-p/set\" p/set: 1 message, last \"v\""),
              lines.end())
        << ::testing::PrintToString(lines);
}

// The summary names each row that is not live and why, what arrived that no row expects and a
// lost connection; a refused filter is named and its row never counts as watched.
TEST_F(WatchFixture, SummaryNamesWhatIsNotLive) {
    Watch w(plan, t0);
    w.subscribed(answers(4, "p/change"), 4);
    w.message(message("p/timer", "{\"v\":1}"), t0 + milliseconds{50});
    w.message(message("p/7/v", "{\"v\":12.5}"), t0 + milliseconds{60});
    w.message(message("p/change", "1"), t0 + milliseconds{70}); // through "p/#"
    w.message(message("p/extra", std::string("\x01\x02", 2)), t0 + milliseconds{80});
    const WatchSummary s =
        w.summary(t0 + milliseconds{100}, "connection lost after 0.1 s: the broker is shutting down");
    EXPECT_EQ(summary_lines(s), (std::vector<std::string>{
                                    "watched 0.1 s: 2 of 4 topics live (2 not subscribed); 3 messages",
                                    "  not subscribed: row 2 \"m-p/change\" p/change: its filter "
                                    "\"p/change\" was not subscribed: refused; "
                                    "its messages arrive through another subscription of the watch",
                                    "  not subscribed: row 4 \"m-p/+\" p/+: its topic holds \"+\" or \"#\", "
                                    "which stand only in filters: "
                                    "no one can publish on it",
                                    "not in the project: 1 message on 1 topic that no row expects",
                                    "  p/extra: 1 message, last \"[hex] 01 02\"",
                                    "failed: connection lost after 0.1 s: the broker is shutting down",
                                }));
    EXPECT_FALSE(s.ok());
    const WatchRowStatus keyword_row = w.row_status(2, t0 + milliseconds{100});
    ASSERT_EQ(keyword_row.keywords.size(), 1u);
    EXPECT_EQ(keyword_row.keywords[0].name, "VALUE");
    EXPECT_EQ(keyword_row.keywords[0].value, "12.5");
}

// The summary as a script reads it: each row that is late, silent or not subscribed is a finding
// with its place and the summary's line, the lost connection one without a place, and the rows keep their
// figures (null where none is known yet).
TEST_F(WatchFixture, SummaryAsJsonNamesEveryRowThatIsNotLive) {
    Watch w(plan, t0);
    w.subscribed(answers(4, "p/change"), 4);
    w.message(message("p/timer", "{\"v\":1}"), t0 + milliseconds{50});
    w.message(message("p/timer", "{\"v\":2}"), t0 + milliseconds{150});
    w.message(message("p/extra", "x"), t0 + milliseconds{160});
    WatchSummary s =
        w.summary(t0 + milliseconds{200}, "connection lost after 0.2 s: the broker is shutting down");
    s.refused.push_back({"p/change", "refused", true});

    const Json findings = watch_findings_json(s);
    ASSERT_EQ(findings.size(), 3u) << findings.dump();
    EXPECT_EQ(findings[0], Json::parse(R"({"document": null, "table": null, "row": null, "column": null,
        "severity": "failure", "message": "connection lost after 0.2 s: the broker is shutting down"})"));
    std::vector<int> rows;
    for (std::size_t i = 1; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i]["document"], "MQTT_Set_Topic.xml");
        EXPECT_EQ(findings[i]["table"], "MQTT_Publish");
        EXPECT_EQ(findings[i]["severity"], "failure");
        rows.push_back(findings[i]["row"].get<int>());
    }
    EXPECT_EQ(rows, (std::vector<int>{2, 4})); // row 3 is still waiting, which is no finding
    EXPECT_EQ(findings[1]["message"], not_live_text(s.rows[1]));

    const Json j = watch_summary_json(s);
    EXPECT_EQ(j["watched_ms"], 200);
    EXPECT_EQ(j["protocol"], 4);
    EXPECT_EQ(j["live"], 1);
    EXPECT_EQ(j["counted"], 4);
    EXPECT_EQ(j["failing"], 2);
    EXPECT_EQ(j["failure"], "connection lost after 0.2 s: the broker is shutting down");
    EXPECT_EQ(j["rows"][0], Json::parse(R"({"row": 1, "mnemonic": "m-p/timer", "topic": "p/timer",
        "state": "live", "counted": true, "note": null, "messages": 2, "last_payload": "{\"v\":2}",
        "retained_only": false, "since_last_ms": 50, "mean_interval_ms": 100, "expected_interval_ms": 100,
        "expected_basis": ")" + s.rows[0].expected_basis +
                                        R"("})"));
    EXPECT_EQ(j["rows"][2]["state"], "waiting");
    EXPECT_TRUE(j["rows"][2]["last_payload"].is_null());
    EXPECT_TRUE(j["rows"][2]["since_last_ms"].is_null());
    EXPECT_EQ(j["unexpected"],
              Json::parse(R"([{"topic": "p/extra", "messages": 1, "retained": 0, "last_payload": "x",
                                "retained_only": false}])"));
    EXPECT_EQ(j["refused"],
              Json::parse(R"([{"filter": "p/change", "refusal": "refused", "of_rows": true}])"));
}

TEST(WatchPayload, TextOrHexAndCut) {
    struct Case {
        std::string bytes;
        std::size_t max;
        const char* shown;
    } cases[] = {
        {"21.5", 200, "21.5"},
        {"a\nb\tc\r", 200, "a\\nb\\tc\\r"},
        {"\xC3\xA4\xC3\xB6", 200, "\xC3\xA4\xC3\xB6"},
        {"\xC3\xA4\xC3\xB6x", 2, "\xC3\xA4\xC3\xB6..."},
        {std::string("\x00\xff", 2), 200, "[hex] 00 ff"},
        {"\xC3", 200, "[hex] c3"},
        {"abc\x7f", 200, "[hex] 61 62 63 7f"},
        {std::string(10, 'x'), 6, "xxxxxx..."},
        {std::string(10, '\x01'), 7, "[hex] 01 01..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(payload_text(c.bytes, c.max), c.shown) << ::testing::PrintToString(c.bytes);
}

} // namespace
} // namespace kt::test

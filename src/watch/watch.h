#pragma once

#include "net/mqtt_client.h"
#include "watch/watch_plan.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The watch of a running gateway: what arrived on each publish topic of the project, how often,
// and whether it arrives as often as the project says it should. It takes the messages as they
// come and the time from its caller, so that every state can be tried without a broker; the
// command `watch` and the watch window keep it fed. Results are plain values that a report can
// print or turn into another format.
namespace kt {

/// Where a row stands.
enum class WatchState {
    Waiting,       ///< no message yet, and none overdue
    Live,          ///< messages arrive (within three expected intervals)
    Late,          ///< no message for three expected intervals
    Silent,        ///< none since the start, after three expected intervals
    NotSubscribed, ///< the broker refused its filter, or no one can publish on its topic
    NotSent,       ///< working mode 0: no enabled read rule feeds it, so the gateway never sends it
    /// Sent only on a change or a command, and none came: it has no interval, so it can be neither
    /// late nor silent.
    NoChangeSeen,
};

/// "waiting", "live", "late", "silent", "not subscribed", "not sent", "no change seen".
const char* state_name(WatchState state);

/// Whether a row of the topics the gateway sends fails the watch in this state: late, silent, or
/// not subscribed (so that it could not be watched). Waiting and "no change seen" are neutral.
bool state_fails(WatchState state);

/// A text standing for one keyword of a row's template in its last payload.
struct KeywordShown {
    std::string name;  ///< "VALUE"
    std::string value; ///< printable
};

/// One row as it stands.
struct WatchRowStatus {
    int row = 0;
    std::string mnemonic;
    std::string topic;
    WatchState state = WatchState::Waiting;
    std::string note; ///< why it is not subscribed or not sent; how its messages arrive otherwise
    std::uint64_t messages = 0;
    std::string last_payload;   ///< printable: text, or "[hex] 01 02"; at most 200 characters and "..."
    bool retained_only = false; ///< the last payload is a retained one the broker kept from before
    std::vector<KeywordShown> keywords; ///< when the last payload matches the template's literal text
    std::optional<std::chrono::steady_clock::time_point> last_at;
    std::optional<std::chrono::milliseconds> since_last; ///< at the time the status was taken
    std::optional<std::chrono::milliseconds> mean_interval;
    std::optional<std::chrono::milliseconds> expected;
    std::string expected_basis;
    bool counted = true; ///< among the topics the gateway sends (false: it never sends it)
};

/// A topic under the project's first levels that no row expects. As for a row, a retained message
/// that the broker kept from before the watch shows what was, and is not counted as a message.
struct UnexpectedTopic {
    std::string topic;          ///< printable
    std::uint64_t messages = 0; ///< published during the watch
    std::uint64_t retained = 0; ///< retained ones from before the watch, besides
    std::string last_payload;   ///< printable
    bool retained_only = false; ///< the last payload is a retained one from before the watch
};

/// What was sent to the gateway on one of its subscribe topics while the watch ran: a test value,
/// or a command of another client. Retained messages are counted as for a publish row.
struct SentToGateway {
    int row = 0; ///< its row in the subscribe table
    std::string mnemonic;
    std::string topic;          ///< printable
    std::uint64_t messages = 0; ///< published during the watch
    std::uint64_t retained = 0; ///< retained ones from before the watch, besides
    std::string last_payload;   ///< printable
    bool retained_only = false; ///< the last payload is a retained one from before the watch
    std::optional<std::chrono::milliseconds> since_last;
};

/// A change of a row's state, with its line: "[2.5 s] row 3 "tank" plant/tank: late (...)".
struct StateChange {
    std::size_t index; ///< into the plan's rows
    WatchState from;
    WatchState to;
    std::string line;
};

/// A filter the broker did not grant.
struct RefusedFilter {
    std::string filter;  ///< printable
    std::string refusal; ///< the broker's reason in words
    bool of_rows = true; ///< a filter rows stand for; else one "LEVEL/#" for what no row expects
};

/// What a watch found, at its end or at any time.
struct WatchSummary {
    std::chrono::milliseconds watched{0};
    int protocol = 0;        ///< 4 (MQTT 3.1.1) or 5; 0 when not connected
    std::size_t counted = 0; ///< rows of the topics the gateway sends
    std::size_t live = 0;    ///< of them, live ones
    std::vector<WatchRowStatus> rows;
    std::vector<UnexpectedTopic> unexpected;
    std::uint64_t unexpected_not_listed = 0; ///< messages on further topics beyond the list's limit
    std::vector<SentToGateway> to_gateway;   ///< the subscribe topics on which something arrived
    std::uint64_t messages = 0;              ///< messages published on the rows' topics during the watch
    std::vector<RefusedFilter> refused;      ///< the filters the broker did not grant
    std::string failure;                     ///< a lost or refused connection, in words
    std::string log_note;                    ///< what the log could not keep

    /// The rows of the topics the gateway sends whose state fails the watch (state_fails).
    std::size_t failing() const;
    /// True when no row of the topics the gateway sends was late, silent or not subscribed at the
    /// end, and the connection held.
    bool ok() const { return failure.empty() && failing() == 0; }
};

/// The summary in lines: the count of live topics, each row that is not live and why, what
/// arrived that no row expects, and the failure.
std::vector<std::string> summary_lines(const WatchSummary& summary);

/// "2 of 5 topics live (1 late, 2 no change seen)": the rows of the topics the gateway sends.
std::string state_counts(const WatchSummary& summary);

/// A row that is not live in words, as the summary lists it: "silent: row 3 "tank" plant/tank:
/// no message (...)".
std::string not_live_text(const WatchRowStatus& row);

/// Every row as a table with a header, one line a row, for a terminal.
std::string rows_table(std::span<const WatchRowStatus> rows);

/// A payload as the watch shows it: text when it is UTF-8 without control characters (line
/// breaks and tabs shown as \n, \r, \t), else "[hex] " and its bytes; at most `max_chars`
/// characters, then "...".
std::string payload_text(std::string_view bytes, std::size_t max_chars = 200);

/// "1.2 s" (tenths of a second), as the watch writes a time that passed.
std::string tenths(std::chrono::milliseconds time);

class Watch {
public:
    using Clock = std::chrono::steady_clock;

    /// The most topics that no row expects the watch lists; messages on further ones are only
    /// counted.
    static constexpr std::size_t Unexpected_Limit = 1000;

    /// A watch of the plan's rows from `start` (when the subscriptions were answered).
    Watch(const WatchPlan& plan, Clock::time_point start);

    /// The broker's answers to the plan's filters, in their order; `protocol` 4 or 5.
    void subscribed(std::span<const MqttSubscription> answers, int protocol);

    /// What one message was for the watch.
    struct Arrival {
        bool counted = false;              ///< false: a second copy of a message, left out
        std::span<const std::size_t> rows; ///< the rows it belongs to; empty when no row expects it
        /// When no publish row expects it: the subscribe rows (index into the plan's) it was sent on.
        std::span<const std::size_t> subscribe_rows;
    };
    /// Takes one message. Under MQTT 5 a message that matches several subscriptions comes once
    /// for each; only the copy of the first matching subscription counts.
    Arrival message(const MqttMessage& message, Clock::time_point at);

    /// The states at `now`: the changes since the last call, each with its line.
    std::vector<StateChange> update(Clock::time_point now);

    /// One row (index into the plan's rows) as it stands at `now`.
    WatchRowStatus row_status(std::size_t index, Clock::time_point now) const;
    std::size_t row_count() const { return rows_.size(); }
    /// The rows that changed (a message or a state) since the last call, in order.
    std::vector<std::size_t> take_changed();
    std::vector<UnexpectedTopic> unexpected() const;
    /// One subscribe row (index into the plan's) as the watch saw what was sent on it.
    SentToGateway sent_to_gateway(std::size_t index, Clock::time_point now) const;
    /// The subscribe rows on which something arrived since the last call, in order.
    std::vector<std::size_t> take_changed_subscribe();

    /// The summary at `now`; `failure` is a lost connection in words, or empty.
    WatchSummary summary(Clock::time_point now, std::string failure = {}) const;

private:
    struct RowRun {
        std::uint64_t messages = 0;
        Clock::time_point first_at{};
        Clock::time_point last_at{};
        std::string last_payload; ///< its first bytes, enough for what is shown
        bool retained_only = false;
        bool subscribed = true;
        std::string note;
        WatchState state = WatchState::Waiting;
        bool changed = true;
    };
    /// What arrived on a topic that no publish row expects: one not in the project, or a subscribe
    /// row's.
    struct UnexpectedRun {
        std::uint64_t messages = 0;
        std::uint64_t retained = 0;
        std::string last_payload;
        bool retained_only = false;
        Clock::time_point last_at{};
        bool changed = false;

        void take(const MqttMessage& m, std::string_view kept, Clock::time_point at);
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TopicMap = std::unordered_map<std::string, std::vector<std::size_t>, StringHash, std::equal_to<>>;

    WatchState state_at(std::size_t index, Clock::time_point now) const;
    /// The first granted filter that a topic matches, or nothing.
    std::optional<std::size_t> first_filter(std::string_view topic) const;
    std::string change_line(std::size_t index, WatchState from, WatchState to, Clock::time_point now) const;

    const WatchPlan& plan_;
    Clock::time_point start_;
    int protocol_ = 0;
    std::vector<RowRun> rows_;
    TopicMap literal_rows_;                 ///< rows without keywords, by topic
    std::vector<std::size_t> keyword_rows_; ///< rows with keywords in their topic
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> literal_filters_;
    std::vector<std::size_t> wildcard_filters_; ///< filters with "+" or "#"
    std::vector<bool> granted_;                 ///< by filter
    std::vector<int> filter_ids_;               ///< the subscription identifier of each filter
    std::unordered_map<std::string, UnexpectedRun, StringHash, std::equal_to<>> unexpected_;
    std::uint64_t unexpected_not_listed_ = 0;
    std::vector<UnexpectedRun> subscribe_rows_; ///< by the plan's subscribe rows
    std::vector<std::size_t> matched_;          ///< the rows of the message at hand
    std::vector<std::size_t> matched_subscribe_;
};

} // namespace kt

/*
 * Tracks, against a clock the caller supplies, which of a plan's publish rows receive MQTT
 * messages, how often, and whether each keeps to three times its expected interval. The
 * constructor sorts filters into literal and wildcard ones and rows into a topic map and keyword
 * rows. subscribed then records the broker's grants and identifiers. Each message is routed to
 * matching rows, else to subscribe rows, else to a capped map of unexpected topics. update and
 * row_status derive states through state_at, and per-row changed flags are cleared by
 * take_changed. The free functions turn the resulting plain values into summary lines and a
 * terminal table.
 */
#include "watch/watch.h"

#include "common/text.h"

#include <algorithm>
#include <cstdio>

namespace kt {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {

/// The bytes of a payload the watch keeps: enough to show 200 characters and to match a
/// template against the whole of any usual payload.
constexpr std::size_t Kept_Payload_Bytes = 4096;

// "+" and "#" are the MQTT wildcards: a filter with either is tried with filter_matches on each
// topic, any other is found by exact lookup.
bool has_wildcard(std::string_view filter) {
    return filter.find_first_of("+#") != std::string_view::npos;
}

// The length of the UTF-8 sequence that begins with `lead`.
std::size_t sequence_length(unsigned char lead) {
    // Bytes of 0xF0 and up give 4, 0xE0 and up give 3, and every other byte from 0x80,
    // continuation bytes included, gives 2; it is only used to tell whether a sequence runs past
    // the end.
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// For example: row 3 "tank" plant/tank. The topic goes through payload_text, so a topic with
// control bytes shows as hex.
std::string row_name(const WatchRow& row) {
    std::string name = "row " + std::to_string(row.row);
    if (!row.mnemonic.empty())
        name += " \"" + row.mnemonic + "\"";
    return name + " " + payload_text(row.topic);
}

// Dereferences expected without a check; it is only called for Late and Silent, which state_at
// returns only when the row has an expected interval.
std::string expected_words(const WatchRow& row) {
    return "expected every " + interval_text(*row.expected) + ": " + row.expected_basis;
}

// Characters, not bytes, make the width of a column.
std::size_t text_width(std::string_view text) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so each UTF-8 sequence counts
    // once: "é" is two bytes and width 1.
    std::size_t chars = 0;
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    return chars;
}

// Only pads: text already at or beyond the width is returned whole, never cut.
std::string pad(std::string text, std::size_t width) {
    if (const std::size_t chars = text_width(text); chars < width)
        text.append(width - chars, ' ');
    return text;
}

// For example "VALUE=12 UNIT=C", pairs joined by single spaces.
std::string keywords_text(const std::vector<KeywordShown>& keywords) {
    std::string out;
    for (const KeywordShown& k : keywords)
        out += (out.empty() ? "" : " ") + k.name + "=" + k.value;
    return out;
}

} // namespace

const char* state_name(WatchState state) {
    switch (state) {
    case WatchState::Waiting:
        return "waiting";
    case WatchState::Live:
        return "live";
    case WatchState::Late:
        return "late";
    case WatchState::Silent:
        return "silent";
    case WatchState::NotSubscribed:
        return "not subscribed";
    case WatchState::NotSent:
        return "not sent";
    case WatchState::NoChangeSeen:
        return "no change seen";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

// Live, Waiting, NotSent and NoChangeSeen never fail.
bool state_fails(WatchState state) {
    return state == WatchState::Late || state == WatchState::Silent || state == WatchState::NotSubscribed;
}

// Only counted rows (those the gateway sends) are considered, so a row it never sends cannot fail
// the watch.
std::size_t WatchSummary::failing() const {
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const WatchRowStatus& row) {
        return row.counted && state_fails(row.state);
    }));
}

std::string tenths(milliseconds time) {
    char text[32];
    // For example 2500 ms gives "2.5 s"; 1234 ms gives "1.2 s", rounded by printf.
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::string payload_text(std::string_view bytes, std::size_t max_chars) {
    // A payload cut where the watch stopped keeping it may end inside a character.
    const std::size_t invalid = first_non_utf8(bytes);
    // bad is the end of the leading valid UTF-8, or the whole size when every byte is valid.
    const std::size_t bad = invalid == std::string_view::npos ? bytes.size() : invalid;
    // Text when all bytes are valid, or when the payload is at least as long as the kept length
    // and the first invalid byte starts a sequence that would run past the end. For example 4096
    // kept bytes ending with two bytes of a three-byte character: bad 4094, 4094 + 3 > 4096, so it
    // is text.
    bool text =
        bad == bytes.size() || (bytes.size() >= Kept_Payload_Bytes &&
                                bad + sequence_length(static_cast<unsigned char>(bytes[bad])) > bytes.size());
    // When it is not text, valid is empty and the hex branch below shows every byte.
    const std::string_view valid = bytes.substr(0, text ? bad : 0);
    for (unsigned char c : valid)
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F)
            text = false;
    std::string out;
    std::size_t chars = 0;
    if (text) {
        for (std::size_t i = 0; i < valid.size();) {
            // max_chars counts characters, and an escape such as \n counts as one though it writes
            // two bytes.
            if (chars >= max_chars)
                return out + "...";
            const char c = valid[i];
            const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(c)), valid.size() - i);
            if (c == '\n' || c == '\r' || c == '\t')
                out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            else
                out.append(valid.substr(i, n));
            i += n;
            ++chars;
        }
        // The dropped tail of a cut character is marked by "...", as a payload cut for length
        // would be.
        return bytes.size() > valid.size() ? out + "..." : out;
    }
    out = "[hex]";
    for (unsigned char c : bytes) {
        // Each byte costs three characters (" 0a") and "[hex]" is not counted: with the default
        // 200, 66 bytes are shown (198), then "...".
        if (chars + 3 > max_chars)
            return out + "...";
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned>(c));
        out += hex;
        chars += 3;
    }
    return out;
}

// plan_ is a reference, so the plan must outlive the watch. granted_ starts all false, so no
// filter counts as granted for copy checks until subscribed.
Watch::Watch(const WatchPlan& plan, Clock::time_point start)
    : plan_(plan), start_(start), rows_(plan.rows.size()), granted_(plan.filters.size(), false),
      filter_ids_(plan.filters.size(), 0), subscribe_rows_(plan.subscribe.size()) {
    for (std::size_t i = 0; i < plan.filters.size(); ++i) {
        if (has_wildcard(plan.filters[i]))
            wildcard_filters_.push_back(i);
        else
            literal_filters_.emplace(plan.filters[i], i);
    }
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const WatchRow& row = plan.rows[i];
        // A row with a not_watched reason joins neither lookup, so messages on its topic are never
        // matched to it.
        if (!row.not_watched.empty()) {
            rows_[i].subscribed = false;
            rows_[i].note = row.not_watched;
        } else if (row.pattern.has_keywords)
            keyword_rows_.push_back(i);
        else
            literal_rows_[row.topic].push_back(i);
        // No message and no time have passed yet, so this gives NotSubscribed, NotSent,
        // NoChangeSeen or Waiting.
        rows_[i].state = state_at(i, start);
    }
}

void Watch::subscribed(std::span<const MqttSubscription> answers, int protocol) {
    protocol_ = protocol;
    // Answers pair with plan_.filters by position; extra answers are ignored and filters without
    // an answer stay ungranted.
    for (std::size_t i = 0; i < answers.size() && i < granted_.size(); ++i) {
        granted_[i] = answers[i].granted;
        filter_ids_[i] = answers[i].id;
    }
    for (std::size_t i = 0; i < plan_.rows.size(); ++i) {
        const WatchRow& row = plan_.rows[i];
        if (row.filter.empty())
            continue;
        const auto at = std::find(plan_.filters.begin(), plan_.filters.end(), row.filter);
        const auto f = static_cast<std::size_t>(at - plan_.filters.begin());
        // A row is marked not subscribed only when an answer exists for its filter and refused it.
        if (f < answers.size() && !answers[f].granted) {
            rows_[i].subscribed = false;
            rows_[i].note =
                "its filter \"" + payload_text(row.filter) + "\" was not subscribed: " + answers[f].refusal;
        }
        // Recomputed at start_, not at the present, and changed is set when the state moved so
        // take_changed reports the row.
        const WatchState now = state_at(i, start_);
        rows_[i].changed = rows_[i].changed || now != rows_[i].state;
        rows_[i].state = now;
    }
}

// Gives the granted filter of lowest index that matches. wildcard_filters_ holds indices in
// ascending order, so the loop stops once past the candidate. For example literal match 5 and
// wildcards 2 and 7: 2 replaces 5 if it matches, and 7 ends the loop.
std::optional<std::size_t> Watch::first_filter(std::string_view topic) const {
    std::optional<std::size_t> first;
    if (const auto it = literal_filters_.find(topic); it != literal_filters_.end() && granted_[it->second])
        first = it->second;
    for (std::size_t f : wildcard_filters_) {
        if (first && f > *first)
            break;
        if (granted_[f] && filter_matches(plan_.filters[f], topic))
            first = f;
    }
    return first;
}

Watch::Arrival Watch::message(const MqttMessage& m, Clock::time_point at) {
    matched_.clear();
    if (!m.subscriptions.empty()) {
        // One copy for each matching subscription: only the first subscription's copy counts.
        const std::optional<std::size_t> first = first_filter(m.topic);
        // An identifier of 0 means the filter has none, so no copy is dropped for it; otherwise a
        // copy whose identifiers lack the first filter's is left out.
        if (first && filter_ids_[*first] != 0 &&
            std::find(m.subscriptions.begin(), m.subscriptions.end(), filter_ids_[*first]) ==
                m.subscriptions.end())
            return {false, {}, {}};
    }
    // Literal rows, then keyword rows whose pattern matches; sorting gives the Arrival ascending
    // indices.
    if (const auto it = literal_rows_.find(m.topic); it != literal_rows_.end())
        matched_ = it->second;
    for (std::size_t k : keyword_rows_)
        if (topic_matches(plan_.rows[k].pattern, m.topic))
            matched_.push_back(k);
    // The returned spans point into matched_ and matched_subscribe_, which the next call to
    // message clears.
    std::sort(matched_.begin(), matched_.end());
    // Every stored payload is bounded to Kept_Payload_Bytes, whatever the message's size.
    const std::string_view kept = m.payload.substr(0, Kept_Payload_Bytes);
    if (matched_.empty()) {
        // Sent to the gateway on one of its subscribe topics: a test value, or another client's
        // command; it belongs to the project.
        matched_subscribe_.clear();
        // A message may match several subscribe filters and is taken by each.
        for (std::size_t i = 0; i < plan_.subscribe.size(); ++i)
            if (!plan_.subscribe[i].filter.empty() && filter_matches(plan_.subscribe[i].filter, m.topic)) {
                matched_subscribe_.push_back(i);
                subscribe_rows_[i].take(m, kept, at);
            }
        if (!matched_subscribe_.empty())
            return {true, {}, matched_subscribe_};
        auto it = unexpected_.find(m.topic);
        if (it == unexpected_.end()) {
            // Past the limit a new topic is only counted; topics already listed keep being
            // updated.
            if (unexpected_.size() >= Unexpected_Limit) {
                ++unexpected_not_listed_;
                return {true, {}, {}};
            }
            it = unexpected_.emplace(std::string(m.topic), UnexpectedRun{}).first;
        }
        it->second.take(m, kept, at);
        return {true, {}, {}};
    }
    for (std::size_t i : matched_) {
        RowRun& r = rows_[i];
        r.changed = true;
        // A retained message adds no count and no time; its payload is kept only while the row has
        // had no live message.
        if (m.retained) {
            // Kept by the broker from before the watch: it shows what was, not that the gateway
            // sends now.
            if (r.messages == 0) {
                r.last_payload.assign(kept);
                r.retained_only = true;
            }
            continue;
        }
        // The postfix increment sets first_at on the first live message only; mean_interval
        // depends on it.
        if (r.messages++ == 0)
            r.first_at = at;
        r.last_at = at;
        r.last_payload.assign(kept);
        r.retained_only = false;
    }
    return {true, matched_, {}};
}

void Watch::UnexpectedRun::take(const MqttMessage& m, std::string_view kept, Clock::time_point at) {
    // The same rule as for a row: a retained message from before shows what was, and is not
    // counted as a message of the watch.
    changed = true;
    // Unexpected topics and subscribe rows keep at most 1024 bytes of payload, less than the rows
    // keep.
    kept = kept.substr(0, 1024);
    if (m.retained) {
        ++retained;
        if (messages == 0) {
            last_payload.assign(kept);
            retained_only = true;
        }
        return;
    }
    // Unlike a retained one, a live message replaces the payload even after earlier messages, and
    // sets last_at.
    ++messages;
    last_at = at;
    last_payload.assign(kept);
    retained_only = false;
}

SentToGateway Watch::sent_to_gateway(std::size_t index, Clock::time_point now) const {
    const SubscribeRow& p = plan_.subscribe[index];
    const UnexpectedRun& r = subscribe_rows_[index];
    SentToGateway s;
    s.row = p.row;
    s.mnemonic = p.mnemonic;
    s.topic = payload_text(p.topic);
    s.messages = r.messages;
    s.retained = r.retained;
    s.last_payload = payload_text(r.last_payload);
    s.retained_only = r.retained_only;
    // since_last stays empty when only retained messages came, as last_at is then unset.
    if (r.messages > 0)
        s.since_last = duration_cast<milliseconds>(now - r.last_at);
    return s;
}

// Clears each flag it reports, so a subscribe row is reported once per change.
std::vector<std::size_t> Watch::take_changed_subscribe() {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < subscribe_rows_.size(); ++i)
        if (subscribe_rows_[i].changed) {
            changed.push_back(i);
            subscribe_rows_[i].changed = false;
        }
    return changed;
}

// Checks in order: subscription, then messages, then interval. With 10 s expected, a row without
// messages waits until more than 30 s after start_, then is silent; after a message it is late
// once more than 30 s pass since the last.
WatchState Watch::state_at(std::size_t index, Clock::time_point now) const {
    const WatchRow& p = plan_.rows[index];
    const RowRun& r = rows_[index];
    if (!r.subscribed)
        return WatchState::NotSubscribed;
    if (r.messages == 0) {
        if (!p.sent)
            return WatchState::NotSent;
        if (!p.expected)
            return WatchState::NoChangeSeen;
        return now - start_ > 3 * *p.expected ? WatchState::Silent : WatchState::Waiting;
    }
    return p.expected && now - r.last_at > 3 * *p.expected ? WatchState::Late : WatchState::Live;
}

// For example "[2.5 s] row 3 "tank" plant/tank: live (first message)"; "again" follows only a move
// from Late, so Silent to Live also says first message.
std::string Watch::change_line(std::size_t index, WatchState from, WatchState to,
                               Clock::time_point now) const {
    const WatchRow& p = plan_.rows[index];
    const RowRun& r = rows_[index];
    std::string line =
        "[" + tenths(duration_cast<milliseconds>(now - start_)) + "] " + row_name(p) + ": " + state_name(to);
    switch (to) {
    case WatchState::Live:
        line += from == WatchState::Late ? " again" : " (first message)";
        break;
    case WatchState::Late:
        line += " (no message for " + tenths(duration_cast<milliseconds>(now - r.last_at)) + "; " +
                expected_words(p) + ")";
        break;
    case WatchState::Silent:
        line += " (no message in " + tenths(duration_cast<milliseconds>(now - start_)) + "; " +
                expected_words(p) + ")";
        break;
    default:
        break;
    }
    return line;
}

std::vector<StateChange> Watch::update(Clock::time_point now) {
    std::vector<StateChange> changes;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const WatchState was = rows_[i].state;
        // Only states that differ from the stored one are reported, each once, and the row is also
        // flagged for take_changed.
        const WatchState is = state_at(i, now);
        if (is == was)
            continue;
        rows_[i].state = is;
        rows_[i].changed = true;
        changes.push_back({i, was, is, change_line(i, was, is, now)});
    }
    return changes;
}

WatchRowStatus Watch::row_status(std::size_t index, Clock::time_point now) const {
    const WatchRow& p = plan_.rows[index];
    const RowRun& r = rows_[index];
    WatchRowStatus s;
    s.row = p.row;
    s.mnemonic = p.mnemonic;
    s.topic = payload_text(p.topic);
    s.state = state_at(index, now);
    s.note = r.note;
    // A refused row still gets messages when another granted filter covers its topic, since it
    // stays in the topic lookup.
    if (!r.subscribed && r.messages > 0)
        s.note += "; its messages arrive through another subscription of the watch";
    // A row that is not sent shows its expected basis instead of any note.
    if (s.state == WatchState::NotSent)
        s.note = p.expected_basis;
    s.messages = r.messages;
    if (!r.last_payload.empty() || r.messages > 0 || r.retained_only) {
        s.last_payload = payload_text(r.last_payload);
        s.retained_only = r.retained_only;
        // Keywords are matched only on a payload shorter than the kept length, since one that was
        // cut may lack template text.
        if (r.last_payload.size() < Kept_Payload_Bytes && p.payload.has_keywords())
            if (const auto values = match_keywords(p.payload, r.last_payload))
                for (const KeywordValue& v : *values)
                    s.keywords.push_back({v.name, payload_text(v.value)});
    }
    if (r.messages > 0) {
        s.last_at = r.last_at;
        s.since_last = duration_cast<milliseconds>(now - r.last_at);
    }
    // The average gap between live messages: at 0, 10, 20 and 30 s, (30 − 0) / 3 = 10 s.
    if (r.messages > 1)
        s.mean_interval =
            duration_cast<milliseconds>((r.last_at - r.first_at) / static_cast<long>(r.messages - 1));
    s.expected = p.expected;
    s.expected_basis = p.expected_basis;
    // counted follows whether the gateway sends the row; state_counts and failing skip the others.
    s.counted = p.sent;
    return s;
}

std::vector<std::size_t> Watch::take_changed() {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].changed) {
            changed.push_back(i);
            rows_[i].changed = false;
        }
    return changed;
}

std::vector<UnexpectedTopic> Watch::unexpected() const {
    std::vector<UnexpectedTopic> list;
    for (const auto& [topic, run] : unexpected_)
        list.push_back({payload_text(topic), run.messages, run.retained, payload_text(run.last_payload),
                        run.retained_only});
    // The map has no order, so the list is sorted by its printable topic.
    std::sort(list.begin(), list.end(),
              [](const UnexpectedTopic& a, const UnexpectedTopic& b) { return a.topic < b.topic; });
    return list;
}

WatchSummary Watch::summary(Clock::time_point now, std::string failure) const {
    WatchSummary s;
    s.watched = duration_cast<milliseconds>(now - start_);
    s.protocol = protocol_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        s.rows.push_back(row_status(i, now));
        const WatchRowStatus& row = s.rows.back();
        // messages sums every row, counted or not, while live counts only counted rows.
        s.messages += row.messages;
        if (row.counted) {
            ++s.counted;
            s.live += row.state == WatchState::Live ? 1 : 0;
        }
    }
    s.unexpected = unexpected();
    s.unexpected_not_listed = unexpected_not_listed_;
    // Only subscribe rows on which something arrived, live or retained, enter the summary; refused
    // and log_note are left empty here.
    for (std::size_t i = 0; i < subscribe_rows_.size(); ++i)
        if (subscribe_rows_[i].messages > 0 || subscribe_rows_[i].retained > 0)
            s.to_gateway.push_back(sent_to_gateway(i, now));
    s.failure = std::move(failure);
    return s;
}

std::string not_live_text(const WatchRowStatus& row) {
    std::string line = std::string(state_name(row.state)) + ": row " + std::to_string(row.row) +
                       (row.mnemonic.empty() ? "" : " \"" + row.mnemonic + "\"") + " " + row.topic + ": ";
    const std::string expected =
        row.expected ? "expected every " + interval_text(*row.expected) + ": " + row.expected_basis
                     : row.expected_basis;
    switch (row.state) {
    case WatchState::Late:
        // since_last is set whenever a row is Late, since Late needs at least one message.
        line += "last message " + tenths(*row.since_last) + " ago (" + expected + ")";
        break;
    case WatchState::Silent:
        line += "no message (" + expected + ")";
        break;
    case WatchState::Waiting:
        line += "no message yet (" + expected + ")";
        break;
    case WatchState::NoChangeSeen:
        line += "no message (" + expected + "), which is no fault";
        break;
    default:
        // Covers NotSubscribed and NotSent, whose reason is in the note.
        line += row.note;
        break;
    }
    if (row.retained_only)
        line += "; the broker holds a retained message from before: " + row.last_payload;
    return line;
}

std::string state_counts(const WatchSummary& s) {
    // Indexed by the enum's value and sized to its last enumerator, NoChangeSeen.
    std::size_t by_state[static_cast<int>(WatchState::NoChangeSeen) + 1] = {};
    for (const WatchRowStatus& row : s.rows)
        if (row.counted)
            ++by_state[static_cast<int>(row.state)];
    std::string text = std::to_string(s.live) + " of " + std::to_string(s.counted) +
                       (s.counted == 1 ? " topic" : " topics") + " live";
    std::string others;
    // NotSent is absent since such rows are never counted, and Live is already in the leading
    // count. For example "2 of 5 topics live (1 late, 2 no change seen)".
    for (WatchState state : {WatchState::Late, WatchState::Silent, WatchState::Waiting,
                             WatchState::NotSubscribed, WatchState::NoChangeSeen})
        if (const std::size_t n = by_state[static_cast<int>(state)])
            others += (others.empty() ? "" : ", ") + std::to_string(n) + " " + state_name(state);
    return others.empty() ? text : text + " (" + others + ")";
}

std::vector<std::string> summary_lines(const WatchSummary& s) {
    std::vector<std::string> lines;
    lines.push_back("watched " + tenths(s.watched) + ": " + state_counts(s) + "; " +
                    std::to_string(s.messages) + (s.messages == 1 ? " message" : " messages"));
    std::optional<milliseconds> longest_waiting;
    std::size_t waiting = 0;
    for (const WatchRowStatus& row : s.rows) {
        // Rows that are not counted are listed too, though they never fail.
        if (row.state != WatchState::Live)
            lines.push_back("  " + not_live_text(row));
        // Only counted waiting rows with an interval enter the note; its advice is three times the
        // longest of their intervals.
        if (row.counted && row.state == WatchState::Waiting && row.expected) {
            ++waiting;
            longest_waiting = std::max(longest_waiting.value_or(milliseconds{0}), *row.expected);
        }
    }
    if (!s.unexpected.empty()) {
        // The total starts with the messages on topics beyond the list's limit, so the "or more"
        // topics are counted.
        std::uint64_t messages = s.unexpected_not_listed;
        std::uint64_t retained = 0;
        for (const UnexpectedTopic& t : s.unexpected) {
            messages += t.messages;
            retained += t.retained;
        }
        lines.push_back(
            "not in the project: " + std::to_string(messages) + (messages == 1 ? " message" : " messages") +
            (retained > 0 ? " (and " + std::to_string(retained) + " retained from before the watch)"
                          : std::string()) +
            " on " + std::to_string(s.unexpected.size()) + (s.unexpected_not_listed > 0 ? " or more" : "") +
            (s.unexpected.size() == 1 ? " topic" : " topics") + " that no row expects");
        // At most 20 topics are listed one by one; the rest are only counted.
        constexpr std::size_t Listed = 20;
        for (std::size_t i = 0; i < s.unexpected.size() && i < Listed; ++i) {
            const UnexpectedTopic& t = s.unexpected[i];
            std::string line = "  " + t.topic + ": " + std::to_string(t.messages) +
                               (t.messages == 1 ? " message" : " messages");
            if (t.retained > 0)
                line += " (" + std::to_string(t.retained) + " retained from before the watch)";
            lines.push_back(line + ", last \"" + t.last_payload + "\"" +
                            (t.retained_only ? " (retained from before)" : ""));
        }
        if (s.unexpected.size() > Listed)
            lines.push_back("  and " + std::to_string(s.unexpected.size() - Listed) + " more topics");
    }
    for (const SentToGateway& t : s.to_gateway)
        lines.push_back(
            "sent to the gateway on subscribe row " + std::to_string(t.row) +
            (t.mnemonic.empty() ? "" : " \"" + t.mnemonic + "\"") + " " + t.topic + ": " +
            std::to_string(t.messages) + (t.messages == 1 ? " message" : " messages") +
            (t.retained > 0 ? " (" + std::to_string(t.retained) + " retained from before the watch)"
                            : std::string()) +
            ", last \"" + t.last_payload + "\"" + (t.retained_only ? " (retained from before)" : ""));
    if (waiting > 0)
        lines.push_back("note: " + std::to_string(waiting) + (waiting == 1 ? " topic is" : " topics are") +
                        " still waiting, which the watch does not count as a fault; watch for " +
                        interval_text(3 * *longest_waiting) +
                        " (three of the longest expected interval among them) to tell live from silent");
    if (!s.log_note.empty())
        lines.push_back("note: " + s.log_note);
    if (!s.failure.empty())
        lines.push_back("failed: " + s.failure);
    return lines;
}

std::string rows_table(std::span<const WatchRowStatus> rows) {
    const std::vector<std::string> header = {"Row",      "State",    "Messages", "Since last",  "Mean",
                                             "Expected", "Mnemonic", "Topic",    "Last payload"};
    std::vector<std::vector<std::string>> cells;
    for (const WatchRowStatus& r : rows) {
        std::string payload = r.last_payload;
        if (r.retained_only)
            payload = "(retained from before) " + payload;
        if (!r.keywords.empty())
            payload += "  " + keywords_text(r.keywords);
        cells.push_back({std::to_string(r.row), state_name(r.state), std::to_string(r.messages),
                         r.since_last ? tenths(*r.since_last) : "-",
                         r.mean_interval ? interval_text(*r.mean_interval) : "-",
                         r.expected ? interval_text(*r.expected) : "-", r.mnemonic, r.topic, payload});
    }
    std::vector<std::size_t> width(header.size());
    // Every column but the last gets a width: the header's length or the widest cell, counted in
    // characters.
    for (std::size_t c = 0; c + 1 < header.size(); ++c) {
        width[c] = header[c].size();
        for (const auto& line : cells)
            width[c] = std::max(width[c], text_width(line[c]));
    }
    auto add_line = [&](const std::vector<std::string>& line, std::string& out) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c)
            text += c + 1 < line.size() ? pad(line[c], width[c] + 2) : line[c];
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    };
    std::string out;
    add_line(header, out);
    for (const auto& line : cells)
        add_line(line, out);
    return out;
}

} // namespace kt

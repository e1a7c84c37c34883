/*
 * Runs one watch session: run connects under the plan's client identifier plus the watch suffix,
 * subscribes every filter of the plan at QoS 2, and feeds each arriving message to the Watch. It
 * then reports the Watch's state changes until the time is up, a cancel comes or the connection is
 * lost. Messages that arrive while the subscriptions are still being answered are held in a local
 * list and replayed once Watch::subscribed has been told what was granted. All shared state sits
 * behind lock_, so takeChanges, rows, summary, saveLog, logged and protocol may read it from
 * another thread while run works. Once ended_ is set, those views measure time against it, so
 * their times stop moving.
 */
#include "watch/watch_run.h"

#include <algorithm>
#include <thread>

namespace kt {

using std::chrono::milliseconds;

namespace {

/// The time a connection that only asks whether the broker still takes connections may take.
constexpr milliseconds Check_Time_Limit{5000};

// Names the rows whose filter is `filter`, for a refusal line: rows 3 and 7 give "rows 3, 7", and
// row 4 alone gives "row 4".
std::string rows_of(const WatchPlan& plan, const std::string& filter) {
    std::vector<int> rows;
    for (const WatchRow& r : plan.rows)
        if (r.filter == filter)
            rows.push_back(r.row);
    std::string out = rows.size() == 1 ? "row " : "rows ";
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += (i == 0 ? "" : ", ") + std::to_string(rows[i]);
    return out;
}

} // namespace

// The Watch is built here so that rows, summary and takeChanges have something to read before run
// starts; run builds it again just before subscribing.
WatchRun::WatchRun(const WatchPlan& plan, SessionMaker make_session, bool keep_log, std::size_t log_limit)
    : plan_(plan), make_session_(std::move(make_session)), keep_log_(keep_log), log_(log_limit) {
    watch_.emplace(plan_, Clock::now());
}

// Only a loss with no reason from the broker, when not cancelled, costs one extra check connection
// of at most Check_Time_Limit; every other loss keeps the broker's cause.
std::string WatchRun::lossText(const MqttLoss& loss, const ProbeControl& control) const {
    std::string cause = loss.cause;
    if (loss.without_reason && !control.cancelled()) {
        // The broker said nothing: one short connection under another identifier tells whether it
        // still takes connections, and so whether it stopped or another client took this one's
        // identifier.
        std::unique_ptr<MqttSession> check = make_session_(Watch_Check_Suffix);
        const MqttProbeResult answer = check->connect(control, Check_Time_Limit);
        check->disconnect();
        const std::string id = plan_.settings.client_id + Watch_Client_Suffix;
        // A cancel during the check tells nothing, so the original cause stands.
        if (answer.outcome == MqttOutcome::Cancelled)
            return "connection lost after " + tenths(loss.after) + ": " + cause;
        // A connected check points to a takeover of the identifier; any other outcome means the
        // broker is down or out of reach, with the check's own text.
        cause = answer.outcome == MqttOutcome::Connected
                    ? "the broker closed it without a reason, and it still takes connections: most likely "
                      "another client connected with the identifier \"" +
                          id + "\" and took it over"
                    : "the broker closed it without a reason, and it takes no connection now: it stopped or "
                      "cannot be reached (" +
                          answer.text + ")";
    }
    return "connection lost after " + tenths(loss.after) + ": " + cause;
}

void WatchRun::run(const ProbeControl& control, std::optional<milliseconds> duration, const Report& report) {
    std::unique_ptr<MqttSession> session = make_session_(Watch_Client_Suffix);
    for (const std::string& note : test_notes(plan_.settings, "the watch"))
        report("note: " + note);
    const MqttProbeResult connected = session->connect(control);
    // A failed connect ends the run before any subscription; the connect text becomes the failure
    // that the summary carries.
    if (connected.outcome != MqttOutcome::Connected) {
        std::lock_guard<std::mutex> hold(lock_);
        failure_ = connected.text;
        ended_ = Clock::now();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Stored under the lock for protocol() and summary(), which other threads may call.
        protocol_ = session->protocol();
    }
    report(connected.text);
    // What arrives while the subscriptions are answered (the broker's retained messages, mostly)
    // waits until the watch knows which were granted, since that decides which copy counts.
    struct Pending {
        std::string topic, payload;
        int qos;
        bool retained;
        std::vector<int> subscriptions;
        Clock::time_point at;
        std::chrono::system_clock::time_point logged_at;
    };
    std::vector<Pending> pending;
    bool subscribing = true;
    // Watch::message decides under the lock whether a message counts; one that does not count is
    // neither logged nor counted as unexpected.
    auto take = [this](const MqttMessage& m, Clock::time_point at,
                       std::chrono::system_clock::time_point logged_at) {
        std::lock_guard<std::mutex> hold(lock_);
        const Watch::Arrival arrival = watch_->message(m, at);
        if (!arrival.counted)
            return;
        // A counted message that matches neither a publish row nor a subscribe row adds to the
        // unexpected count, which takeChanges compares with what it last saw.
        if (arrival.rows.empty() && arrival.subscribe_rows.empty())
            ++unexpected_messages_;
        if (keep_log_) {
            row_numbers_.clear();
            // The prefix goes in only while the text is still empty: subscribe rows 1 and 3 alone
            // give "subscribe 1 3", while publish row 2 with subscribe row 1 gives "2 1".
            for (std::size_t i : arrival.rows)
                row_numbers_ += (row_numbers_.empty() ? "" : " ") + std::to_string(plan_.rows[i].row);
            for (std::size_t i : arrival.subscribe_rows)
                row_numbers_ +=
                    (row_numbers_.empty() ? "subscribe " : " ") + std::to_string(plan_.subscribe[i].row);
            log_.add(logged_at, m.topic, row_numbers_, m.retained, m.payload);
        }
    };
    session->onMessage([&](const MqttMessage& m) {
        // Until the subscribe answers are in, arrivals are queued rather than counted.
        if (subscribing)
            pending.push_back({std::string(m.topic),
                               std::string(m.payload),
                               m.qos,
                               m.retained,
                               {m.subscriptions.begin(), m.subscriptions.end()},
                               Clock::now(),
                               std::chrono::system_clock::now()});
        else
            take(m, Clock::now(), std::chrono::system_clock::now());
    });
    for (const WatchRow& row : plan_.rows)
        if (!row.not_watched.empty())
            report("row " + std::to_string(row.row) + " " + payload_text(row.topic) +
                   ": not watched: " + row.not_watched);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Replacing the Watch here starts its timing at the subscription rather than at
        // construction or connect.
        watch_.emplace(plan_, Clock::now());
    }
    // Every filter at QoS 2, so that each message comes with the QoS the gateway published it with.
    constexpr int Asked_Qos = 2;
    // answers[i] is read as the answer for plan_.filters[i], so the bounds row_filters and
    // level_filters tell which kind of filter each refusal concerns.
    const std::vector<MqttSubscription> answers = session->subscribe(plan_.filters, Asked_Qos, control);
    std::size_t granted = 0;
    std::size_t lower_qos = 0;
    int lowest_qos = Asked_Qos;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const MqttSubscription& a = answers[i];
        if (a.granted) {
            // Only granted row filters count toward whether anything can be watched; the level and
            // subscribe filters only add coverage.
            granted += i < plan_.row_filters ? 1 : 0;
            lower_qos += a.qos < Asked_Qos ? 1 : 0;
            lowest_qos = std::min(lowest_qos, a.qos);
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            refused_.push_back({payload_text(a.filter), a.refusal, i < plan_.row_filters});
        }
        report("not subscribed to \"" + payload_text(a.filter) + "\": " + a.refusal +
               (i < plan_.row_filters     ? " (" + rows_of(plan_, a.filter) + ")"
                : i < plan_.level_filters ? " (so what arrives there that no row expects is not seen)"
                                          : " (so what is sent to the gateway there is not seen)"));
    }
    // For example, two filters granted at QoS 1 give "granted QoS 1 ... (2 filters)"; lowest_qos
    // is the lowest QoS over all granted filters.
    if (lower_qos > 0)
        // Some brokers grant no QoS 2; the watch sees every message all the same, only with the
        // lower QoS.
        report("note: the broker granted QoS " + std::to_string(lowest_qos) +
               " where the watch asked for QoS " + std::to_string(Asked_Qos) + " (" +
               std::to_string(lower_qos) + (lower_qos == 1 ? " filter" : " filters") +
               "): messages published with a higher QoS arrive with the granted one" +
               (lowest_qos == 0 ? ", and at QoS 0 one may be lost on the way" : ""));
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The Watch must know the grants before the replay below, since the grants decide which
        // copy of a queued message counts.
        watch_->subscribed(answers, session->protocol());
    }
    // The flag is cleared before the replay, so later arrivals go straight to take, after the
    // queued ones.
    subscribing = false;
    for (const Pending& p : pending)
        take(MqttMessage{p.topic, p.payload, p.qos, p.retained, p.subscriptions}, p.at, p.logged_at);
    pending.clear();
    // A loss during the subscription ends the run here, without entering the receive loop.
    if (session->loss()) {
        std::lock_guard<std::mutex> hold(lock_);
        failure_ = lossText(*session->loss(), control);
        ended_ = Clock::now();
        return;
    }
    // No granted row filter: the text separates a project with no watchable row (row_filters 0)
    // from one whose filters were all refused, and the still-open connection is closed.
    if (granted == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        failure_ = plan_.row_filters == 0 ? "the project has no publish topic that can be watched"
                                          : "none of the project's publish topics was subscribed";
        ended_ = Clock::now();
        session->disconnect();
        return;
    }
    // The rows whose own filter the broker granted.
    std::size_t topics = 0;
    // Counts rows rather than filters, so two rows sharing one granted filter count as two; since
    // each filter is in the plan once, a row adds at most one.
    for (const WatchRow& row : plan_.rows)
        for (std::size_t i = 0; i < plan_.row_filters && i < answers.size(); ++i)
            topics += !row.filter.empty() && answers[i].filter == row.filter && answers[i].granted ? 1 : 0;
    report("watching " + std::to_string(topics) + (topics == 1 ? " topic" : " topics") + " of the project" +
           (duration ? " for " + interval_text(*duration) : "") + "...");
    // The deadline is measured from here, so the duration covers only the time spent watching.
    const std::optional<Clock::time_point> until =
        duration ? std::optional(Clock::now() + *duration) : std::nullopt;
    while (!control.cancelled()) {
        const Clock::time_point now = Clock::now();
        if (until && now >= *until)
            break;
        // Each receive waits at most one Probe_Slice or until the deadline, so the cancel, the
        // deadline and Watch::update are checked at least every slice, even when nothing arrives.
        Clock::time_point next = now + Probe_Slice;
        if (until)
            next = std::min(next, *until);
        const bool held = session->receive(next, control);
        std::vector<StateChange> changes;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Update with the current time turns lateness and silence into changes without any
            // message. The lines are reported outside the lock, so a slow report does not hold up
            // other threads.
            changes = watch_->update(Clock::now());
        }
        for (const StateChange& c : changes)
            report(c.line);
        // False means the connection is gone; this slice's changes were reported first.
        if (!held)
            break;
    }
    // The loss is read before disconnecting. lossText may open a check connection, so it runs
    // outside the lock. A run ended by time or cancel leaves the failure empty.
    const std::optional<MqttLoss> loss = session->loss();
    session->disconnect();
    const std::string lost = loss ? lossText(*loss, control) : std::string();
    std::lock_guard<std::mutex> hold(lock_);
    failure_ = lost;
    ended_ = Clock::now();
}

WatchRun::Changes WatchRun::takeChanges() {
    Changes changes;
    std::lock_guard<std::mutex> hold(lock_);
    // After the end, times are taken at ended_, so the time since the last message stops growing.
    const Clock::time_point now = ended_.value_or(Clock::now());
    for (std::size_t i : watch_->take_changed())
        changes.rows.emplace_back(i, watch_->row_status(i, now));
    for (std::size_t i : watch_->take_changed_subscribe())
        changes.to_gateway.emplace_back(i, watch_->sent_to_gateway(i, now));
    // The list of unexpected topics is sent whole, and only when the count of unexpected messages
    // moved since the last call.
    if (unexpected_messages_ != unexpected_seen_) {
        unexpected_seen_ = unexpected_messages_;
        changes.unexpected = watch_->unexpected();
        changes.unexpected_changed = true;
    }
    return changes;
}

std::vector<WatchRowStatus> WatchRun::rows() const {
    std::lock_guard<std::mutex> hold(lock_);
    const Clock::time_point now = ended_.value_or(Clock::now());
    std::vector<WatchRowStatus> rows;
    for (std::size_t i = 0; i < watch_->row_count(); ++i)
        rows.push_back(watch_->row_status(i, now));
    return rows;
}

WatchSummary WatchRun::summary() const {
    std::lock_guard<std::mutex> hold(lock_);
    WatchSummary s = watch_->summary(ended_.value_or(Clock::now()), failure_);
    s.protocol = protocol_;
    s.refused = refused_;
    s.log_note = log_.note();
    return s;
}

Status WatchRun::saveLog(const std::filesystem::path& path) const {
    // A copy, so that the messages are not held up while the file is written.
    std::unique_lock<std::mutex> hold(lock_);
    const WatchLog log = log_;
    hold.unlock();
    return log.save(path);
}

std::uint64_t WatchRun::logged() const {
    std::lock_guard<std::mutex> hold(lock_);
    return log_.logged();
}

int WatchRun::protocol() const {
    std::lock_guard<std::mutex> hold(lock_);
    return protocol_;
}

} // namespace kt

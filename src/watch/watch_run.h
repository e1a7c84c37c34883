#pragma once

#include "net/mqtt_client.h"
#include "net/probe_control.h"
#include "watch/watch.h"
#include "watch/watch_log.h"
#include "watch/watch_plan.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The watch over the network: one connection to the project's broker under the configured client
// identifier with "-watch" (a clean session, no will, nothing published; MQTT 5 where the broker
// speaks it, for its reasons and subscription identifiers, else 3.1.1), a subscription to every
// filter of the plan, and what arrives fed to a Watch. `kt40551 watch` runs it on its own thread,
// the watch window on a worker thread while it takes views of it from the user-interface thread.
namespace kt {

/// The suffix of the watch's client identifier, so that it never throws the gateway off the broker.
inline constexpr const char* Watch_Client_Suffix = "-watch";
/// The suffix of the one short connection that asks, after a loss without a reason, whether the
/// broker still takes connections.
inline constexpr const char* Watch_Check_Suffix = "-watch-check";

class WatchRun {
public:
    using Clock = std::chrono::steady_clock;
    /// Makes a connection of the plan's settings whose identifier ends in `suffix`.
    using SessionMaker = std::function<std::unique_ptr<MqttSession>(const std::string& suffix)>;
    /// Reports a line (a step, a refusal, a change of a row's state) from the watch's thread.
    using Report = std::function<void(const std::string& line)>;

    /// A watch of `plan`, which must outlive it; with `keep_log` it logs every message.
    WatchRun(const WatchPlan& plan, SessionMaker make_session, bool keep_log,
             std::size_t log_limit = WatchLog::Default_Limit);

    /// Connects, subscribes and takes what arrives for `duration` from the subscriptions on
    /// (nothing: until cancelled), until a cancel or the loss of the connection; every wait is
    /// bounded. The summary says how it went.
    void run(const ProbeControl& control, std::optional<std::chrono::milliseconds> duration,
             const Report& report);

    /// What changed since the last call, for a view that repaints in batches.
    struct Changes {
        std::vector<std::pair<std::size_t, WatchRowStatus>> rows; ///< index into the plan's rows
        std::vector<UnexpectedTopic> unexpected;                  ///< all of them, when any changed
        bool unexpected_changed = false;
        /// What was sent to the gateway, by index into the plan's subscribe rows.
        std::vector<std::pair<std::size_t, SentToGateway>> to_gateway;
    };
    /// May be called from another thread while the watch runs.
    Changes takeChanges();
    /// Every row as it stands now.
    std::vector<WatchRowStatus> rows() const;
    /// The summary now (at the end: the final one, with the failure).
    WatchSummary summary() const;
    /// Writes the log as it stands, whole or not at all (empty without `keep_log`).
    Status saveLog(const std::filesystem::path& path) const;
    /// Messages logged so far.
    std::uint64_t logged() const;
    /// The protocol in use (4 or 5), 0 before the connection.
    int protocol() const;

private:
    std::string lossText(const MqttLoss& loss, const ProbeControl& control) const;

    const WatchPlan& plan_;
    SessionMaker make_session_;
    bool keep_log_;
    mutable std::mutex lock_;
    std::optional<Watch> watch_;
    WatchLog log_;
    std::string failure_;
    std::vector<RefusedFilter> refused_;
    std::optional<Clock::time_point> ended_;
    int protocol_ = 0;
    std::size_t unexpected_seen_ = 0; ///< messages not in the project at the last takeChanges
    std::uint64_t unexpected_messages_ = 0;
    std::string row_numbers_; ///< the rows of the message at hand, for the log
};

} // namespace kt

// The watch at the highest message rate it is built for: a publisher on loopback sends 1,024
// topics ten times a second through a mosquitto broker started here, while `kt40551 watch` (the
// real program, in a process of its own) watches them. The run reports what was sent and what
// the watch counted (its log), and the user and system CPU time of the watch process as a share
// of one core. The second benchmark is the window's part: a batch of 1,024 changed lines taken
// into the watch table's model and the table view repainted, offscreen.
#include "image/image_fixture.h"
#include "test_support/loopback_broker.h"
#include "watch/watch_fixture.h"
#include "watch/watch_table_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <mosquitto.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace kt::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int Topics = 1024;
constexpr int Rate_Hz = 10;
constexpr int Publish_Seconds = 10;

std::string topic_of(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench/t%04d", i);
    return name;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_WatchKeepsUp(benchmark::State& state) {
    if (!mosquitto_installed()) {
        state.SkipWithError("mosquitto is not installed");
        return;
    }
    for (auto _ : state) {
        LoopbackBroker broker({{{"allow_anonymous true", "max_queued_messages 0"}}}, {}, "bench", "x");
        if (!broker.ready()) {
            state.SkipWithError("the broker did not start");
            return;
        }
        Rows rows;
        for (int i = 0; i < Topics; ++i)
            rows.push_back(publish_row(topic_of(i), "Y", std::to_string(1000 / Rate_Hz)));
        ProjectDir project({.pargen = watch_pargen(1, broker.port(0)), .topics = topics_doc(rows, {})});
        const std::filesystem::path out = project.dir() / "watch.out";
        const std::filesystem::path log = project.dir() / "watch.csv";
        const Clock::time_point spawned = Clock::now();
        const pid_t watch = spawn_program(
            {KT_TOOL_PATH, "watch", project.dir().string(), "--seconds", "60", "--log", log.string()}, out);
        for (int i = 0; i < 200 && file_text(out).find("watching ") == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds{10});

        // The publisher: every topic once each tenth of a second, for ten seconds.
        mosquitto_lib_init();
        mosquitto* publisher = mosquitto_new("bench-publisher", true, nullptr);
        mosquitto_connect(publisher, "127.0.0.1", broker.port(0), 30);
        mosquitto_loop_start(publisher);
        std::uint64_t sent = 0;
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < Publish_Seconds * Rate_Hz; ++round) {
            std::this_thread::sleep_until(start + milliseconds{round * 1000 / Rate_Hz});
            for (int i = 0; i < Topics; ++i) {
                const std::string topic = topic_of(i);
                const std::string payload = std::to_string(round);
                if (mosquitto_publish(publisher, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                      payload.data(), 0, false) == MOSQ_ERR_SUCCESS)
                    ++sent;
            }
        }
        // Ctrl+C shortly after the last round, while every topic is still live (the gateway's timer
        // is 100 ms, late after 300 ms), ends the watch with its summary.
        std::this_thread::sleep_for(milliseconds{150});
        kill(watch, SIGINT);
        mosquitto_disconnect(publisher);
        mosquitto_loop_stop(publisher, false);
        mosquitto_destroy(publisher);

        int status = 0;
        rusage usage{};
        const Clock::time_point waited = Clock::now();
        wait4(watch, &status, 0, &usage);
        // From its start to the end of its summary and log.
        const double watched_s = std::chrono::duration<double>(Clock::now() - spawned).count();
        const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // Every message is one line of the log after its header.
        const std::string csv = file_text(log);
        const auto lines = static_cast<double>(std::count(csv.begin(), csv.end(), '\n'));
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["counted"] = lines - 1;
        state.counters["lost"] = static_cast<double>(sent) - (lines - 1);
        state.counters["cpu_s"] = cpu_s;
        state.counters["cpu_share_of_core"] = cpu_s / watched_s;
        state.counters["watch_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["summary_wait_s"] = std::chrono::duration<double>(Clock::now() - waited).count();
        const std::string said = file_text(out);
        const std::string live = "1024 of 1024 topics live";
        if (said.find(live) == std::string::npos)
            state.SkipWithError(("the watch did not find every topic live:\n" +
                                 said.substr(said.size() > 2000 ? said.size() - 2000 : 0))
                                    .c_str());
    }
}
BENCHMARK(BM_WatchKeepsUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One batch of the window: every line changed, taken into the model and the view repainted.
void BM_WatchTableRepaint(benchmark::State& state) {
    std::vector<WatchRowStatus> rows(Topics);
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < Topics; ++i) {
        WatchRowStatus& r = rows[static_cast<std::size_t>(i)];
        r.row = i + 1;
        r.mnemonic = "m-" + topic_of(i);
        r.topic = topic_of(i);
        r.state = WatchState::Live;
        r.last_payload = R"({"v":12345})";
        r.expected = milliseconds{100};
        r.mean_interval = milliseconds{100};
    }
    WatchTableModel model(rows);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortRole(WatchTableModel::SortRole);
    proxy.setDynamicSortFilter(false);
    QTableView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(980, 620);
    view.show();
    QApplication::processEvents();
    std::uint64_t batch = 0;
    for (auto _ : state) {
        WatchRun::Changes changes;
        ++batch;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].messages = batch;
            rows[i].last_at = now + milliseconds{batch};
            changes.rows.emplace_back(i, rows[i]);
        }
        model.apply(changes, now + milliseconds{batch + 50});
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_WatchTableRepaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kt::test

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

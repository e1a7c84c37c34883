#pragma once

#include "test_support/loopback_broker.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// A second broker implementation for the tests: a RabbitMQ node with its MQTT plugin (which speaks
// MQTT 3.1.1 only and grants no QoS 2), started by a test on loopback ports of its own, with its
// own node name, data folder, log and port mapper, and stopped with all of them when the test ends.
namespace kt::test {

inline constexpr const char* RabbitMq_Server = "/usr/lib/rabbitmq/bin/rabbitmq-server";
inline constexpr const char* Erlang_Port_Mapper = "/usr/bin/epmd";

inline bool rabbitmq_installed() {
    return std::filesystem::exists(RabbitMq_Server) && std::filesystem::exists(Erlang_Port_Mapper);
}

class LoopbackRabbitMq {
public:
    /// The longest a node may take to start on a loaded machine.
    static constexpr std::chrono::seconds Start_Limit{120};

    LoopbackRabbitMq() {
        mqtt_port_ = free_loopback_port();
        epmd_port_ = free_loopback_port();
        const int dist_port = free_loopback_port();
        const std::filesystem::path dir = dir_.path();
        std::filesystem::create_directories(dir / "home");
        (void)write_file_atomic(dir / "rabbitmq.conf", "listeners.tcp = none\n"
                                                       "mqtt.listeners.tcp.default = 127.0.0.1:" +
                                                           std::to_string(mqtt_port_) +
                                                           "\n"
                                                           "mqtt.allow_anonymous = true\n"
                                                           "log.console = true\n"
                                                           "log.file = false\n");
        (void)write_file_atomic(dir / "enabled_plugins", "[rabbitmq_mqtt].\n");
        const std::string node = "kt-test-" + std::to_string(getpid()) + "-" + std::to_string(mqtt_port_);
        environment_ = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                        "HOME=" + (dir / "home").string(),
                        "LANG=C.UTF-8",
                        "RABBITMQ_NODENAME=" + node + "@localhost",
                        "RABBITMQ_NODE_IP_ADDRESS=127.0.0.1",
                        "RABBITMQ_DIST_PORT=" + std::to_string(dist_port),
                        "ERL_EPMD_ADDRESS=127.0.0.1",
                        "ERL_EPMD_PORT=" + std::to_string(epmd_port_),
                        "RABBITMQ_CONFIG_FILE=" + (dir / "rabbitmq").string(),
                        "RABBITMQ_ADVANCED_CONFIG_FILE=" + (dir / "advanced.config").string(),
                        "RABBITMQ_CONF_ENV_FILE=" + (dir / "rabbitmq-env.conf").string(),
                        "RABBITMQ_ENABLED_PLUGINS_FILE=" + (dir / "enabled_plugins").string(),
                        "RABBITMQ_MNESIA_BASE=" + (dir / "mnesia").string(),
                        "RABBITMQ_LOG_BASE=" + (dir / "log").string(),
                        "RABBITMQ_PID_FILE=" + (dir / "rabbitmq.pid").string(),
                        "RABBITMQ_LOGS=-"};
        pid_ = spawn({RabbitMq_Server}, true);
        const auto until = std::chrono::steady_clock::now() + Start_Limit;
        while (std::chrono::steady_clock::now() < until && running() && !ready())
            std::this_thread::sleep_for(std::chrono::milliseconds{100});
    }
    ~LoopbackRabbitMq() { stop(); }
    LoopbackRabbitMq(const LoopbackRabbitMq&) = delete;
    LoopbackRabbitMq& operator=(const LoopbackRabbitMq&) = delete;

    /// The node runs and its MQTT listener is open, as its log says.
    bool ready() const {
        return running() && log().find("started MQTT TCP listener on 127.0.0.1:" +
                                       std::to_string(mqtt_port_)) != std::string::npos;
    }
    int port() const { return mqtt_port_; }
    std::string log() const {
        Result<std::string> text = read_file(dir_.path() / "node.log", Test_Read_Limit);
        return text ? *text : std::string();
    }

    /// Stops the node (its script stops it as a service manager would), what is left of its
    /// process group, and its port mapper.
    void stop() {
        if (pid_ <= 0)
            return;
        if (running())
            kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{30};
        while (running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds{100});
        // The group outlives its first process until it is ended.
        kill(-pid_, SIGKILL);
        if (running())
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
        int status = 0;
        const pid_t mapper = spawn({Erlang_Port_Mapper, "-port", std::to_string(epmd_port_), "-kill"}, false);
        if (mapper > 0)
            waitpid(mapper, &status, 0);
    }

private:
    bool running() const {
        if (pid_ <= 0 || exited_)
            return false;
        int status = 0;
        exited_ = waitpid(pid_, &status, WNOHANG) != 0;
        return !exited_;
    }

    /// Starts a program with the node's environment (no shell); with `own_group` in a process group
    /// of its own, which stop() ends whole.
    pid_t spawn(const std::vector<std::string>& args, bool own_group) const {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment_)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string log = (dir_.path() / "node.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (own_group) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    TempDir dir_;
    std::vector<std::string> environment_;
    int mqtt_port_ = 0;
    int epmd_port_ = 0;
    pid_t pid_ = -1;
    mutable bool exited_ = false; ///< the node's first process has ended and was reaped
};

} // namespace kt::test

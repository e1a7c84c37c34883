#pragma once

#include "common/files.h"
#include "test_support/loopback_modbus_server.h"
#include "test_support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// A mosquitto broker started by a test on loopback ports of its own, with the configuration
// written to a temporary folder; stopped when the test ends.
namespace kt::test {

inline constexpr const char* Mosquitto_Binary = "/usr/sbin/mosquitto";
inline constexpr const char* Mosquitto_Passwd_Binary = "/usr/bin/mosquitto_passwd";

/// mosquitto's plugin of access rules that can refuse a subscription (its plain access list grants
/// every subscription and filters on delivery); empty when it is not installed.
inline std::filesystem::path dynamic_security_plugin() {
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator("/usr/lib", ec)) {
        const std::filesystem::path plugin = dir.path() / "mosquitto_dynamic_security.so";
        if (std::filesystem::exists(plugin, ec))
            return plugin;
    }
    return {};
}

/// The listener lines and configuration (file DIR/dynsec.json) of anonymous clients that may do
/// everything but subscribe to `refused` (a pattern).
inline std::vector<std::string> refusing_subscriptions_lines() {
    return {"allow_anonymous true", "plugin " + dynamic_security_plugin().string(),
            "plugin_opt_config_file DIR/dynsec.json"};
}
inline std::string refusing_subscriptions_config(const std::string& refused) {
    return R"({"defaultACLAccess": {"publishClientSend": true, "publishClientReceive": true, "subscribe": true,
 "unsubscribe": true}, "clients": [], "groups": [{"groupname": "anonymous", "roles": [{"rolename": "limited"}]}],
 "roles": [{"rolename": "limited", "acls": [{"acltype": "subscribePattern", "topic": ")" +
           refused + R"(", "priority": 0, "allow": false}]}], "anonymousGroup": "anonymous"})";
}

inline bool mosquitto_installed() {
    return std::filesystem::exists(Mosquitto_Binary) && std::filesystem::exists(Mosquitto_Passwd_Binary) &&
           !dynamic_security_plugin().empty();
}

/// Starts a program with `args` (no shell), its output to `log`; returns its process id or -1.
inline pid_t spawn_program(const std::vector<std::string>& args, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class LoopbackBroker {
public:
    /// One listener: its lines after "listener PORT 127.0.0.1" (certificates, authentication).
    struct Listener {
        std::vector<std::string> lines;
        int port = 0;
    };

    /// Writes `files` (name, bytes) into the broker's folder, which the listeners' lines name as
    /// "DIR/", a password file "DIR/passwords" (user `user`, password `password`) and the
    /// configuration, and starts the broker; ready() tells whether every listener accepts
    /// connections.
    LoopbackBroker(std::vector<Listener> listeners,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::string& user,
                   const std::string& password)
        : listeners_(std::move(listeners)) {
        for (const auto& [name, bytes] : files)
            write(name, bytes);
        const std::filesystem::path passwords = dir_.path() / "passwords";
        write("passwords", "");
        const pid_t pw = spawn_program({Mosquitto_Passwd_Binary, "-b", passwords.string(), user, password},
                                       dir_.path() / "passwd.log");
        int status = 0;
        if (pw > 0)
            waitpid(pw, &status, 0);
        std::string conf = "per_listener_settings true\nlog_dest stderr\nlog_type all\npersistence false\n";
        for (Listener& l : listeners_) {
            l.port = free_loopback_port();
            conf += "\nlistener " + std::to_string(l.port) + " 127.0.0.1\n";
            for (std::string line : l.lines) {
                for (std::size_t at = line.find("DIR/"); at != std::string::npos; at = line.find("DIR/"))
                    line.replace(at, 3, dir_.path().string());
                conf += line + "\n";
            }
        }
        write("mosquitto.conf", conf);
        pid_ = spawn_program({Mosquitto_Binary, "-c", (dir_.path() / "mosquitto.conf").string()}, log_path());
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds{50});
    }
    ~LoopbackBroker() { stop(); }
    /// Ends the broker; its log is complete only then.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    LoopbackBroker(const LoopbackBroker&) = delete;
    LoopbackBroker& operator=(const LoopbackBroker&) = delete;

    /// The broker runs and listens: it says "running" once every listener is open. (A test
    /// connection to find out would be in the log as a client that said nothing.)
    bool ready() const {
        return pid_ > 0 && kill(pid_, 0) == 0 && log().find(" running\n") != std::string::npos;
    }
    int port(std::size_t listener) const { return listeners_.at(listener).port; }
    void write(const std::string& name, const std::string& bytes) {
        (void)write_file_atomic(dir_.path() / name, bytes);
    }
    std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
    std::filesystem::path log_path() const { return dir_.path() / "broker.log"; }
    std::string log() const {
        Result<std::string> text = read_file(log_path(), Test_Read_Limit);
        return text ? *text : std::string();
    }
    /// Where the log ends now, for log_since.
    std::size_t log_mark() const { return log().size(); }
    /// What the broker logged after `mark`, once it holds `until` (or after 3 s without it).
    std::string log_since(std::size_t mark, const std::string& until = {}) const {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            text = log();
            text = mark < text.size() ? text.substr(mark) : std::string();
            if (until.empty() || text.find(until) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds{50});
        }
        return text;
    }

private:
    TempDir dir_;
    std::vector<Listener> listeners_;
    pid_t pid_ = -1;
};

} // namespace kt::test

#include "shell/stop_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kt {

namespace {

constexpr int Stop_Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor; the notifier reads the other end in the event
// loop.
int signal_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT(signal_pipe[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0)
        return; // the signals keep their default action: the program simply ends
    notifier_ = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Stop_Signals)
        ::sigaction(s, &action, nullptr);
}

StopSignals::~StopSignals() {
    if (!notifier_)
        return;
    for (int s : Stop_Signals)
        std::signal(s, SIG_DFL);
    delete notifier_;
    for (int& fd : signal_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void StopSignals::readSignal() {
    char bytes[16];
    while (::read(signal_pipe[1], bytes, sizeof bytes) > 0) {
    }
    emit stopRequested();
}

} // namespace kt

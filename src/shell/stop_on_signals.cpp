/*
 * Points SIGINT and SIGTERM at a handler that only sets one lock-free atomic flag, restores the
 * saved handlers on destruction, and hands that same flag out through control() and asked().
 */
#include "shell/stop_on_signals.h"

#include <atomic>

namespace kt {

namespace {

std::atomic<bool> stop_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets it");

extern "C" void ask_to_stop(int) {
    stop_asked = true;
}

} // namespace

StopOnSignals::StopOnSignals() {
    // Cleared first, so that a stop left by an earlier instance does not end the new command.
    stop_asked = false;
    struct sigaction action {};
    action.sa_handler = ask_to_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
}

ProbeControl StopOnSignals::control() const {
    return ProbeControl{&stop_asked};
}

bool StopOnSignals::asked() const {
    return stop_asked;
}

} // namespace kt

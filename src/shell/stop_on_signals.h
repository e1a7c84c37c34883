#pragma once

#include "net/probe_control.h"

#include <csignal>

// Ctrl+C and SIGTERM for the commands of kt40551 that run until they are stopped (the watch, the
// repeated test reads): while one lives, the signals only set a flag that every wait of the
// command looks at, so that the command ends with its summary. The window has its own
// (stop_signals.h).
namespace kt {

class StopOnSignals {
public:
    /// Takes over SIGINT and SIGTERM until it is destroyed, with the flag cleared.
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    /// The flag as a command's waits look at it.
    ProbeControl control() const;
    bool asked() const;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

} // namespace kt

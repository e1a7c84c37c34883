#pragma once

#include <atomic>
#include <chrono>
#include <string>

// What the caller of a network test controls while it runs: a cancel flag that a window sets
// from its own thread. Every wait of a test looks at it at least every 100 ms. And a value of the
// project that a test cannot use as it stands, said once where the test's results are shown.
namespace kt {

struct ProbeControl {
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(); }
};

/// A value of the project as a test uses it, and the note that says so when it is not the
/// configured one.
struct AdjustedValue {
    int used = 0;
    std::string note; ///< "the keep-alive of 3 s is below ...; the test uses 5 s", or empty
};

/// The longest single wait of a test between two looks at the cancel flag.
inline constexpr std::chrono::milliseconds Probe_Slice{100};

} // namespace kt

#pragma once

#include <atomic>
#include <chrono>

// What the caller of a network test controls while it runs: a cancel flag that a window sets
// from its own thread. Every wait of a test looks at it at least every 100 ms.
namespace kt {

struct ProbeControl {
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(); }
};

/// The longest single wait of a test between two looks at the cancel flag.
inline constexpr std::chrono::milliseconds Probe_Slice{100};

} // namespace kt

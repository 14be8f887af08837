#pragma once
// The state behind run_stop.h, shared by its portable part and the system's.

#include <atomic>

namespace transformacja::run_stop_state {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a stop is asked for from a signal handler");

extern std::atomic<bool> Requested;  // a stop has been asked for
extern std::atomic<bool> Taken;      // the run has raised TRunStopped for it
extern std::atomic<int> Signal;      // the console's interrupt that asked, 0 for none

// Whether the run thread should still be woken.
inline bool WakeWanted() noexcept {
    return Requested.load(std::memory_order_relaxed) && !Taken.load(std::memory_order_relaxed);
}

}  // namespace transformacja::run_stop_state

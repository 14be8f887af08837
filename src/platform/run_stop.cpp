/*
 * Keeps a stop request in atomic flags that any thread may set and the run polls, raising the stop
 * on its own thread.
 */
#include "platform/run_stop.h"

#include <atomic>

#include "platform/run_stop_state.h"

namespace transformacja {

namespace run_stop_state {
std::atomic<bool> Requested{false};
std::atomic<bool> Taken{false};
std::atomic<int> Signal{0};
}  // namespace run_stop_state

void RequestRunStop() noexcept { run_stop_state::Requested.store(true, std::memory_order_relaxed); }

bool RunStopRequested() noexcept { return run_stop_state::Requested.load(std::memory_order_relaxed); }

// Signal is left alone, so ConsoleInterruptSignal still answers after a clear.
void ClearRunStop() noexcept {
    run_stop_state::Requested.store(false, std::memory_order_relaxed);
    run_stop_state::Taken.store(false, std::memory_order_relaxed);
}

void ThrowIfRunStopped() {
    if (!RunStopRequested()) return;
    // Set before the throw, so that WakeWanted turns false and the repeated wakes cease while the
    // run unwinds.
    run_stop_state::Taken.store(true, std::memory_order_relaxed);
    throw TRunStopped{};
}

int ConsoleInterruptSignal() noexcept { return run_stop_state::Signal.load(std::memory_order_relaxed); }

}  // namespace transformacja

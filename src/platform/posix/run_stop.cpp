#include "platform/run_stop.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/run_stop_state.h"

namespace transformacja {

namespace {

// The signal that wakes the run thread: its handler does nothing, and is installed
// without SA_RESTART, so that the call it interrupts fails with EINTR, where the file
// layer asks ThrowIfRunStopped.
constexpr int kWakeSignal = SIGUSR1;

constexpr auto kWakeInterval = std::chrono::milliseconds(10);

std::atomic<bool> gMarked{false};
pthread_t gRunThread{};

void IgnoreWake(int) {}

void InstallWakeHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = IgnoreWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(kWakeSignal, &action, nullptr);
    });
}

}  // namespace

TRunThreadMark::TRunThreadMark() {
    InstallWakeHandler();
    gRunThread = pthread_self();
    gMarked.store(true, std::memory_order_release);
}

TRunThreadMark::~TRunThreadMark() { gMarked.store(false, std::memory_order_release); }

void WakeRunThread() noexcept {
    if (gMarked.load(std::memory_order_acquire) && run_stop_state::WakeWanted()) pthread_kill(gRunThread, kWakeSignal);
}

void StopRunOnConsoleInterrupt() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    // Blocked here and in every thread started from here on, and taken by one thread
    // of its own, so that no thread of the conversion is interrupted by them.
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    InstallWakeHandler();
    std::thread([interrupts] {
        int signal = 0;
        if (sigwait(&interrupts, &signal) != 0) return;
        run_stop_state::Signal.store(signal, std::memory_order_relaxed);
        RequestRunStop();
        for (;;) {
            WakeRunThread();
            std::this_thread::sleep_for(kWakeInterval);
        }
    }).detach();
}

}  // namespace transformacja

#include "platform/run_stop.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/run_stop_state.h"

namespace transformacja {

namespace {

constexpr DWORD kWakeIntervalMs = 10;
// How long the console's handler keeps waking the run before it lets the system go on.
constexpr int kConsoleWakes = 500;

std::atomic<HANDLE> gRunThread{nullptr};

BOOL WINAPI OnConsoleInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    run_stop_state::Signal.store(SIGINT, std::memory_order_relaxed);
    RequestRunStop();
    // The handler runs on a thread of its own: it wakes the run until the run takes the
    // stop, then tells the system the event is handled.
    for (int i = 0; i < kConsoleWakes && run_stop_state::WakeWanted(); ++i) {
        WakeRunThread();
        ::Sleep(kWakeIntervalMs);
    }
    return TRUE;
}

}  // namespace

TRunThreadMark::TRunThreadMark() {
    HANDLE self = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    gRunThread.store(self, std::memory_order_release);
}

TRunThreadMark::~TRunThreadMark() {
    if (HANDLE self = gRunThread.exchange(nullptr, std::memory_order_acq_rel)) ::CloseHandle(self);
}

void WakeRunThread() noexcept {
    // A synchronous ReadFile or CreateFile of a pipe then fails with
    // ERROR_OPERATION_ABORTED, where the file layer asks ThrowIfRunStopped.
    HANDLE thread = gRunThread.load(std::memory_order_acquire);
    if (thread != nullptr && run_stop_state::WakeWanted()) ::CancelSynchronousIo(thread);
}

void StopRunOnConsoleInterrupt() { ::SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE); }

}  // namespace transformacja

#pragma once
// Stopping the run under way: from the window's thread (its Anuluj), or from the
// console's interrupt (SIGINT, SIGTERM; Ctrl+C, Ctrl+Break). One run at a time per
// process: the request is a flag the run polls between blocks and units of lines, and
// a wake of the run's thread from a system call that waits (opening a FIFO no writer
// has opened, reading a stalled pipe), which then raises TRunStopped instead of going
// on waiting. One implementation per system: posix/run_stop.cpp, windows/run_stop.cpp.

namespace transformacja {

// Raised on the run's thread once a stop has been asked for; it unwinds the run, whose
// files close as on a failure (a result under its temporary name is removed).
struct TRunStopped {};

// Asks the run to stop; safe in a signal handler and on any thread.
void RequestRunStop() noexcept;
// Whether a stop has been asked for since ClearRunStop. A relaxed atomic load.
bool RunStopRequested() noexcept;
// Forgets a stop asked for before; called by a front end before it starts a run.
void ClearRunStop() noexcept;
// Raises TRunStopped when a stop has been asked for; from then on the run's thread is
// no longer woken.
void ThrowIfRunStopped();

// The thread that runs the conversion, from construction to destruction, as the one a
// stop wakes from a system call that waits.
class TRunThreadMark {
public:
    TRunThreadMark();
    ~TRunThreadMark();
    TRunThreadMark(const TRunThreadMark&) = delete;
    TRunThreadMark& operator=(const TRunThreadMark&) = delete;
};

// Wakes the marked run thread from a system call that waits, if a stop has been asked
// for and not yet taken; does nothing otherwise. Called again and again (every few
// milliseconds) by whoever asked, since a wake that comes just before the call begins
// is lost.
void WakeRunThread() noexcept;

// Turns the console's interrupt into a stop of the run: from here on SIGINT and SIGTERM
// (on Windows Ctrl+C and Ctrl+Break) ask for a stop and wake the run thread, which must
// be the calling thread, marked by TRunThreadMark. Call before any other thread starts.
void StopRunOnConsoleInterrupt();
// The signal that asked for the stop (SIGINT 2, SIGTERM 15; Ctrl+C and Ctrl+Break are
// 2), 0 when none did.
int ConsoleInterruptSignal() noexcept;

}  // namespace transformacja

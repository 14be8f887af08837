#pragma once
// The processors the program may use. One implementation per system:
// posix/processors.cpp, windows/processors.cpp.

namespace transformacja {

// The thread count of "every core": the processors this process may run on, at least 1.
unsigned AllCoresThreadCount();

// Has the threads allocate from one heap. The conversion's threads allocate next to
// nothing, yet the C library on Linux sets up a heap for each at its first allocation
// or freeing, at the latest as it ends: at a run's end the threads did so all at once,
// their system calls waiting on each other, a millisecond on 15 threads. Call before
// any thread is started.
void ShareOneHeapAmongThreads() noexcept;

}  // namespace transformacja

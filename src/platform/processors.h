#pragma once
// The processors the program may use. One implementation per system:
// posix/processors.cpp, windows/processors.cpp.

namespace transformacja {

// The thread count of "every core": the processors this process may run on, at least 1.
unsigned AllCoresThreadCount();

}  // namespace transformacja

#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

namespace transformacja {

unsigned AllCoresThreadCount() {
    // The processors of the process's affinity mask, which covers one processor group;
    // a process that spans several groups (more than 64 processors) may use them all.
    USHORT groups = 0;
    if (!::GetProcessGroupAffinity(::GetCurrentProcess(), &groups, nullptr) && groups > 1) {
        const DWORD all = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        if (all > 0) return static_cast<unsigned>(all);
    }
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace transformacja

#pragma once
// What tests and benchmarks of the batch kernel need besides its interface: the SIMD
// targets it was compiled for, a way to force one, and its square root alone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace transformacja {

// One SIMD instruction set the kernel was compiled for.
struct TKernelTarget {
    std::int64_t Bits = 0;  // Highway's bit for the target
    std::string Name;       // "AVX3", "AVX2", "SSE4", "NEON", "EMU128", ...
    std::size_t Lanes = 0;  // points per vector; 0 when not queried
};

// The compiled targets this CPU can run, best first, without their lane counts.
std::vector<TKernelTarget> KernelTargets();

// Makes later calls run on the target with these bits (one of KernelTargets()), or on
// the best one again for bits = 0. Must not be called while another thread is inside
// the kernel.
void ForceKernelTarget(std::int64_t bits);

// The target later calls will run on, with its lane count.
TKernelTarget ActiveKernelTarget();

// The square root the active target's kernel takes of each s >= 0, where the
// multiply-add root applies wherever s is in its range: it must be std::sqrt(s) bit for
// bit. Writes min(s.size(), out.size()) roots.
void KernelSquareRoots(std::span<const double> s, std::span<double> out);

}  // namespace transformacja

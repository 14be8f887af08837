#pragma once
// Many points at once: the arithmetic of TransformPoint with one point per SIMD lane.
// The SIMD instruction set is chosen at run time from those the kernel was compiled for
// (Google Highway), so one binary runs on any CPU of its architecture; every choice gives
// the same bits as TransformPoint. On AVX-512 the square root is computed with
// multiply-adds, rounded exactly as the instruction rounds. Spreading the work over
// threads is conversion_threads.h's.

#include <cstddef>
#include <span>

#include "transformation/point_transformation.h"

namespace transformacja {

// Makes sure the SIMD target is chosen, so that every thread of a conversion runs the
// same kernel, and tells whether the kernel may take its multiply-add square root for
// this table and these points (true for any real coordinates). Call once per
// conversion, with all of its points.
bool PrepareKernel(const TControlTable& table, std::span<const TPlanePoint> points);

// Maps in[k] to out[k] for k < n on the calling thread, bit for bit what
// TransformPoint(params, table, in[k].X, in[k].Y) returns. rootInRange is what
// PrepareKernel answered for points that include these. Same preconditions as
// TransformPoint.
void ConvertWithKernel(const TPolynomialParams& params, const TControlTable& table, const TPlanePoint* in,
                       TPlanePoint* out, std::size_t n, bool rootInRange);

}  // namespace transformacja

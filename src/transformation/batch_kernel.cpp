#include "transformation/batch_kernel.h"

#include <algorithm>
#include <cmath>

#include "transformation/batch_kernel_hooks.h"

// Highway compiles everything between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once
// per target by including this file again for each of them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transformation/batch_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

// The range of s = dx^2 + dy^2 (besides 0) for which the multiply-add square root below
// is exact; see CoordinatesInRootRange for why the kernel's s stays inside it.
#ifndef TRANSFORMACJA_ROOT_RANGE
#define TRANSFORMACJA_ROOT_RANGE
namespace transformacja {
inline constexpr double RootRangeMin = 0x1p-904;
inline constexpr double RootRangeMax = 0x1p899;
}  // namespace transformacja
#endif

HWY_BEFORE_NAMESPACE();
namespace transformacja {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#undef TRANSFORMACJA_MULTIPLY_ADD_ROOT
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL)
// On AVX-512 the divider, which computes both the square root and the division 1/d,
// limits the kernel; its square roots take no less time per lane than scalar ones. Here
// the root is computed in the multiply-add units instead, rounded exactly as the
// square-root instruction rounds, which leaves the divider to the division alone.
#define TRANSFORMACJA_MULTIPLY_ADD_ROOT 1

// The first half of the root of s: rsqrt14's estimate of 1/sqrt(s).
template <class V>
HWY_INLINE V RootEstimate(V s) {
    return V{_mm512_rsqrt14_pd(s.raw)};
}

// The second half: sqrt(s) rounded to nearest, bit for bit the instruction's result,
// from s in [RootRangeMin, RootRangeMax] and g0 = RootEstimate(s); lanes outside the
// range are unspecified (0 gives NaN).
//
// Why it is exact. Let t = sqrt(s). rsqrt14 gives g0 = (1 + e0)/t with |e0| < 2^-14
// (Intel's bound); one Newton step g = g0 (3 - s g0^2)/2 leaves |e| <= 1.5 e0^2 + 0.5 e0^3
// + rounding < 5.6e-9. Then y = RN(s g) = t(1 + d), and the step y + (s - y^2) g/2,
// computed with one rounding, is the rounding of a value within 1.5 e^2 t < 4.7e-17 t of
// t, which is less than the spacing of doubles near t (at least 2^-53 t = 1.1e-16 t); so
// at most one rounding boundary lies between them and y is the correctly rounded root
// or one of its two neighbours. The last step picks the right one of the three: with
// u = ulp(y), s is a multiple of u^2 (s is near y^2 and a double), y next(y) and
// y previous(y) are multiples of u^2 too, and the squares of the midpoints around y lie
// u^2/4 or u^2/16 beyond them; so the root rounds above y exactly when
// s > y next(y), and below y exactly when s <= y previous(y). A fused multiply-subtract
// rounds once, so its result has the sign of the exact difference, which is a nonzero
// multiple of u^2 >= 2^-1008 or exactly zero, never lost to underflow. Nothing on the
// way overflows or underflows for s in the range.
template <class D, class V>
HWY_INLINE V RootFromEstimate(D d, V s, V g) {
    const hn::RebindToUnsigned<D> du;
    const V half = hn::Set(d, 0.5);
    g = hn::Mul(g, hn::NegMulAdd(hn::Mul(hn::Mul(half, s), g), g, hn::Set(d, 1.5)));
    V y = hn::Mul(s, g);
    y = hn::MulAdd(hn::NegMulAdd(y, y, s), hn::Mul(half, g), y);
    const auto unit = hn::Set(du, 1);
    const V up = hn::BitCast(d, hn::Add(hn::BitCast(du, y), unit));
    const V down = hn::BitCast(d, hn::Sub(hn::BitCast(du, y), unit));
    const V zero = hn::Zero(d);
    const auto roundsUp = hn::Lt(hn::MulSub(y, up, s), zero);
    // A safety net, never taken: the corrected value lies below t (by about 1.5 e^2 t)
    // unless g is exact to a rounding, and then above it by less than 2^-108 t, which
    // leaves y above the rounded root only for a t that close to a rounding midpoint;
    // roots of doubles stay about that far from midpoints, and a check of 1.5e11 inputs
    // (random, county distances, exact squares and their neighbours, near-midpoints of
    // every binade) never took it. The margin is too thin to rest the proof on, and the
    // test costs one multiply-subtract beside the divider's work, so it stays.
    const auto roundsDown = hn::Ge(hn::MulSub(y, down, s), zero);
    return hn::IfThenElse(roundsUp, up, hn::IfThenElse(roundsDown, down, y));
}
#else
#define TRANSFORMACJA_MULTIPLY_ADD_ROOT 0
#endif

#if HWY_HAVE_FLOAT64
// The root of s in two halves, so that the loop can start the root of one slot while
// it finishes another's. Without multiplyAddRoot, or on targets without the multiply-add
// root, the instruction does it all in the second half.
template <bool multiplyAddRoot, class V>
HWY_INLINE V StartRoot(V s) {
#if TRANSFORMACJA_MULTIPLY_ADD_ROOT
    if constexpr (multiplyAddRoot) return RootEstimate(s);
#endif
    return s;
}

template <bool multiplyAddRoot, class D, class V>
HWY_INLINE V FinishRoot(D d, V s, V started) {
#if TRANSFORMACJA_MULTIPLY_ADD_ROOT
    if constexpr (multiplyAddRoot) return RootFromEstimate(d, s, started);
#endif
    (void)d;
    (void)started;
    return hn::Sqrt(s);
}

// s = dx^2 + dy^2 for the lanes' points (x, y) and the control point (cx, cy).
template <class D, class V>
HWY_INLINE V SquaredDistance(D d, V x, V y, double cx, double cy) {
    const V dx = hn::Sub(x, hn::Set(d, cx));
    const V dy = hn::Sub(y, hn::Set(d, cy));
    return hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy));
}

// Adds the control point's weighted correction to the sums, given s and sqrt(s).
template <class D, class V>
HWY_INLINE void Accumulate(D d, V s, V root, double cdx, double cdy, V& sumDX, V& sumDY, V& sumW) {
    // sqrt(s) is 0 exactly when s is (s is never -0); testing s lets the multiply-add
    // root leave s = 0 unhandled.
    const V zero = hn::Zero(d);
    const V dist = hn::IfThenElse(hn::Eq(s, zero), hn::Set(d, 1e-18), root);
    const V w = hn::Div(hn::Set(d, 1.0), dist);
    sumDX = hn::Add(hn::Mul(w, hn::Set(d, cdx)), sumDX);
    sumDY = hn::Add(hn::Mul(w, hn::Set(d, cdy)), sumDY);
    sumW = hn::Add(w, sumW);
}

// Converts the n points of in into out, one point per lane. Each lane does exactly the
// operations of TransformPoint's loop, each rounded to double, in slot order; products
// and sums are separate instructions (never a fused MulAdd), so no lane can differ from
// the scalar loop in any bit. With multiplyAddRoot every s of the loop must be 0 or lie
// in [RootRangeMin, RootRangeMax].
template <bool multiplyAddRoot>
HWY_INLINE void ConvertVectors(const TPolynomialParams& params, const TControlTable& table,
                               const TPlanePoint* in, TPlanePoint* out, std::size_t n) {
    const hn::ScalableTag<double> d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t count = table.Count;
    if (count == 0) {
        for (std::size_t k = 0; k < n; ++k) out[k] = TransformPoint(params, table, in[k].X, in[k].Y);
        return;
    }
    const double* tx = table.X.data();
    const double* ty = table.Y.data();
    const double* tdx = table.DX.data();
    const double* tdy = table.DY.data();

    constexpr std::size_t maxLanes = HWY_MAX_BYTES / sizeof(double);
    HWY_ALIGN double xs[maxLanes];
    HWY_ALIGN double ys[maxLanes];
    HWY_ALIGN double sumsDX[maxLanes];
    HWY_ALIGN double sumsDY[maxLanes];
    HWY_ALIGN double sumsW[maxLanes];

    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t used = std::min(lanes, n - first);
        // A short last group repeats its last real point in the spare lanes; their
        // results are dropped.
        for (std::size_t l = 0; l < lanes; ++l) {
            const TPlanePoint& p = in[first + std::min(l, used - 1)];
            xs[l] = p.X;
            ys[l] = p.Y;
        }
        const auto x = hn::Load(d, xs);
        const auto y = hn::Load(d, ys);
        auto sumDX = hn::Zero(d);
        auto sumDY = hn::Zero(d);
        auto sumW = hn::Zero(d);
        // Software-pipelined over the slots: while slot i is accumulated, the root of
        // slot i + 1 is finished and that of slot i + 2 started, three independent chains
        // that the CPU overlaps. The sums still take the slots one by one in order.
        auto s0 = SquaredDistance(d, x, y, tx[0], ty[0]);
        auto root0 = FinishRoot<multiplyAddRoot>(d, s0, StartRoot<multiplyAddRoot>(s0));
        if (count == 1) {
            Accumulate(d, s0, root0, tdx[0], tdy[0], sumDX, sumDY, sumW);
        } else {
            auto s1 = SquaredDistance(d, x, y, tx[1], ty[1]);
            auto started1 = StartRoot<multiplyAddRoot>(s1);
            std::size_t i = 0;
            for (; i + 2 < count; ++i) {
                const auto s2 = SquaredDistance(d, x, y, tx[i + 2], ty[i + 2]);
                const auto started2 = StartRoot<multiplyAddRoot>(s2);
                const auto root1 = FinishRoot<multiplyAddRoot>(d, s1, started1);
                Accumulate(d, s0, root0, tdx[i], tdy[i], sumDX, sumDY, sumW);
                s0 = s1;
                root0 = root1;
                s1 = s2;
                started1 = started2;
            }
            const auto root1 = FinishRoot<multiplyAddRoot>(d, s1, started1);
            Accumulate(d, s0, root0, tdx[i], tdy[i], sumDX, sumDY, sumW);
            Accumulate(d, s1, root1, tdx[i + 1], tdy[i + 1], sumDX, sumDY, sumW);
        }
        hn::Store(sumDX, d, sumsDX);
        hn::Store(sumDY, d, sumsDY);
        hn::Store(sumW, d, sumsW);
        for (std::size_t l = 0; l < used; ++l) {
            const TPlanePoint poly = PolynomialPart(params, xs[l], ys[l]);
            out[first + l] = {sumsDX[l] / sumsW[l] + poly.X, sumsDY[l] / sumsW[l] + poly.Y};
        }
    }
}
#endif

// The kernel of one target. rootInRange promises that every s of the loop is 0 or in
// [RootRangeMin, RootRangeMax].
void ConvertPoints(const TPolynomialParams* params, const TControlTable* table,
                   const TPlanePoint* in, TPlanePoint* out, std::size_t n, bool rootInRange) {
#if HWY_HAVE_FLOAT64
    if (rootInRange) ConvertVectors<true>(*params, *table, in, out, n);
    else ConvertVectors<false>(*params, *table, in, out, n);
#else
    // No double-precision vectors on this target (32-bit Arm NEON): the scalar loop.
    (void)rootInRange;
    for (std::size_t k = 0; k < n; ++k) out[k] = TransformPoint(*params, *table, in[k].X, in[k].Y);
#endif
}

// The kernel's square root of each s, for tests; lanes outside [RootRangeMin,
// RootRangeMax] take the instruction.
void SquareRoots(const double* s, double* out, std::size_t n) {
#if HWY_HAVE_FLOAT64
    const hn::ScalableTag<double> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        const auto v = hn::LoadU(d, s + k);
        const auto inRange = hn::And(hn::Ge(v, hn::Set(d, RootRangeMin)), hn::Le(v, hn::Set(d, RootRangeMax)));
        const auto root = FinishRoot<true>(d, v, StartRoot<true>(v));
        hn::StoreU(hn::IfThenElse(inRange, root, hn::Sqrt(v)), d, out + k);
    }
    for (; k < n; ++k) out[k] = std::sqrt(s[k]);
#else
    for (std::size_t k = 0; k < n; ++k) out[k] = std::sqrt(s[k]);
#endif
}

TKernelTarget DescribeTarget() {
#if HWY_HAVE_FLOAT64
    const std::size_t lanes = hn::Lanes(hn::ScalableTag<double>());
#else
    const std::size_t lanes = 1;
#endif
    return {HWY_TARGET, hwy::TargetName(HWY_TARGET), lanes};
}

}  // namespace HWY_NAMESPACE
}  // namespace transformacja
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
// The kernel keeps Highway's run-time choice of instruction set on every system (the
// Windows cross build included): on x86-64 the code of each of these targets must be
// compiled in, or the fastest a processor offers would go unused.
#if HWY_ARCH_X86_64
#define TRANSFORMACJA_X86_TARGETS (HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_SSSE3)
#if (HWY_TARGETS & TRANSFORMACJA_X86_TARGETS) != TRANSFORMACJA_X86_TARGETS
#error "the batch kernel must be built for the AVX3, AVX2, SSE4 and SSSE3 targets (HWY_TARGETS)"
#endif
#undef TRANSFORMACJA_X86_TARGETS
#endif

namespace transformacja {

HWY_EXPORT(ConvertPoints);
HWY_EXPORT(SquareRoots);
HWY_EXPORT(DescribeTarget);

namespace {

// Makes sure Highway has chosen its target, so that every thread of a call runs the
// same kernel.
void ChooseTarget() {
    hwy::ChosenTarget& chosen = hwy::GetChosenTarget();
    if (!chosen.IsInitialized()) chosen.Update(hwy::SupportedTargets());
}

// True when every coordinate is 0 or of magnitude in [2^-400, 2^448]. Then each
// difference dx is 0 or of magnitude in [2^-452, 2^449] (a nonzero difference of two such
// numbers is a multiple of ulp(2^-400)), so every s = dx^2 + dy^2 of the loop is 0 or in
// [2^-904, 2^899] = [RootRangeMin, RootRangeMax]. Real coordinates, around 5e6 m, always
// are; anything else takes the square-root instruction.
bool InRootRange(double v) {
    const double a = std::fabs(v);
    return a == 0.0 || (a >= 0x1p-400 && a <= 0x1p448);
}

bool CoordinatesInRootRange(const TControlTable& table, std::span<const TPlanePoint> points) {
    const std::size_t count = table.Count;
    for (std::size_t i = 0; i < count; ++i)
        if (!InRootRange(table.X[i]) || !InRootRange(table.Y[i])) return false;
    return std::all_of(points.begin(), points.end(),
                       [](const TPlanePoint& p) { return InRootRange(p.X) && InRootRange(p.Y); });
}

}  // namespace

bool PrepareKernel(const TControlTable& table, std::span<const TPlanePoint> points) {
    ChooseTarget();
    return CoordinatesInRootRange(table, points);
}

void ConvertWithKernel(const TPolynomialParams& params, const TControlTable& table, const TPlanePoint* in,
                       TPlanePoint* out, std::size_t n, bool rootInRange) {
    HWY_DYNAMIC_DISPATCH(ConvertPoints)(&params, &table, in, out, n, rootInRange);
}

std::vector<TKernelTarget> KernelTargets() {
    std::vector<TKernelTarget> targets;
    for (std::int64_t bits : hwy::SupportedAndGeneratedTargets())
        targets.push_back({bits, hwy::TargetName(bits), 0});
    return targets;
}

void ForceKernelTarget(std::int64_t bits) {
    hwy::SetSupportedTargetsForTest(bits);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

TKernelTarget ActiveKernelTarget() {
    ChooseTarget();
    return HWY_DYNAMIC_DISPATCH(DescribeTarget)();
}

void KernelSquareRoots(std::span<const double> s, std::span<double> out) {
    ChooseTarget();
    HWY_DYNAMIC_DISPATCH(SquareRoots)(s.data(), out.data(), std::min(s.size(), out.size()));
}

}  // namespace transformacja
#endif  // HWY_ONCE

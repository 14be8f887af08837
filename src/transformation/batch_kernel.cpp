#include "transformation/batch_kernel.h"

#include <algorithm>
#include <atomic>
#include <thread>

// Highway compiles everything between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once
// per target by including this file again for each of them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "transformation/batch_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace transformacja {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Converts the n points of in into out, one point per lane. Each lane does exactly the
// operations of TransformPoint's loop, each rounded to double, in slot order; Mul and
// Add are separate instructions (never MulAdd, which would fuse them), so no lane can
// differ from the scalar loop in any bit.
void ConvertPoints(const TPolynomialParams* params, const TControlTable* table,
                   const TPlanePoint* in, TPlanePoint* out, std::size_t n) {
#if HWY_HAVE_FLOAT64
    const hn::ScalableTag<double> d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t count = std::min(table->Count, ControlCapacity);
    const double* tx = table->X.data();
    const double* ty = table->Y.data();
    const double* tdx = table->DX.data();
    const double* tdy = table->DY.data();

    constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);
    HWY_ALIGN double xs[kMaxLanes];
    HWY_ALIGN double ys[kMaxLanes];
    HWY_ALIGN double sumsDX[kMaxLanes];
    HWY_ALIGN double sumsDY[kMaxLanes];
    HWY_ALIGN double sumsW[kMaxLanes];

    const auto zero = hn::Zero(d);
    const auto one = hn::Set(d, 1.0);
    const auto tiny = hn::Set(d, 1e-18);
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
        auto sumDX = zero;
        auto sumDY = zero;
        auto sumW = zero;
        for (std::size_t i = 0; i < count; ++i) {
            const auto dx = hn::Sub(x, hn::Set(d, tx[i]));
            const auto dy = hn::Sub(y, hn::Set(d, ty[i]));
            auto dist = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
            dist = hn::IfThenElse(hn::Eq(dist, zero), tiny, dist);
            const auto w = hn::Div(one, dist);
            sumDX = hn::Add(hn::Mul(w, hn::Set(d, tdx[i])), sumDX);
            sumDY = hn::Add(hn::Mul(w, hn::Set(d, tdy[i])), sumDY);
            sumW = hn::Add(w, sumW);
        }
        hn::Store(sumDX, d, sumsDX);
        hn::Store(sumDY, d, sumsDY);
        hn::Store(sumW, d, sumsW);
        for (std::size_t l = 0; l < used; ++l) {
            const TPlanePoint poly = PolynomialPart(*params, xs[l], ys[l]);
            out[first + l] = {sumsDX[l] / sumsW[l] + poly.X, sumsDY[l] / sumsW[l] + poly.Y};
        }
    }
#else
    // No double-precision vectors on this target (32-bit Arm NEON): the scalar loop.
    for (std::size_t k = 0; k < n; ++k) out[k] = TransformPoint(*params, *table, in[k].X, in[k].Y);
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
namespace transformacja {

HWY_EXPORT(ConvertPoints);
HWY_EXPORT(DescribeTarget);

namespace {

// Points per unit of work handed to a thread: a multiple of every lane count, small
// enough to balance the threads' loads, large enough that taking one costs nothing.
constexpr std::size_t BlockPoints = 64;

using TConvertFunction = decltype(&HWY_DYNAMIC_DISPATCH(ConvertPoints));

// The chosen target's kernel, fetched once so that every thread of a call uses the same.
TConvertFunction ChosenKernel() {
    hwy::ChosenTarget& chosen = hwy::GetChosenTarget();
    if (!chosen.IsInitialized()) chosen.Update(hwy::SupportedTargets());
    return &HWY_DYNAMIC_DISPATCH(ConvertPoints);
}

}  // namespace

unsigned AllCoresThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void TransformPoints(const TPolynomialParams& params, const TControlTable& table,
                     std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                     unsigned threads) {
    const std::size_t n = std::min(in.size(), out.size());
    if (n == 0) return;
    const TConvertFunction kernel = ChosenKernel();
    const std::size_t blocks = (n + BlockPoints - 1) / BlockPoints;
    if (threads == 0) threads = AllCoresThreadCount();
    const std::size_t workers = std::min<std::size_t>(threads, blocks);
    if (workers <= 1) {
        kernel(&params, &table, in.data(), out.data(), n);
        return;
    }
    // Each point's result depends on that point alone, so which thread takes which
    // block changes no bit of the output.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const std::size_t first = b * BlockPoints;
            kernel(&params, &table, in.data() + first, out.data() + first,
                   std::min(BlockPoints, n - first));
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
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
    ChosenKernel();
    return HWY_DYNAMIC_DISPATCH(DescribeTarget)();
}

}  // namespace transformacja
#endif  // HWY_ONCE

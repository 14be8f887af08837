// The correction's cost per distance evaluation (one input point against one control
// point): the literal loop of TransformPoint, the batch kernel on one thread for each
// SIMD target this CPU runs, and the kernel on every core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/processors.h"
#include "transformation/batch_kernel_hooks.h"
#include "transformation/conversion_threads.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {
namespace {

double BoundValue(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 1e4; }

// A full table on a grid over the 1965 box with varied corrections; the cost does not
// depend on the values, only on their number.
const TControlTable& FullTable() {
    static const std::unique_ptr<TControlTable> table = [] {
        auto t = std::make_unique<TControlTable>();
        const TDirectionProfile& profile = Profile1965To2000();
        const double x0 = BoundValue(profile.XMin), x1 = BoundValue(profile.XMax);
        const double y0 = BoundValue(profile.YMin), y1 = BoundValue(profile.YMax);
        const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(double(ControlCapacity))));
        for (std::size_t i = 0; i < ControlCapacity; ++i) {
            const double k = static_cast<double>(i);
            t->X[i] = x0 + (double(i / side) + 0.37) / double(side) * (x1 - x0);
            t->Y[i] = y0 + (double(i % side) + 0.61) / double(side) * (y1 - y0);
            t->DX[i] = 0.9 * std::sin(0.37 * k);
            t->DY[i] = 0.7 * std::cos(1.13 * k);
        }
        SetControlCount(*t, ControlCapacity);
        return t;
    }();
    return *table;
}

std::vector<TPlanePoint> InputPoints(std::size_t n) {
    std::vector<TPlanePoint> points(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double f = static_cast<double>(k) / static_cast<double>(n);
        points[k] = {5489342 + f * 69858, 4708500 + std::fmod(f * 7919, 1.0) * 52000};
    }
    return points;
}

// Reports the time per distance evaluation as the counter "per_eval" (shown in ns).
void CountEvaluations(benchmark::State& state, std::size_t pointsPerIteration) {
    const double evaluations = static_cast<double>(state.iterations()) *
                               static_cast<double>(pointsPerIteration) * double(ControlCapacity);
    state.counters["per_eval"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointsPerIteration));
}

void BM_LiteralLoop(benchmark::State& state) {
    const TControlTable& table = FullTable();
    const TPolynomialParams& params = Profile1965To2000().Params;
    const std::vector<TPlanePoint> points = InputPoints(64);
    std::size_t k = 0;
    for (auto _ : state) {
        const TPlanePoint& p = points[k++ % points.size()];
        benchmark::DoNotOptimize(TransformPoint(params, table, p.X, p.Y));
    }
    CountEvaluations(state, 1);
}

void RunKernel(benchmark::State& state, std::size_t n, unsigned threads) {
    const TControlTable& table = FullTable();
    const TPolynomialParams& params = Profile1965To2000().Params;
    const std::vector<TPlanePoint> points = InputPoints(n);
    std::vector<TPlanePoint> out(n);
    for (auto _ : state) {
        TransformPoints(params, table, points, out, threads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    CountEvaluations(state, n);
}

// One thread, the target forced: 64 points per call, a multiple of every lane count.
void BM_KernelOneThread(benchmark::State& state, TKernelTarget target) {
    ForceKernelTarget(target.Bits);
    state.SetLabel(target.Name + ", " + std::to_string(ActiveKernelTarget().Lanes) + " lanes");
    RunKernel(state, 64, 1);
    ForceKernelTarget(0);
}

// Every core, the best target; the argument is the number of points per call.
void BM_KernelAllThreads(benchmark::State& state) {
    const TKernelTarget active = ActiveKernelTarget();
    state.SetLabel(active.Name + ", " + std::to_string(AllCoresThreadCount()) + " threads");
    RunKernel(state, static_cast<std::size_t>(state.range(0)), 0);
}

}  // namespace
}  // namespace transformacja

int main(int argc, char** argv) {
    using namespace transformacja;
    benchmark::RegisterBenchmark("BM_LiteralLoop", BM_LiteralLoop);
    std::string names;
    for (const TKernelTarget& target : KernelTargets()) {
        benchmark::RegisterBenchmark(("BM_KernelOneThread/" + target.Name).c_str(), BM_KernelOneThread, target);
        names += (names.empty() ? "" : " ") + target.Name;
    }
    benchmark::RegisterBenchmark("BM_KernelAllThreads", BM_KernelAllThreads)
        ->Arg(1024)->Arg(4096)->Arg(16384)->Arg(200000)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::AddCustomContext("kernel_targets", names);
    benchmark::AddCustomContext("all_cores_threads", std::to_string(AllCoresThreadCount()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The control-file check of the sample files, whole (both files read, hashed and
// analysed, the records paired, both grids converted there and back on every core, the
// report and the map made), and its parts on their own.

#include <benchmark/benchmark.h>

#include <string>

#include "check/control_check.h"
#include "check/correction_map.h"
#include "check/sha256.h"

namespace {

using namespace transformacja;

const std::string kData = TRANSFORMACJA_DATA_DIR;

void BM_CheckSampleFiles(benchmark::State& state) {
    for (auto _ : state) {
        const TControlCheck check = CheckControlFiles(kData, 0);
        std::string report = ControlCheckReport(check);
        std::string map = CorrectionMapSvg(check);
        benchmark::DoNotOptimize(report);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_CheckSampleFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// On one thread: what the grids' conversions cost without the other cores.
void BM_CheckSampleFilesOneThread(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CheckControlFiles(kData, 1));
}
BENCHMARK(BM_CheckSampleFilesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256(benchmark::State& state) {
    const std::string bytes(ControlCapacity * ControlRecordSize, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(Sha256Hex(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256);

}  // namespace

BENCHMARK_MAIN();

// Whole runs of the command-line program, and the line work around the kernel: reading
// and parsing point lines, formatting result lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "files/point_line.h"
#include "files/result_line.h"
#include "platform/processors.h"
#include "transformation/direction_profile.h"
#include "transformation/conversion_threads.h"
#include "transformation/point_transformation.h"

namespace {

using namespace transformacja;

// Point i of n spread over the 1965 box.
TPlanePoint SpreadPoint(std::size_t i, std::size_t n) {
    return {5489342 + 69858.0 * static_cast<double>((i * 7919) % n) / static_cast<double>(n),
            4708500 + 52000.0 * static_cast<double>((i * 104729) % n) / static_cast<double>(n)};
}

// A point list of n lines spread over the 1965 box, as an office exports them.
std::string PointList(std::size_t n) {
    std::string text;
    char line[128];
    for (std::size_t i = 0; i < n; ++i) {
        const TPlanePoint p = SpreadPoint(i, n);
        std::snprintf(line, sizeof line, "P-%zu %.2f %.2f słup graniczny\r\n", i, p.X, p.Y);
        text += line;
    }
    return text;
}

// The same points as a spreadsheet saves them: a header, semicolons, decimal commas,
// the description quoted, CR LF.
std::string SpreadsheetList(std::size_t n) {
    std::string text = "Nr;X;Y;Opis\r\n";
    char line[128];
    for (std::size_t i = 0; i < n; ++i) {
        const TPlanePoint p = SpreadPoint(i, n);
        std::snprintf(line, sizeof line, "P-%zu;%.2f;%.2f;\"słup graniczny\"\r\n", i, p.X, p.Y);
        for (char* c = line; *c != '\0'; ++c)
            if (*c == '.') *c = ',';
        text += line;
    }
    return text;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The records of a full control table over the 1965 box.
std::vector<TControlRecord> ControlRecords() {
    std::vector<TControlRecord> records(ControlCapacity);
    for (std::size_t i = 0; i < ControlCapacity; ++i)
        records[i] = {5480000 + 90000.0 * static_cast<double>(i % 101) / 100,
                      4700000 + 70000.0 * static_cast<double>(i / 101) / 100, 0.01 * static_cast<double>(i % 13),
                      -0.01 * static_cast<double>(i % 7)};
    return records;
}

// The control table of the runs.
std::unique_ptr<TControlTable> ControlTable() {
    auto table = std::make_unique<TControlTable>();
    const std::vector<TControlRecord> records = ControlRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        table->X[i] = records[i].X;
        table->Y[i] = records[i].Y;
        table->DX[i] = records[i].DX;
        table->DY[i] = records[i].DY;
    }
    SetControlCount(*table, records.size());
    return table;
}

// Seconds the kernel alone takes for the n points of the list on threads threads (0:
// every core the process may use), as a run's conversion does: what a whole run is
// measured against.
double KernelSeconds(const TControlTable& table, std::size_t n, unsigned threads = 0) {
    std::vector<TPlanePoint> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = SpreadPoint(i, n);
    const auto start = std::chrono::steady_clock::now();
    TransformPoints(Profile1965To2000().Params, table, in, out, threads);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds the literal TransformPoint takes per point of the list, on one thread, with
// the control table of the runs: the yardstick of the runs' speed-up.
double LiteralSecondsPerPoint() {
    const std::unique_ptr<TControlTable> table = ControlTable();
    constexpr std::size_t kPoints = 500;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double x = 5489342 + 69858.0 * static_cast<double>(i) / kPoints;
        const double y = 4708500 + 52000.0 * static_cast<double>((i * 104729) % kPoints) / kPoints;
        benchmark::DoNotOptimize(TransformPoint(Profile1965To2000().Params, *table, x, y));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPoints;
}

// A directory with a full control file over the 1965 box and a point list of n lines.
std::filesystem::path Fixture(std::size_t n) {
    auto dir = std::filesystem::temp_directory_path() / ("transformacja-bench-" + std::to_string(n));
    std::filesystem::create_directories(dir);
    WriteBytes(dir / "dost65.bin", EncodeControlFile(ControlRecords()));
    WriteBytes(dir / "punkty.txt", PointList(n));
    WriteBytes(dir / "punkty.csv", SpreadsheetList(n));
    // On the disk before the first run, as an office's lists are, so that the runs' own
    // sync of the result does not also wait for the writing of the fixture.
    ::sync();
    return dir;
}

// Runs the command-line program on the point list in dir, or on its spreadsheet's list,
// on threads threads (0: the program's default, every processor).
int RunCli(const std::filesystem::path& dir, bool spreadsheet = false, unsigned threads = 0) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        if (threads != 0) ::setenv("TRANSFORMACJA_THREADS", std::to_string(threads).c_str(), 1);
        if (spreadsheet)
            ::execl(TRANSFORMACJA_CLI_PATH, "transformacja-cli", "1965-2000", "--arkusz", "punkty.csv", nullptr);
        else
            ::execl(TRANSFORMACJA_CLI_PATH, "transformacja-cli", "1965-2000", "punkty.txt", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds of one run of the point list in dir, or of its spreadsheet's list, on threads
// threads (0: every processor).
double TimedRun(benchmark::State& state, const std::filesystem::path& dir, unsigned threads = 0,
                bool spreadsheet = false) {
    const auto start = std::chrono::steady_clock::now();
    if (RunCli(dir, spreadsheet, threads) != 0) state.SkipWithError("the command-line run failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Busy processes beside the runs, as an office PC's other work or a shared machine's:
// each spins until the load is stopped, and ends by itself after kBoundSeconds should
// the benchmark itself be stopped first.
class TBusyLoad {
public:
    static constexpr unsigned kBoundSeconds = 120;

    explicit TBusyLoad(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(kBoundSeconds);
                volatile unsigned spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~TBusyLoad() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    TBusyLoad(const TBusyLoad&) = delete;
    TBusyLoad& operator=(const TBusyLoad&) = delete;

private:
    std::vector<pid_t> pids_;
};

// Whole runs on range(1) threads (0: every processor), each in turn with the kernel alone
// on as many.
void BM_CommandLineRun(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const std::filesystem::path dir = Fixture(n);
    const double literalSeconds = LiteralSecondsPerPoint() * static_cast<double>(n);
    const std::unique_ptr<TControlTable> table = ControlTable();
    double runSeconds = 0;
    double kernelSeconds = 0;
    for (auto _ : state) {
        const double seconds = TimedRun(state, dir, threads);
        state.SetIterationTime(seconds);
        runSeconds += seconds;
        // The kernel alone in turn with each run, so that the load of a shared machine
        // weighs on both alike.
        kernelSeconds += KernelSeconds(*table, n, threads);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    // How many times faster the whole run is than the literal loop over the same points,
    // and how many times slower than the kernel's own conversion of them.
    state.counters["x_literal"] = literalSeconds * static_cast<double>(state.iterations()) / runSeconds;
    state.counters["x_kernel"] = runSeconds / kernelSeconds;
    state.SetLabel(threads == 0 ? std::to_string(AllCoresThreadCount()) + " threads (every processor)"
                                : std::to_string(threads) + " threads");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommandLineRun)
    ->ArgsProduct({{10000, 200000, 1000000}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Whole runs on every processor beside range(1) busy processes per processor, started
// and stopped by the benchmark for each round of runs. Each round times a run with no
// load of its own making first, then under the load a run on every processor and one on
// 2 threads. x_fair: the loaded run against its fair share of the machine (the run
// without the load × (busy processes + processors) / processors; 1.00 is its share);
// x_2threads: against the run on 2 threads under the same load.
void BM_CommandLineRunUnderLoad(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto busyPerProcessor = static_cast<unsigned>(state.range(1));
    const std::filesystem::path dir = Fixture(n);
    const unsigned processors = AllCoresThreadCount();
    double quietSeconds = 0, loadedSeconds = 0, twoThreadSeconds = 0;
    for (auto _ : state) {
        quietSeconds += TimedRun(state, dir);
        TBusyLoad load(busyPerProcessor * processors);
        const double seconds = TimedRun(state, dir);
        state.SetIterationTime(seconds);
        loadedSeconds += seconds;
        twoThreadSeconds += TimedRun(state, dir, 2);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["x_fair"] = loadedSeconds / (quietSeconds * (busyPerProcessor + 1));
    state.counters["x_2threads"] = loadedSeconds / twoThreadSeconds;
    state.counters["quiet_ms"] = 1000 * quietSeconds / static_cast<double>(state.iterations());
    state.SetLabel(std::to_string(busyPerProcessor) + " busy per processor, " + std::to_string(processors) +
                   " processors");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommandLineRunUnderLoad)
    ->ArgsProduct({{200000, 1000000}, {1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Whole runs on more threads than processors: range(1) threads, or -range(1) times the
// processors when negative, each in turn with a run on the default thread count, which
// it is measured against (x_default: 1.00 costs no more).
void BM_CommandLineRunOnMoreThreads(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const unsigned threads = state.range(1) > 0 ? static_cast<unsigned>(state.range(1))
                                                : static_cast<unsigned>(-state.range(1)) * AllCoresThreadCount();
    const std::filesystem::path dir = Fixture(n);
    double seconds = 0, defaultSeconds = 0;
    for (auto _ : state) {
        const double run = TimedRun(state, dir, threads);
        state.SetIterationTime(run);
        seconds += run;
        defaultSeconds += TimedRun(state, dir);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["x_default"] = seconds / defaultSeconds;
    state.SetLabel(std::to_string(threads) + " threads");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommandLineRunOnMoreThreads)
    ->ArgsProduct({{200000, 1000000}, {-4, 512}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Whole runs of the spreadsheet's list of the same points, each in turn with a run of
// the point list, which it is measured against (x_text: 1.00 costs no more).
void BM_SpreadsheetRun(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path dir = Fixture(n);
    double spreadsheetSeconds = 0;
    double textSeconds = 0;
    for (auto _ : state) {
        const double seconds = TimedRun(state, dir, 0, true);
        state.SetIterationTime(seconds);
        spreadsheetSeconds += seconds;
        textSeconds += TimedRun(state, dir);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["x_text"] = spreadsheetSeconds / textSeconds;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SpreadsheetRun)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime();

// How a peak-memory run is fed: the list named, as a filter from the file, as a filter
// from a pipe.
enum TFeed { kNamed, kFilterFromFile, kFilterFromPipe };

// The peak resident set in KiB of one run of the command-line program in dir, which
// ends with exit status expected; -1 when it ends otherwise.
long PeakResidentKiB(const std::filesystem::path& dir, TFeed feed, const char* list = "punkty.txt",
                     int expected = 0) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        if (feed == kNamed) {
            ::dup2(devNull, 1);
            ::execl(TRANSFORMACJA_CLI_PATH, "transformacja-cli", "1965-2000", list, nullptr);
        } else if (feed == kFilterFromFile) {
            int in = ::open("punkty.txt", O_RDONLY);
            int out = ::open("wynik.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::execl(TRANSFORMACJA_CLI_PATH, "transformacja-cli", "1965-2000", "-", nullptr);
        } else {
            ::execl("/bin/sh", "sh", "-c", "cat punkty.txt | \"$0\" 1965-2000 - > wynik.txt", TRANSFORMACJA_CLI_PATH,
                    nullptr);
        }
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) return -1;
    return usage.ru_maxrss;
}

// Peak memory of whole runs over n points, fed each way: the figures behind the tests'
// bound, which only says that a longer list takes no more.
void BM_CommandLinePeakMemory(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto feed = static_cast<TFeed>(state.range(1));
    const std::filesystem::path dir = Fixture(n);
    long largest = 0;
    for (auto _ : state) {
        const long peak = PeakResidentKiB(dir, feed);
        if (peak < 0) state.SkipWithError("the command-line run failed");
        largest = std::max(largest, peak);
    }
    state.counters["peak_MiB"] = static_cast<double>(largest) / 1024;
    state.SetLabel(feed == kNamed ? "file named" : feed == kFilterFromFile ? "filter from a file" : "filter from a pipe");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommandLinePeakMemory)
    ->ArgsProduct({{250000, 1000000}, {kNamed, kFilterFromFile, kFilterFromPipe}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak memory of a run whose n points end in one of 128 MiB less a little, a point number
// outside the county: the line is held once, and its box text is cut, not copied whole.
void BM_CommandLinePeakMemoryOfALongPointNumber(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path dir = Fixture(n);
    {
        std::ofstream out(dir / "dlugi.txt", std::ios::binary);
        out << std::ifstream(dir / "punkty.txt", std::ios::binary).rdbuf();
        out << std::string((std::size_t{128} << 20) - 64, '7') << " 5600000 4736000\n";
    }
    long largest = 0;
    for (auto _ : state) {
        const long peak = PeakResidentKiB(dir, kNamed, "dlugi.txt", 1);
        if (peak < 0) state.SkipWithError("the command-line run did not end with its message");
        largest = std::max(largest, peak);
    }
    state.counters["peak_MiB"] = static_cast<double>(largest) / 1024;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CommandLinePeakMemoryOfALongPointNumber)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines of a list as a run parses them: in place, without copying their texts.
void BM_ParsePointLine(benchmark::State& state) {
    const std::string text = PointList(1000);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 2;
    }
    TPointLineView parsed;
    for (auto _ : state) {
        for (std::string_view line : lines) {
            benchmark::DoNotOptimize(ParsePointLineView(line, parsed));
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ParsePointLine);

void BM_FormatResultLine(benchmark::State& state) {
    const TPointLine line{"P-1234", 0, 0, " słup graniczny"};
    std::string out;
    double x = 5673071.0625, y = 8395450.802;
    for (auto _ : state) {
        out.clear();
        AppendResultLine(out, Profile1965To2000(), line, x, y);
        benchmark::DoNotOptimize(out.data());
        x += 0.001;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatResultLine);

}  // namespace
BENCHMARK_MAIN();

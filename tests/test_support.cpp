/*
 * Gives the tests scratch folders, byte-exact file access, synthetic control points, a
 * child-process runner and a scripted replacement for dialogs. Control data starts as an even grid
 * over a profile's rectangle and is then encoded into files. Expected results are computed from
 * such a file by the same load, transform and format functions the tests link against, so the
 * control file must be in place first. The process runner captures output in its own scratch
 * folder and reads it back before that folder is removed.
 */
#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "files/point_line.h"
#include "files/result_line.h"

namespace transformacja::fixtures {

// The temporary folder and child processes on Windows: test_support_windows.cpp.
#ifndef _WIN32
TTempDir::TTempDir() {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "transformacja-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}
#endif

TTempDir::~TTempDir() {
    // A test may have removed rights from the folder, so owner rights are added back before
    // deletion. The error_code overloads keep filesystem errors from being thrown out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    // A char8_t string is always read as UTF-8, while a plain one would be read in the native
    // narrow encoding on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<TControlRecord> GridRecords(const TDirectionProfile& profile, std::size_t count,
                                        double dx, double dy) {
    const double xMin = static_cast<double>(profile.XMin.TenThousandths) / 1e4;
    const double xMax = static_cast<double>(profile.XMax.TenThousandths) / 1e4;
    const double yMin = static_cast<double>(profile.YMin.TenThousandths) / 1e4;
    const double yMax = static_cast<double>(profile.YMax.TenThousandths) / 1e4;
    // The smallest square grid with room for count points: 10 points give side 4, leaving 6 cells
    // empty. With count 0 the side is 0, but the loop that divides by it never runs.
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::vector<TControlRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The offsets keep each point strictly inside its cell, so none lies on the rectangle's
        // edge. For i = 5 and side 4, fx is 1.37 / 4 = 0.3425 and fy is 1.61 / 4 = 0.4025.
        const double fx = (static_cast<double>(i / side) + 0.37) / static_cast<double>(side);
        const double fy = (static_cast<double>(i % side) + 0.61) / static_cast<double>(side);
        records.push_back({xMin + fx * (xMax - xMin), yMin + fy * (yMax - yMin), dx, dy});
    }
    return records;
}

// The file holds exactly ControlCapacity records: the given ones replace the start of a zero-shift
// grid, and any beyond capacity are dropped.
std::string FullControlFile(const TDirectionProfile& profile, const std::vector<TControlRecord>& first) {
    std::vector<TControlRecord> records = GridRecords(profile, ControlCapacity, 0.0, 0.0);
    std::copy(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(first.size(), records.size())),
              records.begin());
    return EncodeControlFile(records);
}

// The two directions get opposite shifts. The folder must already exist, because WriteFile creates
// none.
void WriteControlFiles(const std::string& dir) {
    WriteFile(ControlFilePath(dir, Profile1965To2000()),
              EncodeControlFile(GridRecords(Profile1965To2000(), ControlCapacity, 0.1, -0.2)));
    WriteFile(ControlFilePath(dir, Profile2000To1965()),
              EncodeControlFile(GridRecords(Profile2000To1965(), ControlCapacity, -0.1, 0.2)));
}

#ifndef _WIN32
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const TProcessOptions& options, const TProcessStreams& streams) {
    TTempDir capture;
    const std::string outPath = capture / "out", errPath = capture / "err";
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvStrings, which must stay unchanged until execv; execv also
    // needs the closing null.
    for (std::string& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Without an input file the child sees end of file at once instead of reading the test's own
    // standard input.
    const std::string inPath = streams.Input.empty() ? "/dev/null" : streams.Input;
    const std::string toPath = streams.Output.empty() ? outPath : streams.Output;

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so relative stream paths resolve against the test's folder, whereas
        // a relative program path resolves against the new one.
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = ::open(toPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips destructors and stdio flushing, which in the forked copy could delete the
        // capture folder or print buffered text twice. Status 126 means setup failed, 127 that
        // execv failed.
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!options.WorkingDirectory.empty() && ::chdir(options.WorkingDirectory.c_str()) != 0) ::_exit(126);
        for (const auto& [name, value] : options.Environment) ::setenv(name.c_str(), value.c_str(), 1);
        // A negative limit means none; zero is a real limit. It also covers the files that receive
        // standard output and error.
        if (options.FileSizeLimit >= 0) {
            // The program must ignore the signal itself, or the limit kills it mid-line.
            ::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.FileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this child alone; a wait interrupted by a signal is simply
    // repeated.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    TProcessResult result;
    // A child killed by a signal has no exit code and is reported as -1.
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.PeakResidentKiB = usage.ru_maxrss;
    // With a caller-supplied output file, Out is left unset and the caller reads that file.
    if (streams.Output.empty()) result.Out = ReadFile(outPath);
    result.Err = ReadFile(errPath);
    return result;
}
#endif

#ifndef _WIN32
// The count includes the descriptor the iterator opens for the listing itself, so compare two
// counts rather than rely on one.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}
#endif

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool SymlinksPossible() {
    // Probed once per process. The link's target need not exist, since a dangling link is enough
    // to prove support.
    static const bool possible = [] {
        TTempDir probe;
        std::error_code error;
        std::filesystem::create_symlink(probe / "target", probe / "link", error);
        if (error)
            std::printf("[   NOTE   ] no symbolic links here (%s): the cases with links are left out\n",
                        error.message().c_str());
        return !error;
    }();
    return possible;
}

std::unique_ptr<TControlTable> TableFromRecords(const std::vector<TControlRecord>& records) {
    auto table = std::make_unique<TControlTable>();
    SetControlCount(*table, records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        table->X[i] = records[i].X;
        table->Y[i] = records[i].Y;
        table->DX[i] = records[i].DX;
        table->DY[i] = records[i].DY;
    }
    return table;
}

std::string ExpectedResultLine(const TDirectionProfile& profile, const std::string& baseDir,
                               const std::string& inputLine) {
    // std::get throws if the line does not parse as a point, so only valid input lines belong
    // here.
    const TPointLine line = std::get<TPointLine>(ParsePointLine(inputLine));
    auto table = std::make_unique<TControlTable>();
    TSystemFile file = OpenControlFile(baseDir, profile);
    LoadControlTable(file, *table);
    const TPlanePoint p = TransformPoint(profile.Params, *table, line.X, line.Y);
    return FormatResultLine(profile, line, p.X, p.Y) + "\r\n";
}

TScriptedDialogs::TScriptedDialogs(std::optional<std::string> choice, std::function<void()> beforeReturning)
    : choice_(std::move(choice)), beforeReturning_(std::move(beforeReturning)) {}

void TScriptedDialogs::ShowMessageBox(const std::string& text) { Messages.push_back(text); }

// The text joins Messages like any other box, while Detail keeps only the latest ending.
void TScriptedDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    ShowMessageBox(text);
    Detail = detail;
}

std::optional<std::string> TScriptedDialogs::ChooseInputFile() {
    ++DialogsShown;
    // The hook runs while the dialog counts as open, so a test can change the surroundings before
    // the choice is returned.
    if (beforeReturning_) beforeReturning_();
    return choice_;
}

// Changes the locale of the whole process and does not restore it; if neither name is available,
// the old locale stays.
bool UsePolishLocale() {
    return std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr || std::setlocale(LC_ALL, "pl_PL") != nullptr;
}

std::size_t MarkersOf(const std::string& svg, const std::string& group) {
    const std::size_t from = svg.find("<g id=\"" + group + "\">");
    if (from == std::string::npos) return 0;
    const std::size_t to = svg.find("</g>", from);
    std::size_t n = 0;
    // A circle after the group's closing tag, or npos when none is left, is not below the end
    // position and stops the count.
    for (std::size_t at = svg.find("<circle", from); at < to; at = svg.find("<circle", at + 1)) ++n;
    return n;
}

}  // namespace transformacja::fixtures

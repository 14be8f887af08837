// transformacja-cli DIRECTION [--arkusz] FILE: converts one point list (with --arkusz,
// one saved by a spreadsheet) as the window does, with the control files of the
// current directory. FILE "-": a filter, from the standard input to the standard
// output. transformacja-cli sprawdz: checks the control files of the current directory.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/console_dialogs.h"
#include "cli/control_check_command.h"
#include "cli/exit_status.h"
#include "platform/console.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/system_file.h"
#include "run/transformation_run.h"
#include "transformacja_version.h"

namespace {

using transformacja::ExitConverted;
using transformacja::ExitFileFailure;
using transformacja::ExitInternal;
using transformacja::ExitRefused;
using transformacja::ExitUsage;

constexpr const char* kVersionLine = "transformacja-cli " TRANSFORMACJA_VERSION "\n";

// Lines of at most 80 columns, so that no console wraps them.
constexpr const char* kUsage =
    "usage: transformacja-cli 1965-2000|2000-1965 [--arkusz] FILE\n"
    "       transformacja-cli sprawdz [--mapa FILE.svg]\n"
    "       transformacja-cli --help | --version\n"
    "Converts the point list FILE with the control files of the current directory\n"
    "and writes wynik_2000.txt or wynik_1965.txt beside it. The messages go to\n"
    "standard output; a file failure, and where and why each run ended\n"
    "(FILE:LINE: detail), to standard error. FILE - reads the list from standard\n"
    "input and writes the result lines to standard output, every message to\n"
    "standard error.\n"
    "--arkusz: FILE is a spreadsheet's list (CSV: number, x, y and other columns,\n"
    "separated by semicolons or tabs); the result, wynik_2000.csv or wynik_1965.csv,\n"
    "keeps its form. Options may stand anywhere before FILE.\n"
    "Exit status: 0 converted, 1 refused by a message, 2 file failure, 64 wrong\n"
    "arguments or a bad TRANSFORMACJA_THREADS.\n"
    "sprawdz checks dost65.bin and dost20.bin of the current directory and prints a\n"
    "report in Polish; --mapa also draws their corrections as an SVG map. Exit\n"
    "status: 0 sound, 1 a finding needs a look, 2 a file is missing, unreadable or\n"
    "unusable.\n"
    "TRANSFORMACJA_THREADS=N sets the number of threads, a whole number from 1 to\n"
    "4096 (default, and when empty: every processor the program may run on).\n"
    "Version " TRANSFORMACJA_VERSION ".\n";

const transformacja::TDirectionProfile* ProfileNamed(const std::string& direction) {
    if (direction == "1965-2000") return &transformacja::Profile1965To2000();
    if (direction == "2000-1965") return &transformacja::Profile2000To1965();
    return nullptr;
}

constexpr unsigned kMostThreads = 4096;

// The thread count TRANSFORMACJA_THREADS asks for: 0 (every core) when it is unset or
// empty, nothing when it is not a whole number from 1 to kMostThreads.
std::optional<unsigned> ThreadsFromEnvironment() {
    const char* value = std::getenv("TRANSFORMACJA_THREADS");
    if (value == nullptr || *value == '\0') return 0u;
    const std::string_view text(value);
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > kMostThreads) return std::nullopt;
    }
    if (n == 0) return std::nullopt;
    return n;
}

// The run that the arguments name: a direction, FILE, and the options before FILE.
struct TRunArguments {
    const transformacja::TDirectionProfile* Profile = nullptr;
    std::string Direction;
    std::optional<std::string> File;
    transformacja::TListKind Form = transformacja::TListKind::PointList;
};

// Takes the option argv[i] into run, and its value, if it has one, moving i on to it;
// false when argv[i] is no option of a run. One line an option.
bool TakeOption(int argc, char** argv, int& i, TRunArguments& run) {
    (void)argc;
    const std::string_view option = argv[i];
    if (option == "--arkusz") { run.Form = transformacja::TListKind::Spreadsheet; return true; }
    return false;
}

// The run the arguments name, or what is wrong with them, in one line.
std::variant<TRunArguments, std::string> RunArguments(int argc, char** argv) {
    TRunArguments run;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (run.File) return "one FILE only, and \"" + argument + "\" follows it";
        if (TakeOption(argc, argv, i, run)) continue;
        if (argument.size() > 1 && argument[0] == '-') return "unknown option \"" + argument + "\"";
        if (run.Profile == nullptr) {
            run.Profile = ProfileNamed(argument);
            if (run.Profile == nullptr) return "unknown direction \"" + argument + "\": 1965-2000 or 2000-1965";
            run.Direction = argument;
            continue;
        }
        if (argument.empty()) return "FILE is empty";
        run.File = argument;
    }
    if (run.Profile == nullptr) return "no direction and no FILE given";
    if (!run.File) return "no FILE given after " + run.Direction;
    return run;
}

// The fault first, then the usage, on standard error.
int UsageError(const std::string& fault) {
    transformacja::WriteConsoleText(stderr, "transformacja-cli: " + fault + "\n");
    std::fputs(kUsage, stderr);
    return ExitUsage;
}

int BadThreads() {
    std::fprintf(stderr, "transformacja-cli: TRANSFORMACJA_THREADS=%s is not a whole number from 1 to %u\n",
                 std::getenv("TRANSFORMACJA_THREADS"), kMostThreads);
    return ExitUsage;
}

// The status of --help or --version once its text is out: a text that did not reach
// standard output (a full disk, a closed stream) is a file failure, said on standard
// error.
int WrittenOut(std::string_view what) {
    const int error = transformacja::FlushError(stdout);
    if (error == 0) return ExitConverted;
    transformacja::SayNotWritten(what, error);
    return ExitFileFailure;
}

// sprawdz [--mapa FILE.svg]
int ControlCheck(int argc, char** argv) {
    const bool withMap = argc == 4 && std::strcmp(argv[2], "--mapa") == 0 && argv[3][0] != '\0';
    if (argc != 2 && !withMap) {
        if (argc > 2 && std::strcmp(argv[2], "--mapa") != 0)
            return UsageError("unknown argument \"" + std::string(argv[2]) + "\" after sprawdz: --mapa FILE.svg");
        if (argc < 4 || argv[3][0] == '\0') return UsageError("no FILE.svg given after sprawdz --mapa");
        return UsageError("one FILE.svg only after sprawdz --mapa");
    }
    const std::optional<unsigned> threads = ThreadsFromEnvironment();
    if (!threads) return BadThreads();
    try {
        return transformacja::RunControlCheck(withMap ? argv[3] : "", *threads);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transformacja-cli: %s\n", e.what());
        return ExitInternal;
    }
}

}  // namespace

int main(int argc, char** argv) {
    transformacja::TConsole console(argc, argv);  // the arguments as UTF-8 on every system
    argc = console.ArgumentCount();
    argv = console.Arguments();
    std::setlocale(LC_ALL, "");
    transformacja::WriteFailuresInsteadOfFileSizeSignal();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return WrittenOut("usage");
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(kVersionLine, stdout);
        return WrittenOut("version");
    }
    if (argc >= 2 && std::strcmp(argv[1], "sprawdz") == 0) return ControlCheck(argc, argv);
    const std::variant<TRunArguments, std::string> arguments = RunArguments(argc, argv);
    if (const auto* fault = std::get_if<std::string>(&arguments)) return UsageError(*fault);
    const TRunArguments& run = std::get<TRunArguments>(arguments);
    const std::optional<unsigned> threads = ThreadsFromEnvironment();
    if (!threads) return BadThreads();

    try {
        // A current directory that cannot be told (removed under the program) holds no
        // control file: the run says so, as the window does.
        const std::string baseDir = transformacja::CurrentDirectory().value_or(std::string());
        const bool filter = *run.File == "-";
        // A filter's standard output holds the result lines alone.
        transformacja::TConsoleDialogs dialogs(*run.File, filter ? stderr : stdout);
        transformacja::TRunOutcome outcome =
            filter ? transformacja::RunFilter(*run.Profile, baseDir, dialogs, *threads, run.Form)
                   : transformacja::RunTransformation(*run.Profile, baseDir, dialogs, *threads, run.Form);
        // A message that did not reach its reader is no success, as in any tool.
        if (const int err = dialogs.BoxesError(); err != 0) {
            transformacja::SayNotWritten("messages", err);
            return transformacja::ExitFileFailure;
        }
        return outcome == transformacja::TRunOutcome::Converted ? ExitConverted : ExitRefused;
    } catch (const transformacja::TFileError& e) {
        std::fprintf(stderr, "%s\n", transformacja::ErrorBoxText(e.what()).c_str());
        transformacja::PrintDetail(transformacja::FileFailureDetail(e));
        return ExitFileFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transformacja-cli: %s\n", e.what());
        return ExitInternal;
    }
}

// transformacja-cli [--katalog DIR] [--arkusz] DIRECTION FILE: converts one point list
// (with --arkusz, one saved by a spreadsheet) as the window does, with the control files of DIR, else of the current directory,
// else of the installed folder. FILE "-": a filter, from the standard input to the
// standard output. transformacja-cli sprawdz: checks the control files of that folder.
// The usage and its faults are in the user's language (message_catalogue.h); the run's
// texts are the profile's and never change.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/console_dialogs.h"
#include "cli/control_check_command.h"
#include "cli/control_folder.h"
#include "cli/exit_status.h"
#include "cli/message_catalogue.h"
#include "files/control_file.h"
#include "platform/console.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/run_stop.h"
#include "platform/system_file.h"
#include "run/ending_detail.h"
#include "run/transformation_run.h"
#include "transformacja_version.h"

namespace {

using transformacja::ExitConverted;
using transformacja::ExitFileFailure;
using transformacja::ExitInternal;
using transformacja::ExitRefused;
using transformacja::ExitUsage;

constexpr const char* kVersionLine = "transformacja-cli " TRANSFORMACJA_VERSION "\n";

// The usage, in the user's language: lines of at most 80 columns, so that no console
// wraps them.
std::string Usage() {
    using transformacja::Translated;
    const std::string installed = transformacja::InstalledControlDir();
    return Translated(
               "usage: transformacja-cli [--katalog DIR] [--arkusz] 1965-2000|2000-1965 FILE\n"
               "       transformacja-cli sprawdz [--katalog DIR] [--mapa FILE.svg]\n"
               "       transformacja-cli --help | --version\n") +
           Translated(
               "Converts the point list FILE and writes wynik_2000.txt or wynik_1965.txt\n"
               "beside it. The messages go to standard output; a file failure, and where\n"
               "and why each run ended (FILE:LINE: detail), to standard error. FILE -\n"
               "reads the list from standard input and writes the result lines to standard\n"
               "output, every message to standard error.\n") +
           Translated(
               "--arkusz: FILE is a spreadsheet's list (CSV: number, x, y and other columns,\n"
               "separated by semicolons or tabs); the result, wynik_2000.csv or wynik_1965.csv,\n"
               "keeps its form. Options may stand anywhere before FILE.\n") +
           Translated(
               "The control files dost65.bin and dost20.bin are taken from --katalog DIR,\n"
               "else from the current directory, else from the installed folder:\n"
               "  %s\n",
               {installed.empty() ? std::string_view("?") : std::string_view(installed)}) +
           Translated(
               "Exit status: 0 converted, 1 refused by a message, 2 file failure, 64 wrong\n"
               "arguments or a bad TRANSFORMACJA_THREADS.\n") +
           Translated(
               "sprawdz checks dost65.bin and dost20.bin of that folder and prints a report\n"
               "in Polish; --mapa also draws their corrections as an SVG map. Exit status:\n"
               "0 sound, 1 a finding needs a look, 2 a file is missing, unreadable or\n"
               "unusable.\n") +
           Translated(
               "TRANSFORMACJA_THREADS=N sets the number of threads, a whole number from 1 to\n"
               "4096 (default, and when empty: every processor the program may run on).\n") +
           Translated("Version %s.\n", {TRANSFORMACJA_VERSION});
}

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

// The words of the command line: its options, wherever they stand before FILE, and the
// rest in order.
struct TCommandLine {
    std::vector<std::string> Words;        // the direction and FILE, or sprawdz
    std::optional<std::string> ControlDir;  // --katalog DIR
    std::optional<std::string> Map;         // --mapa FILE.svg (sprawdz)
    bool Spreadsheet = false;               // --arkusz: FILE is a spreadsheet's list
};

// One option: its name, and where its value goes with the fault of its value missing,
// or the flag it sets.
struct TOption {
    std::string_view Name;
    std::optional<std::string> TCommandLine::*Value = nullptr;
    std::string_view NoValue = {};
    bool TCommandLine::*Flag = nullptr;
};

using transformacja::TranslatedLater;
constexpr TOption kOptions[] = {
    {"--katalog", &TCommandLine::ControlDir, TranslatedLater("no DIR given after --katalog")},
    {"--mapa", &TCommandLine::Map, TranslatedLater("no FILE.svg given after --mapa")},
    {"--arkusz", nullptr, {}, &TCommandLine::Spreadsheet},
};

const TOption* OptionNamed(std::string_view word) {
    for (const TOption& option : kOptions)
        if (option.Name == word) return &option;
    return nullptr;
}

// True once the words hold a direction and FILE: what follows is a word too many, never
// an option. sprawdz takes no FILE, so its options may stand anywhere.
bool HoldsFile(const std::vector<std::string>& words) {
    return words.size() >= 2 && words.front() != "sprawdz";
}

// The command line of argv, or what is wrong with it in one line. Options are taken
// until the command has all its words; what follows FILE is a word too many.
std::variant<TCommandLine, std::string> ParseCommandLine(int argc, char** argv) {
    using transformacja::Translated;
    TCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool complete = HoldsFile(line.Words);
        const TOption* option = complete ? nullptr : OptionNamed(word);
        if (option != nullptr && option->Flag != nullptr) {
            line.*(option->Flag) = true;
        } else if (option != nullptr) {
            if (line.*(option->Value)) return Translated("option %s given twice", {option->Name});
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return Translated(option->NoValue);
            line.*(option->Value) = argv[++i];
        } else if (!complete && word.size() > 1 && word[0] == '-') {
            return Translated("unknown option \"%s\"", {word});
        } else {
            line.Words.push_back(word);
        }
    }
    return line;
}

// What is wrong with a conversion's command line; nothing when it names a direction
// and one FILE.
std::optional<std::string> ConversionFault(const TCommandLine& line) {
    using transformacja::Translated;
    const std::vector<std::string>& words = line.Words;
    if (words.empty()) return Translated("no direction and no FILE given");
    if (ProfileNamed(words[0]) == nullptr)
        return Translated("unknown direction \"%s\": 1965-2000 or 2000-1965", {words[0]});
    if (words.size() < 2) return Translated("no FILE given after %s", {words[0]});
    if (words[1].empty()) return Translated("FILE is empty");
    if (words.size() > 2) return Translated("one FILE only, and \"%s\" follows it", {words[2]});
    if (line.Map) return Translated("--mapa FILE.svg is an option of sprawdz");
    return std::nullopt;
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

// The fault first, then the usage, on standard error.
int UsageError(const std::string& fault) {
    transformacja::WriteConsoleText(stderr, "transformacja-cli: " + fault + "\n" + Usage());
    return ExitUsage;
}

int BadThreads() {
    transformacja::WriteConsoleText(
        stderr, "transformacja-cli: " +
                    transformacja::Translated("TRANSFORMACJA_THREADS=%s is not a whole number from 1 to %s",
                                              {std::getenv("TRANSFORMACJA_THREADS"), std::to_string(kMostThreads)}) +
                    "\n");
    return ExitUsage;
}

// Where the control files come from when it is not the current directory: a line of
// standard error in the form of the details, before the run's.
void SayInstalledFolderUsed(const transformacja::TControlFolder& folder,
                            std::span<const transformacja::TDirectionProfile* const> profiles) {
    if (!folder.Installed) return;
    for (const transformacja::TDirectionProfile* profile : profiles)
        if (transformacja::MayHoldControlFile(folder.Dir, *profile))
            transformacja::PrintDetail({transformacja::ControlFilePath(folder.Dir, *profile), 0,
                                        "plik sterujący z folderu instalacji (w bieżącym folderze go nie ma)"});
}

// Of sprawdz, the control files that the installed folder dir lacks too, one line each.
void SayAlsoSought(const std::optional<std::string>& dir, const transformacja::TControlFolder& folder,
                   std::span<const transformacja::TDirectionProfile* const> profiles) {
    if (!dir) return;
    for (const transformacja::TDirectionProfile* profile : profiles)
        if (!transformacja::MayHoldControlFile(folder.Dir, *profile) && !transformacja::MayHoldControlFile(*dir, *profile))
            transformacja::PrintDetail(transformacja::NoControlFileDetail(*profile, *dir));
}

// sprawdz [--katalog DIR] [--mapa FILE.svg]
int ControlCheck(const TCommandLine& line) {
    if (line.Spreadsheet) return UsageError(transformacja::Translated("--arkusz is an option of a conversion"));
    if (line.Words.size() > 1)
        return UsageError(transformacja::Translated("unknown argument \"%s\" after sprawdz: --katalog DIR, --mapa FILE.svg",
                                                    {line.Words[1]}));
    const std::optional<unsigned> threads = ThreadsFromEnvironment();
    if (!threads) return BadThreads();
    try {
        const transformacja::TDirectionProfile* const bothProfiles[] = {&transformacja::Profile1965To2000(),
                                                                         &transformacja::Profile2000To1965()};
        const transformacja::TControlFolder folder = transformacja::ChooseControlFolder(line.ControlDir, bothProfiles);
        SayInstalledFolderUsed(folder, bothProfiles);
        const int status = transformacja::RunControlCheck(folder.Dir, line.Map.value_or(""), *threads);
        SayAlsoSought(transformacja::AlsoSought(line.ControlDir, folder), folder, bothProfiles);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transformacja-cli: %s\n", e.what());
        return ExitInternal;
    }
}

// A conversion of FILE, or the filter of "-", in the direction of line.
int Conversion(const TCommandLine& line) {
    const transformacja::TDirectionProfile* profile = ProfileNamed(line.Words[0]);
    const std::string& file = line.Words[1];
    const std::optional<unsigned> threads = ThreadsFromEnvironment();
    if (!threads) return BadThreads();
    // SIGINT and SIGTERM stop the run as the window's Anuluj does, the result left as it was.
    transformacja::StopRunOnConsoleInterrupt();
    const transformacja::TRunThreadMark runThread;

    try {
        // A current directory that cannot be told (removed under the program) holds no
        // control file: the run says so, as the window does.
        const transformacja::TDirectionProfile* const profiles[] = {profile};
        const transformacja::TControlFolder folder = transformacja::ChooseControlFolder(line.ControlDir, profiles);
        SayInstalledFolderUsed(folder, profiles);
        const bool filter = file == "-";
        const transformacja::TListKind form =
            line.Spreadsheet ? transformacja::TListKind::Spreadsheet : transformacja::TListKind::PointList;
        // A filter's standard output holds the result lines alone.
        transformacja::TConsoleDialogs dialogs(file, filter ? stderr : stdout);
        transformacja::TControlFolderDialogs sought(dialogs, *profile,
                                                    transformacja::AlsoSought(line.ControlDir, folder));
        transformacja::TRunOutcome outcome =
            filter ? transformacja::RunFilter(*profile, folder.Dir, sought, *threads, form)
                   : transformacja::RunTransformation(*profile, folder.Dir, sought, *threads, form);
        // A message that did not reach its reader is no success, as in any tool.
        if (const int err = dialogs.BoxesError(); err != 0) {
            transformacja::SayNotWritten("messages", err);
            return transformacja::ExitFileFailure;
        }
        if (outcome == transformacja::TRunOutcome::Stopped)
            return transformacja::ExitStoppedBase + transformacja::ConsoleInterruptSignal();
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

}  // namespace

int main(int argc, char** argv) {
    transformacja::TConsole console(argc, argv);  // the arguments as UTF-8 on every system
    argc = console.ArgumentCount();
    argv = console.Arguments();
    std::setlocale(LC_ALL, "");
    transformacja::WriteFailuresInsteadOfFileSizeSignal();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        transformacja::WriteConsoleText(stdout, Usage());
        return WrittenOut("usage");
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(kVersionLine, stdout);
        return WrittenOut("version");
    }
    std::variant<TCommandLine, std::string> parsed = ParseCommandLine(argc, argv);
    if (const std::string* fault = std::get_if<std::string>(&parsed)) return UsageError(*fault);
    const TCommandLine& line = std::get<TCommandLine>(parsed);
    if (!line.Words.empty() && line.Words.front() == "sprawdz") return ControlCheck(line);
    if (const std::optional<std::string> fault = ConversionFault(line)) return UsageError(*fault);
    return Conversion(line);
}

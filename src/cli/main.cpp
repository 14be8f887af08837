// transformacja-cli DIRECTION FILE: converts one point list as the window's button
// does, with the control files of the current directory.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/console_dialogs.h"
#include "files/console.h"
#include "files/file_error.h"
#include "files/paths.h"
#include "run/transformation_run.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFileFailure = 2;
constexpr int kExitUsage = 64;
constexpr int kExitInternal = 70;

constexpr const char* kUsage =
    "usage: transformacja-cli 1965-2000|2000-1965 FILE\n"
    "Converts the point list FILE with the control files of the current directory and\n"
    "writes wynik_2000.txt or wynik_1965.txt beside it. Messages go to standard output,\n"
    "a file failure to standard error. Exit status: 0 converted, 1 refused by a message,\n"
    "2 file failure, 64 wrong arguments. TRANSFORMACJA_THREADS sets the number of threads\n"
    "(default: every core).\n";

const transformacja::TDirectionProfile* ProfileNamed(const std::string& direction) {
    if (direction == "1965-2000") return &transformacja::Profile1965To2000();
    if (direction == "2000-1965") return &transformacja::Profile2000To1965();
    return nullptr;
}

unsigned ThreadsFromEnvironment() {
    const char* text = std::getenv("TRANSFORMACJA_THREADS");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    return *end == '\0' && n <= 1024 ? static_cast<unsigned>(n) : 0;
}

int UsageError() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    transformacja::TConsole console(argc, argv);  // the arguments as UTF-8 on every system
    argc = console.ArgumentCount();
    argv = console.Arguments();
    std::setlocale(LC_ALL, "");
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return kExitConverted;
    }
    if (argc != 3) return UsageError();
    const transformacja::TDirectionProfile* profile = ProfileNamed(argv[1]);
    if (profile == nullptr || argv[2][0] == '\0') return UsageError();

    try {
        const std::string baseDir = transformacja::CurrentDirectory().value_or("");
        transformacja::TConsoleDialogs dialogs(argv[2]);
        transformacja::TRunOutcome outcome =
            transformacja::RunTransformation(*profile, baseDir, dialogs, ThreadsFromEnvironment());
        return outcome == transformacja::TRunOutcome::Converted ? kExitConverted : kExitRefused;
    } catch (const transformacja::TFileError& e) {
        std::fprintf(stderr, "%s\n", transformacja::ErrorBoxText(e.what()).c_str());
        return kExitFileFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transformacja-cli: %s\n", e.what());
        return kExitInternal;
    }
}

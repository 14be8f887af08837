#pragma once
// Small fixtures shared by the suites: a temporary folder, whole-file I/O, control
// files of chosen content.

#include <filesystem>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "transformation/point_transformation.h"

namespace transformacja::fixtures {

// A fresh folder under the system's temporary directory, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Whole-file I/O; paths are UTF-8, as the program holds them.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The path of the UTF-8 text (on Windows a narrow string would be read in the ANSI code
// page).
std::filesystem::path PathFromUtf8(const std::string& utf8);

// The bytes of a control file holding these records, little-endian.
std::string ControlFileBytes(const std::vector<TControlRecord>& records);

// A control file of count records laid on a grid over the box of the profile's
// source system, each with the correction (dx, dy).
std::vector<TControlRecord> GridRecords(const TDirectionProfile& profile, std::size_t count,
                                        double dx, double dy);

// What a program run as a child process did.
struct TProcessResult {
    int ExitStatus = -1;  // the exit code, or -1 when the child was killed by a signal
    std::string Out;      // standard output
    std::string Err;      // standard error
};

// How to start a child process.
struct TProcessOptions {
    std::string WorkingDirectory;
    std::vector<std::pair<std::string, std::string>> Environment;  // set on top of ours
    long FileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1 none
};

// Runs program with args (argv[1]...) and waits for it; stdin is /dev/null.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const TProcessOptions& options);

// The files and other objects this process holds open: descriptors on POSIX, handles
// on Windows.
std::size_t OpenDescriptors();

// True where this process can make symbolic links: not under Wine, nor on Windows
// without the right to; the first call that finds none prints a note saying so.
bool SymlinksPossible();

// Runs the test body under a Polish locale when the system has one, so that number
// conversion and formatting are shown to ignore it.
bool UsePolishLocale();

}  // namespace transformacja::fixtures

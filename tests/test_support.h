#pragma once
// Small fixtures shared by the suites: a temporary folder, whole-file I/O, control
// files and tables of chosen content, scripted dialogs, child processes.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "run/user_dialogs.h"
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

// A control file of count records laid on a grid over the box of the profile's
// source system, each with the correction (dx, dy).
std::vector<TControlRecord> GridRecords(const TDirectionProfile& profile, std::size_t count,
                                        double dx, double dy);

// A control file as the office's are: these records first, then as many of the
// profile's grid (correction (0, 0)) as make ControlCapacity records in all.
std::string FullControlFile(const TDirectionProfile& profile, const std::vector<TControlRecord>& first);

// Writes both control files, dost65.bin and dost20.bin, into dir: ControlCapacity
// records of GridRecords each, with corrections of both signs that differ by
// direction, (0.1, -0.2) and (-0.1, 0.2), so that a result shows its own control file
// was applied.
void WriteControlFiles(const std::string& dir);

// A table holding these records in order (at most ControlCapacity).
std::unique_ptr<TControlTable> TableFromRecords(const std::vector<TControlRecord>& records);

// The result line, with its CR LF, that a run in the profile's direction writes for
// inputLine with the control file found in baseDir.
std::string ExpectedResultLine(const TDirectionProfile& profile, const std::string& baseDir,
                               const std::string& inputLine);

// The run's dialogs answered by a script: the file dialog returns choice (nothing: a
// cancellation), after calling beforeReturning if given; every box text is recorded,
// and the detail of the closing box.
class TScriptedDialogs : public IUserDialogs {
public:
    explicit TScriptedDialogs(std::optional<std::string> choice, std::function<void()> beforeReturning = {});
    void ShowMessageBox(const std::string& text) override;
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;
    std::optional<std::string> ChooseInputFile() override;

    std::vector<std::string> Messages;
    std::optional<TEndingDetail> Detail;  // of the closing box, once shown
    int DialogsShown = 0;

private:
    std::optional<std::string> choice_;
    std::function<void()> beforeReturning_;
};

// The files this process has open (descriptors on POSIX, file handles on Windows), to
// show that a run closed its files.
std::size_t OpenDescriptors();

// What a program run as a child process did.
struct TProcessResult {
    int ExitStatus = -1;  // the exit code, or -1 when the child was killed by a signal
    std::string Out;      // standard output, unless it went to a file
    std::string Err;      // standard error
    long PeakResidentKiB = 0;  // the child's largest resident set; 0 when the system did not report it
};

// How to start a child process.
struct TProcessOptions {
    std::string WorkingDirectory;
    std::vector<std::pair<std::string, std::string>> Environment;  // set on top of ours
    long FileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ at its default; -1 none
};

// Where a child process's standard input comes from and its standard output goes.
struct TProcessStreams {
    std::string Input;   // a path opened for reading; empty: /dev/null
    std::string Output;  // a path opened for writing, emptied; empty: captured in Out
};

// text up to its first line end: of a program's standard error, the error box (the
// detail follows on the next line).
std::string FirstLine(const std::string& text);

// Runs program with args (argv[1]...) and waits for it.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const TProcessOptions& options, const TProcessStreams& streams = {});

// True where this process can make symbolic links: not under Wine, nor on Windows
// without the right to; the first call that finds none prints a note saying so.
bool SymlinksPossible();

// Switches this process to a Polish locale (decimal comma) when the system has one;
// false when it has none. The caller puts the locale back.
bool UsePolishLocale();

// The <circle> elements of the map's SVG group of that id ("punkty-1965"): one a
// control point.
std::size_t MarkersOf(const std::string& svg, const std::string& group);

}  // namespace transformacja::fixtures

#pragma once
// The run's dialogs for the command-line program: the file is given on the command
// line, every message box becomes a line on a console stream (standard output, or
// standard error for a filter), and the detail of the run's ending a line on standard
// error.

#include <cstdio>
#include <string>
#include <string_view>

#include "run/user_dialogs.h"

namespace transformacja {

class TConsoleDialogs : public IUserDialogs {
public:
    // file is returned made absolute (not resolved through links) as the chosen path;
    // the box texts go to boxes.
    TConsoleDialogs(std::string file, std::FILE* boxes);
    // The text on its own line, its control bytes (a line feed in a file name, an
    // escape in a point number) written as the detail writes them, \x0a, \x1b.
    void ShowMessageBox(const std::string& text) override;
    // The text as ShowMessageBox prints it, then the detail on standard error as
    // "FILE:LINE: detail".
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;
    std::optional<std::string> ChooseInputFile() override;

    // The system's error code (errno on POSIX) of the first box text that could not be
    // written (standard output on a full disk, say), 0 when every one was.
    int BoxesError() const noexcept { return boxesError_; }

private:
    std::string file_;
    std::FILE* boxes_;
    int boxesError_ = 0;
};

// Flushes stream: the system's code (StreamWriteFailure) of a write to it that failed
// since it was last flushed, 0 when everything reached it.
int FlushError(std::FILE* stream);

// Writes text to stream and flushes it: the system's code of a failed write, 0 when it
// was all written.
int PrintText(std::FILE* stream, std::string_view text);

// Says on standard error that what (the messages, the report, the usage) could not be
// written to its stream: "transformacja-cli: what not written: Disk full."
void SayNotWritten(std::string_view what, int error);

// Prints the detail on standard error in the form compilers and grep use, when there is
// one.
void PrintDetail(const TEndingDetail& detail);

}  // namespace transformacja

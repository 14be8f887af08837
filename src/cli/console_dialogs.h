#pragma once
// The run's dialogs for the command-line program: the file is given on the command
// line, every message box becomes a line on a console stream (standard output, or
// standard error for a filter), and the detail of the run's ending a line on standard
// error.

#include <cstdio>
#include <string>

#include "run/user_dialogs.h"

namespace transformacja {

class TConsoleDialogs : public IUserDialogs {
public:
    // file is returned made absolute (not resolved through links) as the chosen path;
    // the box texts go to boxes.
    TConsoleDialogs(std::string file, std::FILE* boxes);
    void ShowMessageBox(const std::string& text) override;
    // The text as ShowMessageBox prints it, then the detail on standard error as
    // "FILE:LINE: detail".
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;
    std::optional<std::string> ChooseInputFile() override;

    // The errno of the first box text that could not be written (standard output on a
    // full disk, say), 0 when every one was.
    int BoxesError() const noexcept { return boxesError_; }

private:
    std::string file_;
    std::FILE* boxes_;
    int boxesError_ = 0;
};

// Prints the detail on standard error in the form compilers and grep use, when there is
// one.
void PrintDetail(const TEndingDetail& detail);

}  // namespace transformacja

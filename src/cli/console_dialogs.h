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

private:
    std::string file_;
    std::FILE* boxes_;
};

// Prints the detail on standard error in the form compilers and grep use, when there is
// one.
void PrintDetail(const TEndingDetail& detail);

}  // namespace transformacja

#pragma once
// The run's dialogs for the command-line program: the file is given on the command
// line, and every message box becomes a line on standard output.

#include <string>

#include "run/user_dialogs.h"

namespace transformacja {

class TConsoleDialogs : public IUserDialogs {
public:
    // file is returned made absolute (not resolved through links) as the chosen path.
    explicit TConsoleDialogs(std::string file);
    void ShowMessageBox(const std::string& text) override;
    std::optional<std::string> ChooseInputFile() override;

private:
    std::string file_;
};

}  // namespace transformacja

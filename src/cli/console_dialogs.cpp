#include "cli/console_dialogs.h"

#include <cstdio>

#include "files/console.h"
#include "files/paths.h"

namespace transformacja {

TConsoleDialogs::TConsoleDialogs(std::string file) : file_(std::move(file)) {}

void TConsoleDialogs::ShowMessageBox(const std::string& text) {
    WriteConsoleText(stdout, text);
    WriteConsoleText(stdout, "\n");
    std::fflush(stdout);
}

std::optional<std::string> TConsoleDialogs::ChooseInputFile() {
    return AbsolutePath(file_);
}

}  // namespace transformacja

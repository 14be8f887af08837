#include "cli/console_dialogs.h"

#include <cstdio>

#include "files/paths.h"

namespace transformacja {

TConsoleDialogs::TConsoleDialogs(std::string file) : file_(std::move(file)) {}

void TConsoleDialogs::ShowMessageBox(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::optional<std::string> TConsoleDialogs::ChooseInputFile() {
    return AbsolutePath(file_);
}

}  // namespace transformacja

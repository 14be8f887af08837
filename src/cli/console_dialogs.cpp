#include "cli/console_dialogs.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/paths.h"

namespace transformacja {

namespace {

void PrintLine(std::FILE* stream, const std::string& text) {
    WriteConsoleText(stream, text);
    WriteConsoleText(stream, "\n");
    std::fflush(stream);
}

}  // namespace

void PrintDetail(const TEndingDetail& detail) {
    if (!detail.Text.empty()) PrintLine(stderr, DetailLine(detail));
}

TConsoleDialogs::TConsoleDialogs(std::string file, std::FILE* boxes) : file_(std::move(file)), boxes_(boxes) {}

void TConsoleDialogs::ShowMessageBox(const std::string& text) { PrintLine(boxes_, text); }

void TConsoleDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    ShowMessageBox(text);
    PrintDetail(detail);
}

std::optional<std::string> TConsoleDialogs::ChooseInputFile() {
    return AbsolutePath(file_);
}

}  // namespace transformacja

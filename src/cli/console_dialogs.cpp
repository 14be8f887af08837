#include "cli/console_dialogs.h"

#include <cerrno>
#include <cstdio>

#include "platform/console.h"
#include "platform/paths.h"

namespace transformacja {

namespace {

// The errno of a failed write, 0 when the line was written.
int PrintLine(std::FILE* stream, const std::string& text) {
    errno = 0;
    WriteConsoleText(stream, text);
    WriteConsoleText(stream, "\n");
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return 0;
    return errno != 0 ? errno : EIO;
}

}  // namespace

void PrintDetail(const TEndingDetail& detail) {
    if (!detail.Text.empty()) PrintLine(stderr, DetailLine(detail));
}

TConsoleDialogs::TConsoleDialogs(std::string file, std::FILE* boxes) : file_(std::move(file)), boxes_(boxes) {}

void TConsoleDialogs::ShowMessageBox(const std::string& text) {
    const int error = PrintLine(boxes_, text);
    if (boxesError_ == 0) boxesError_ = error;
}

void TConsoleDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    ShowMessageBox(text);
    PrintDetail(detail);
}

std::optional<std::string> TConsoleDialogs::ChooseInputFile() {
    return AbsolutePath(file_);
}

}  // namespace transformacja

/*
 * Turns a run's message boxes into console lines and tracks whether they arrived. PrintLine and
 * PrintText clear the recorded failure, write, then flush through FlushError, which gives 0 or the
 * system's code. TConsoleDialogs keeps such a code from its boxes for the caller to read once the
 * run is over.
 */
#include "cli/console_dialogs.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "run/ending_detail.h"

namespace transformacja {

namespace {

// The system's code of a failed write, 0 when the line was written.
int PrintLine(std::FILE* stream, const std::string& text) {
    ClearStreamWriteFailure();
    WriteConsoleText(stream, text);
    WriteConsoleText(stream, "\n");
    return FlushError(stream);
}

}  // namespace

int FlushError(std::FILE* stream) {
    // fflush alone can succeed after an earlier write failed while the buffer was being emptied;
    // ferror still shows that failure.
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return 0;
    return static_cast<int>(StreamWriteFailure().Value());
}

int PrintText(std::FILE* stream, std::string_view text) {
    ClearStreamWriteFailure();
    WriteConsoleText(stream, text);
    return FlushError(stream);
}

void SayNotWritten(std::string_view what, int error) {
    const TFileError failure = FileErrorFromSystemCode(TSystemErrorCode(static_cast<unsigned long>(error)), "-");
    std::fprintf(stderr, "transformacja-cli: %.*s not written: %s\n", static_cast<int>(what.size()), what.data(),
                 ErrorBoxText(failure.what()).c_str());
}

void PrintDetail(const TEndingDetail& detail) {
    if (!detail.Text.empty()) PrintLine(stderr, EscapedControlBytes(DetailLine(detail)));
}

TConsoleDialogs::TConsoleDialogs(std::string file, std::FILE* boxes) : file_(std::move(file)), boxes_(boxes) {}

void TConsoleDialogs::ShowMessageBox(const std::string& text) {
    // One line a box, whatever bytes a file name or a point number brings.
    const int error = PrintLine(boxes_, EscapedControlBytes(text));
    // The first code stays: results 0, 28, 0 leave 28, so a later line that gets through does not
    // hide a lost one.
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

#include "files/result_writer.h"

#include <utility>

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

TResultWriter::TResultWriter(TPosixFile file) : file_(std::move(file)) {
    buffer_.reserve(kBufferSize + 256);
}

void TResultWriter::WriteLine(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferSize) Flush();
}

void TResultWriter::Flush() {
    if (buffer_.empty()) return;
    // The buffer is emptied first so that a failed write is not tried again on close.
    std::string pending;
    pending.swap(buffer_);
    file_.WriteAll(pending.data(), pending.size());
    pending.clear();
    buffer_.swap(pending);
}

void TResultWriter::Close() {
    if (!file_.IsOpen()) return;
    Flush();
    file_.Sync();
    file_.Close();
}

}  // namespace transformacja

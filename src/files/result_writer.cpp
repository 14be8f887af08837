#include "files/result_writer.h"

#include <utility>

#include "platform/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Written bytes handed to the disk while the run goes on, so that the sync on close has
// little left to wait for.
constexpr std::uint64_t kWriteBackBytes = 1 << 20;
}  // namespace

namespace {

// "I/O error 32" when result is one of the kept files. A standard stream is compared
// only when it is a file with data, as the kept files are (a terminal can be both
// standard streams, and a pipe has no identity to compare on every system); the input
// only when it is one too.
void RefuseKeptFile(const TSystemFile& result, const TKeptFiles& kept) {
    if (result.IsStandardStream() && result.Size() == 0) return;
    const bool inputComparable = !kept.Input.IsStandardStream() || kept.Input.Size() > 0;
    if ((inputComparable && result.IsSameFile(kept.Input)) || result.IsSameFile(kept.Control) ||
        result.IsSameFile(kept.OtherControlPath))
        throw TFileError(SharingViolationCode, result.Path());
}

}  // namespace

TSystemFile OpenResultFile(const std::string& path, const TKeptFiles& kept) {
    return LocateFailure(TFileRole::Result, TFileStep::Open, [&] {
        // Opening does not empty it: the file must be known to be none of the kept ones first.
        TSystemFile result(path, TFileAccess::WriteExclusive);
        RefuseKeptFile(result, kept);
        result.Truncate(0);
        return result;
    });
}

TSystemFile OpenResultStream(const TKeptFiles& kept) {
    return LocateFailure(TFileRole::Result, TFileStep::Open, [&] {
        TSystemFile result = TSystemFile::StandardOutput();
        RefuseKeptFile(result, kept);
        return result;
    });
}

TResultWriter::TResultWriter(TSystemFile file)
    : file_(std::move(file)), start_(file_.IsStandardStream() ? file_.AppendingAt() : std::uint64_t{0}) {
    buffer_.reserve(kBufferSize + 256);
}

void TResultWriter::WriteLine(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferSize) LocateFailure(TFileRole::Result, TFileStep::Write, [this] { Flush(); });
}

void TResultWriter::Flush() {
    if (buffer_.empty()) return;
    // The buffer is emptied first so that a failed write is not tried again on close.
    std::string pending;
    pending.swap(buffer_);
    try {
        file_.WriteAll(pending.data(), pending.size());
    } catch (const TFileError&) {
        // A write cut short by a full disk leaves part of a line, whose cut coordinate
        // could pass for a value; shortening a file frees space, so this succeeds.
        if (start_) file_.TruncateQuietly(*start_ + written_);
        throw;
    }
    written_ += pending.size();
    if (written_ - writtenBack_ >= kWriteBackBytes) {
        file_.StartWriteBack(writtenBack_, written_);
        writtenBack_ = written_;
    }
    pending.clear();
    buffer_.swap(pending);
}

TResultWriter::~TResultWriter() {
    if (!file_.IsOpen()) return;
    try {
        Flush();
        file_.Sync();
    } catch (const TFileError&) {
        // The failure that ended the run is the one reported.
    }
}

void TResultWriter::Close() {
    if (!file_.IsOpen()) return;
    LocateFailure(TFileRole::Result, TFileStep::Write, [this] {
        Flush();
        file_.Sync();
    });
    LocateFailure(TFileRole::Result, TFileStep::Close, [this] { file_.Close(); });
}

}  // namespace transformacja

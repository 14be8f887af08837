#include "files/result_writer.h"

#include <utility>

#include "files/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Written bytes handed to the disk while the run goes on, so that the sync on close has
// little left to wait for.
constexpr std::uint64_t kWriteBackBytes = 1 << 20;
}  // namespace

TSystemFile OpenResultFile(const std::string& path, const TSystemFile& input) {
    return LocateFailure(TFileRole::Result, TFileStep::Open, [&] {
        // Opening does not empty it: the file must be known to be another than the input first.
        TSystemFile result(path, TFileAccess::WriteExclusive);
        if (result.IsSameFile(input)) throw TFileError(SharingViolationCode, path);
        result.Truncate(0);
        return result;
    });
}

TSystemFile OpenResultStream(const TSystemFile& input) {
    return LocateFailure(TFileRole::Result, TFileStep::Open, [&] {
        TSystemFile result = TSystemFile::StandardOutput();
        // Only files have a size; a terminal that is both input and output is no loop.
        if (input.Size() > 0 && result.Size() > 0 && result.IsSameFile(input))
            throw TFileError(SharingViolationCode, result.Path());
        return result;
    });
}

TResultWriter::TResultWriter(TSystemFile file) : file_(std::move(file)) {
    buffer_.reserve(kBufferSize + 256);
}

void TResultWriter::WriteLine(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferSize) LocateFailure(TFileRole::Result, TFileStep::Write, [this] { Flush(); });
}

void TResultWriter::WriteLineParts(std::span<const std::string_view> parts) {
    LocateFailure(TFileRole::Result, TFileStep::Write, [&] {
        for (std::string_view part : parts) {
            if (part.size() < kBufferSize) {
                buffer_ += part;
                continue;
            }
            // Whole lines first, so that a failure below cuts the file back to them.
            if (unfinished_ == 0) {
                const std::size_t lastEnd = buffer_.rfind('\n');
                const std::size_t lineStart = lastEnd == std::string::npos ? 0 : lastEnd + 1;
                std::string head = buffer_.substr(lineStart);
                buffer_.resize(lineStart);
                Flush();
                buffer_ = std::move(head);
            }
            WriteUnfinished(buffer_);
            buffer_.clear();
            WriteUnfinished(part);
        }
        buffer_ += "\r\n";
        if (buffer_.size() >= kBufferSize) Flush();
    });
}

void TResultWriter::WriteUnfinished(std::string_view bytes) {
    try {
        file_.WriteAll(bytes.data(), bytes.size());
    } catch (const TFileError&) {
        if (!file_.IsStandardStream()) file_.TruncateQuietly(written_);
        throw;
    }
    unfinished_ += bytes.size();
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
        if (!file_.IsStandardStream()) file_.TruncateQuietly(written_);
        throw;
    }
    written_ += unfinished_ + pending.size();
    unfinished_ = 0;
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

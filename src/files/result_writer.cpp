#include "files/result_writer.h"

#include <utility>

#include "platform/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Written bytes after which a sync is asked for again.
constexpr std::uint64_t kSyncRequestBytes = 1 << 20;

// The most a writer holds while its file is emptied, after which it waits for it.
constexpr std::size_t kHeldBytes = std::size_t{4} << 20;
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
        // Opening does not empty it: the file must be known to be none of the kept ones
        // first, and the writer empties it on its file's thread.
        TSystemFile result(path, TFileAccess::WriteExclusive);
        RefuseKeptFile(result, kept);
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
    if (file_.IsStandardStream()) return;
    LocateFailure(TFileRole::Result, TFileStep::Open, [this] { fileThread_.BeginEmptying(); });
    holding_ = true;
}

void TResultWriter::WriteLine(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (Pending() >= kBufferSize) LocateFailure(TFileRole::Result, TFileStep::Write, [this] { Flush(); });
}

void TResultWriter::WriteLines(std::string_view text) {
    // Written out where writing line by line would: after the line that fills the buffer.
    while (Pending() + text.size() >= kBufferSize) {
        const std::size_t missing = kBufferSize - Pending();
        const std::size_t lineEnd = text.find('\n', missing - 1);
        if (lineEnd == std::string_view::npos) break;
        buffer_.append(text.substr(0, lineEnd + 1));
        text.remove_prefix(lineEnd + 1);
        LocateFailure(TFileRole::Result, TFileStep::Write, [this] { Flush(); });
    }
    buffer_ += text;
}

void TResultWriter::WriteLineParts(std::span<const std::string_view> parts, std::string_view lineEnd) {
    LocateFailure(TFileRole::Result, TFileStep::Write, [&] {
        for (std::string_view part : parts) {
            if (part.size() < kBufferSize) {
                buffer_ += part;
                continue;
            }
            // What the buffer holds and the part go out as they would in one piece: a
            // failure cuts the file back to the whole lines written before.
            EndHolding();
            WriteUnfinished(buffer_);
            buffer_.clear();
            WriteUnfinished(part);
        }
        buffer_ += lineEnd;
        if (Pending() >= kBufferSize || unfinished_ > 0) Flush();
    });
}

void TResultWriter::WriteUnfinished(std::string_view bytes) {
    try {
        file_.WriteAll(bytes.data(), bytes.size());
    } catch (const TFileError&) {
        if (start_) file_.TruncateQuietly(*start_ + written_);
        throw;
    }
    unfinished_ += bytes.size();
}

void TResultWriter::Flush() {
    if (Pending() == 0) return;
    if (holding_) {
        heldEnds_.push_back(buffer_.size());
        if (buffer_.size() < kHeldBytes && !fileThread_.EmptyingEnded()) return;
        EndHolding();
        return;
    }
    // The buffer is emptied first so that a failed write is not tried again on close.
    std::string pending;
    pending.swap(buffer_);
    WriteOut(pending);
    pending.clear();
    buffer_.swap(pending);
}

void TResultWriter::EndHolding() {
    if (!holding_) return;
    holding_ = false;
    // Taken out of the buffer first, so that after a failure nothing of them is written.
    std::string held;
    held.swap(buffer_);
    std::vector<std::size_t> ends;
    ends.swap(heldEnds_);
    buffer_.reserve(kBufferSize + 256);
    LocateFailure(TFileRole::Result, TFileStep::Open, [this] { fileThread_.WaitUntilEmptied(); });
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        WriteOut(std::string_view(held).substr(begin, end - begin));
        begin = end;
    }
    buffer_.append(held, begin);
}

void TResultWriter::WriteOut(std::string_view bytes) {
    try {
        file_.WriteAll(bytes.data(), bytes.size());
    } catch (const TFileError&) {
        // A write cut short by a full disk leaves part of a line, whose cut coordinate
        // could pass for a value; shortening a file frees space, so this succeeds.
        if (start_) file_.TruncateQuietly(*start_ + written_);
        throw;
    }
    written_ += unfinished_ + bytes.size();
    unfinished_ = 0;
    // Only a regular file has a disk to force bytes to.
    if (start_ && written_ - syncRequested_ >= kSyncRequestBytes) {
        fileThread_.RequestSync();
        syncRequested_ = written_;
    }
}

TResultWriter::~TResultWriter() {
    if (!file_.IsOpen()) return;
    try {
        EndHolding();
        Flush();
        fileThread_.Finish();
        file_.Sync();
    } catch (const TFileError&) {
        // The failure that ended the run is the one reported.
    }
}

void TResultWriter::Close() {
    if (!file_.IsOpen()) return;
    LocateFailure(TFileRole::Result, TFileStep::Write, [this] {
        EndHolding();
        Flush();
        fileThread_.Finish();
        file_.Sync();
    });
    LocateFailure(TFileRole::Result, TFileStep::Close, [this] { file_.Close(); });
}

}  // namespace transformacja

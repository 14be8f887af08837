#include "files/result_writer.h"

#include <utility>

#include "platform/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Written bytes after which a sync is asked for again.
constexpr std::uint64_t kSyncRequestBytes = 1 << 20;

// "I/O error 32" when result is one of the kept files. A standard stream is compared
// only when it is a file on a disk, as the kept files are (a terminal can be both
// standard streams, and a pipe has no identity to compare on every system); the input
// only when it is one too.
void RefuseKeptFile(const TSystemFile& result, const TKeptFiles& kept) {
    if (result.IsStandardStream() && !result.IsRegularFile()) return;
    const bool inputComparable = !kept.Input.IsStandardStream() || kept.Input.IsRegularFile();
    if ((inputComparable && result.IsSameFile(kept.Input)) || result.IsSameFile(kept.Control) ||
        result.IsSameFile(kept.OtherControlPath))
        throw TFileError(SharingViolationCode, result.Path());
}

// What the name holds now, held for reading; closed when nothing is there.
TSystemFile ReplacedFile(const std::string& path) {
    try {
        return TSystemFile(path, TFileAccess::Replaced);
    } catch (const TFileError& e) {
        if (e.Code() != FileNotFoundCode) throw;
    }
    return TSystemFile();
}

}  // namespace

std::string TemporaryResultPath(const std::string& path) { return path + ".tmp"; }

TNamedResult OpenResultFile(const std::string& path, const TKeptFiles& kept) {
    TNamedResult result{path, TSystemFile(), TSystemFile()};
    try {
        LocateFailure(TFileRole::Result, TFileStep::Open, [&] {
            result.Replaced = ReplacedFile(path);
            if (result.Replaced.IsOpen()) RefuseKeptFile(result.Replaced, kept);
            result.Temporary = TSystemFile(TemporaryResultPath(path), TFileAccess::WriteExclusive);
            RefuseKeptFile(result.Temporary, kept);
            // What a killed run left under the name is taken over.
            try {
                result.Temporary.Truncate(0);
            } catch (const TFileError&) {
                result.Temporary.RemoveQuietly();
                throw;
            }
        });
    } catch (TFileError& e) {
        // The office knows the result by its name, not by the temporary one.
        if (e.Path() == TemporaryResultPath(path)) e.SetPath(path);
        throw;
    }
    return result;
}

TSystemFile OpenResultStream(TSystemFile stream, const TKeptFiles& kept) {
    LocateFailure(TFileRole::Result, TFileStep::Open, [&] { RefuseKeptFile(stream, kept); });
    return stream;
}

TResultWriter::TResultWriter(TNamedResult result)
    : file_(std::move(result.Temporary)),
      replaced_(std::move(result.Replaced)),
      path_(std::move(result.Path)),
      named_(true) {
    buffer_.reserve(kBufferSize + 256);
}

TResultWriter::TResultWriter(TSystemFile stream) : file_(std::move(stream)), start_(file_.AppendingAt()) {
    buffer_.reserve(kBufferSize + 256);
}

void TResultWriter::WriteLine(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferSize) Located(TFileStep::Write, [this] { Flush(); });
}

void TResultWriter::WriteLines(std::string_view text) {
    // Written out where writing line by line would: after the line that fills the buffer.
    while (buffer_.size() + text.size() >= kBufferSize) {
        const std::size_t missing = kBufferSize - buffer_.size();
        const std::size_t lineEnd = text.find('\n', missing - 1);
        if (lineEnd == std::string_view::npos) break;
        buffer_.append(text.substr(0, lineEnd + 1));
        text.remove_prefix(lineEnd + 1);
        Located(TFileStep::Write, [this] { Flush(); });
    }
    buffer_ += text;
}

void TResultWriter::WriteLineParts(std::span<const std::string_view> parts, std::string_view lineEnd) {
    Located(TFileStep::Write, [&] {
        for (std::string_view part : parts) {
            if (part.size() < kBufferSize) {
                buffer_ += part;
                continue;
            }
            // What the buffer holds and the part go out as they would in one piece: a
            // failure cuts a stream back to the whole lines written before.
            WriteUnfinished(buffer_);
            buffer_.clear();
            WriteUnfinished(part);
        }
        buffer_ += lineEnd;
        if (buffer_.size() >= kBufferSize || unfinished_ > 0) Flush();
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
    if (buffer_.empty()) return;
    // The buffer is emptied first so that a failed write is not tried again on close.
    std::string pending;
    pending.swap(buffer_);
    WriteOut(pending);
    pending.clear();
    buffer_.swap(pending);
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
    if ((named_ || start_) && written_ - syncRequested_ >= kSyncRequestBytes) {
        fileThread_.RequestSync();
        syncRequested_ = written_;
    }
}

void TResultWriter::Finish() {
    Flush();
    fileThread_.Finish();
    file_.Sync();
}

void TResultWriter::TakeName() {
    replaced_.Close();
    bool found = false;
    try {
        found = file_.RenameOver(path_);
    } catch (TFileError& e) {
        if (e.Code() == FileNotFoundCode) e.SetReason("folderu wyniku już nie ma: usunięty lub przemianowany w czasie przeliczania");
        throw;
    }
    named_ = false;  // the name is the result's now: nothing of it is removed any more
    if (!found) {
        TFileError moved(FileNotFoundCode, path_);
        moved.SetReason("wyniku nie ma pod tą nazwą: folder przemianowany lub zastąpiony w czasie przeliczania");
        throw moved;
    }
}

TResultWriter::~TResultWriter() {
    if (!file_.IsOpen()) return;
    if (named_) {
        file_.RemoveQuietly();
        return;
    }
    try {
        Finish();
    } catch (const TFileError&) {
        // The failure that ended the run is the one reported.
    }
}

void TResultWriter::Close() {
    if (!file_.IsOpen()) return;
    Located(TFileStep::Write, [this] { Finish(); });
    if (named_) Located(TFileStep::Close, [this] { TakeName(); });
    Located(TFileStep::Close, [this] { file_.Close(); });
}

}  // namespace transformacja

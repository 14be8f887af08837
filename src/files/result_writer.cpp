#include "files/result_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_error.h"

namespace transformacja {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

// Written bytes handed to the disk while the run goes on, so that the sync on close has
// little left to wait for.
constexpr std::uint64_t kWriteBackBytes = 1 << 20;

// Starts writing [from, to) of the file to the disk without waiting for it. Only a hint:
// where it fails or is missing, the sync on close does all the work and reports errors.
void StartWriteBack(int fd, std::uint64_t from, std::uint64_t to) {
#ifdef __linux__
    (void)::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)from;
    (void)to;
#endif
}
}  // namespace

TPosixFile OpenResultFile(const std::string& path, const TPosixFile& input) {
    // Not O_TRUNC: the file must be known to be another than the input before it is emptied.
    TPosixFile result(path, O_WRONLY | O_CREAT);
    struct stat resultInfo {}, inputInfo {};
    if (::fstat(result.Descriptor(), &resultInfo) != 0 || ::fstat(input.Descriptor(), &inputInfo) != 0)
        throw FileErrorFromErrno(errno, path);
    if (resultInfo.st_dev == inputInfo.st_dev && resultInfo.st_ino == inputInfo.st_ino)
        throw TFileError(SharingViolationCode, path);
    if (::ftruncate(result.Descriptor(), 0) != 0) throw FileErrorFromErrno(errno, path);
    return result;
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
    try {
        file_.WriteAll(pending.data(), pending.size());
    } catch (const TFileError&) {
        // A write cut short by a full disk leaves part of a line, whose cut coordinate
        // could pass for a value; shortening a file frees space, so this succeeds.
        (void)::ftruncate(file_.Descriptor(), static_cast<off_t>(written_));
        throw;
    }
    written_ += pending.size();
    if (written_ - writtenBack_ >= kWriteBackBytes) {
        StartWriteBack(file_.Descriptor(), writtenBack_, written_);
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
    Flush();
    file_.Sync();
    file_.Close();
}

}  // namespace transformacja

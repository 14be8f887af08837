// TSystemFile on POSIX systems: a file descriptor.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/run_stop.h"
#include "platform/system_file.h"

namespace transformacja {

namespace {

int OpenFlags(TFileAccess access) {
    switch (access) {
        case TFileAccess::Read: return O_RDONLY;
        // Not blocking, so that a FIFO without a reader is not waited on (it fails with
        // ENXIO, as a socket does); cleared once the file is known to be regular.
        case TFileAccess::WriteExclusive: return O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW;
        // Not blocking, so that a FIFO without a writer is not waited on.
        case TFileAccess::Replaced: return O_RDONLY | O_NONBLOCK;
    }
    return O_RDONLY;
}

// The standard streams' descriptors are 0 to 2: a file opened while one of them is
// closed (`<&-`) would take its number and be taken for the stream.
constexpr int kFirstOwnDescriptor = 3;

// The error code of the failed call just made.
TSystemErrorCode LastError() { return TSystemErrorCode(static_cast<unsigned long>(errno)); }

// The failure of an attempt to open path as fd, or nothing once fd is a usable file for
// access.
std::optional<TFileError> OpenedFileFailure(int fd, TFileAccess access, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileErrorFromSystemCode(LastError(), path);
    if (S_ISDIR(info.st_mode)) return FileErrorFromSystemCode(TSystemErrorCode(EISDIR), path);
    // Locks of the whole open file: a writer holds one exclusively, as another run
    // writing the same result does; a reader shares one, so that a file still being
    // written by a run is not read as if it were whole. flock locks belong to the open
    // file, so a second open in the same process is refused as well. A file that cannot
    // be locked for reading (a file system without locks: ENOLCK, EOPNOTSUPP) is read
    // as before.
    const bool writing = access == TFileAccess::WriteExclusive;
    const bool regularOnly = access != TFileAccess::Read;
    if (regularOnly && !S_ISREG(info.st_mode)) return FileErrorFromSystemCode(TSystemErrorCode(EACCES), path);
    // A second name would be emptied and filled along with this one.
    if (writing && info.st_nlink > 1) return FileErrorFromSystemCode(TSystemErrorCode(EACCES), path);
    if (access == TFileAccess::Replaced && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return FileErrorFromSystemCode(TSystemErrorCode(errno == EROFS ? EROFS : EACCES), path);
    if (regularOnly && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return FileErrorFromSystemCode(LastError(), path);
    if (::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return TFileError(SharingViolationCode, path);
        if (writing) return FileErrorFromSystemCode(LastError(), path);
    }
    return std::nullopt;
}

}  // namespace

TSystemFile::TSystemFile(const std::string& path, TFileAccess access) : path_(path) {
    // Opening a FIFO waits for its writer: a stop wakes it (EINTR) and ends the wait.
    for (;;) {
        fd_ = ::open(path.c_str(), OpenFlags(access) | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EINTR) break;
        ThrowIfRunStopped();
    }
    // A FIFO or a socket named as a result is no file to write the result to, nor is a
    // link (ELOOP under O_NOFOLLOW).
    const bool writing = access == TFileAccess::WriteExclusive;
    if (fd_ < 0 && errno == ENXIO && access != TFileAccess::Read) Fail(TSystemErrorCode(EACCES));
    if (fd_ < 0) Fail(errno == ELOOP && writing ? TSystemErrorCode(EACCES) : LastError());
    if (fd_ < kFirstOwnDescriptor) {
        const int moved = ::fcntl(fd_, F_DUPFD_CLOEXEC, kFirstOwnDescriptor);
        const int error = errno;
        ::close(std::exchange(fd_, moved));
        if (fd_ < 0) Fail(TSystemErrorCode(static_cast<unsigned long>(error)));
    }
    if (std::optional<TFileError> failure = OpenedFileFailure(fd_, access, path_)) {
        ::close(std::exchange(fd_, -1));
        throw *failure;
    }
}

TSystemFile TSystemFile::Adopt(int fd) {
    if (::fcntl(fd, F_GETFD) < 0) throw FileErrorFromSystemCode(LastError(), "-");
    TSystemFile file;
    file.fd_ = fd;
    file.path_.assign(1, '-');  // the name a command line gives a standard stream
    file.standardStream_ = true;
    return file;
}

TSystemFile TSystemFile::StandardInput() { return Adopt(STDIN_FILENO); }

TSystemFile TSystemFile::StandardOutput() { return Adopt(STDOUT_FILENO); }

TSystemFile::TSystemFile(TSystemFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      standardStream_(std::exchange(other.standardStream_, false)) {}

TSystemFile& TSystemFile::operator=(TSystemFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        standardStream_ = std::exchange(other.standardStream_, false);
    }
    return *this;
}

TSystemFile::~TSystemFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool TSystemFile::IsOpen() const noexcept { return fd_ >= 0; }

std::size_t TSystemFile::ReadSome(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) Fail(LastError());
        ThrowIfRunStopped();  // a stalled pipe, woken by a stop
    }
}

void TSystemFile::WriteAll(const void* buffer, std::size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                ThrowIfRunStopped();  // a pipe whose reader has stalled, woken by a stop
                continue;
            }
            Fail(LastError());
        }
        if (n == 0) Fail(TSystemErrorCode(ENOSPC));
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::uint64_t TSystemFile::Size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

bool TSystemFile::IsSameFile(const TSystemFile& other) const {
    struct stat mine {}, theirs {};
    if (::fstat(fd_, &mine) != 0) Fail(LastError());
    if (::fstat(other.fd_, &theirs) != 0) other.Fail(LastError());
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool TSystemFile::IsSameFile(const std::string& path) const {
    struct stat mine {}, theirs {};
    if (::stat(path.c_str(), &theirs) != 0) return false;
    if (::fstat(fd_, &mine) != 0) Fail(LastError());
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

std::optional<std::uint64_t> TSystemFile::AppendingAt() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) return size;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0 || static_cast<std::uint64_t>(position) != size) return std::nullopt;
    return size;
}

bool TSystemFile::IsRegularFile() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<TSystemFile::TVersion> TSystemFile::Version() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return TVersion{static_cast<std::uint64_t>(info.st_size),
                    static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void TSystemFile::Truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail(LastError());
}

void TSystemFile::TruncateQuietly(std::uint64_t size) noexcept {
    (void)::ftruncate(fd_, static_cast<off_t>(size));
}

void TSystemFile::Sync() {
    // Devices and pipes cannot be synced; that is no failure of the data.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(LastError());
}

bool TSystemFile::RenameOver(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw FileErrorFromSystemCode(LastError(), target);
    path_ = target;
    // The new entry is on the disk only once its folder is.
    const std::string folder = DirectoryPart(target);
    int dir;
    do {
        dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (dir < 0 && errno == EINTR);
    if (dir < 0) Fail(LastError());
    const int rc = ::fsync(dir);
    const int error = errno;
    ::close(dir);
    if (rc != 0 && error != EINVAL && error != EROFS) Fail(TSystemErrorCode(static_cast<unsigned long>(error)));
    return IsSameFile(target);
}

void TSystemFile::RemoveQuietly() noexcept { (void)::unlink(path_.c_str()); }

void TSystemFile::Close() {
    if (fd_ < 0) return;
    // The descriptor is gone after close(2) whatever it answers, so it is never retried.
    int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0 && errno != EINTR) Fail(LastError());
}

void TSystemFile::Fail(TSystemErrorCode code) const { throw FileErrorFromSystemCode(code, path_); }

void WriteFailuresInsteadOfFileSizeSignal() noexcept {
    // Ignored, SIGXFSZ leaves the write to fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace transformacja

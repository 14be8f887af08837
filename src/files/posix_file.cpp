/*
 * Owns a POSIX descriptor and turns errno from its calls into exceptions that carry the path. The
 * value -1 marks an object that owns nothing, which is what a move leaves behind and what makes a
 * second Close harmless. Call Close to learn of a close error, since the destructor drops it.
 */
#include "files/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_error.h"

namespace transformacja {

TPosixFile::TPosixFile(const std::string& path, int flags, int mode) : path_(path) {
    do {
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail(errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // Saved first because close may overwrite errno; the descriptor is closed by hand since a
        // throw here skips the destructor.
        int err = errno;
        ::close(std::exchange(fd_, -1));
        Fail(err);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(std::exchange(fd_, -1));
        Fail(EISDIR);
    }
}

TPosixFile::TPosixFile(TPosixFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

TPosixFile& TPosixFile::operator=(TPosixFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

TPosixFile::~TPosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TPosixFile::ReadSome(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) Fail(errno);
    }
}

void TPosixFile::WriteAll(const void* buffer, std::size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        // Zero progress could repeat this loop forever, so it is raised as a full disk.
        if (n == 0) Fail(ENOSPC);
        // A write may be partial: if 4 of 10 bytes are taken, the next pass sends 6 from p + 4.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TPosixFile::Sync() {
    // EINVAL is what a descriptor that cannot be synced gives, such as a pipe, so it passes.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(errno);
}

void TPosixFile::Close() {
    if (fd_ < 0) return;
    // The descriptor is gone after close(2) whatever it answers, so it is never retried.
    int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0 && errno != EINTR) Fail(errno);
}

void TPosixFile::Fail(int err) const { throw FileErrorFromErrno(err, path_); }

}  // namespace transformacja

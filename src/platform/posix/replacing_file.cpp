// TReplacingFile on POSIX systems: an unnamed file (O_TMPFILE) in the name's folder,
// linked under a hidden name and renamed over the name at the commit; where the file
// system has no unnamed files, a hidden name from the start.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/replacing_file.h"

namespace transformacja {

namespace {

[[noreturn]] void Fail(int error, const std::string& path) {
    throw FileErrorFromSystemCode(TSystemErrorCode(static_cast<unsigned long>(error)), path);
}

std::string FolderOf(const std::string& path) {
    const std::string folder = DirectoryPart(path);
    return folder.empty() ? std::string(".") : folder;
}

// A hidden name beside path, different at each call, and short whatever path's own
// name is.
std::string HiddenName(const std::string& path) {
    static unsigned attempt = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char name[80];
    std::snprintf(name, sizeof name, ".transformacja.%ld.%llx.%u.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(now), ++attempt);
    return DirectoryPart(path) + name;
}

// Refuses a name held by anything but a regular file or a link to one, and a file
// write-protected against us, as opening it for writing would.
void RefuseIrregularName(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;  // nothing there yet
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return;  // a dangling link
    if (!S_ISREG(info.st_mode)) Fail(S_ISDIR(info.st_mode) ? EISDIR : EACCES, path);
    if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) Fail(errno, path);
}

// Gives the open unnamed file fd a hidden name beside path; returns it.
std::string LinkHidden(int fd, const std::string& path) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (;;) {
        const std::string hidden = HiddenName(path);
        if (::linkat(fd, "", AT_FDCWD, hidden.c_str(), AT_EMPTY_PATH) == 0) return hidden;
        // AT_EMPTY_PATH needs a privilege; /proc names the same file to anyone.
        if (errno == ENOENT || errno == EPERM)
            if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) return hidden;
        if (errno != EEXIST) Fail(errno, path);
    }
}

void SyncFolder(const std::string& path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;  // the rename is done; a folder that cannot be opened is synced by the system
    const int rc = ::fsync(dir);
    const int error = errno;
    ::close(dir);
    if (rc != 0 && error != EINVAL && error != EROFS) Fail(error, path);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& path) : path_(path) {
    RefuseIrregularName(path_);
#ifdef O_TMPFILE
    do {
        fd_ = ::open(FolderOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return;
    // Where the file system has no unnamed files, a hidden name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(errno, path_);
#endif
    for (;;) {
        temporary_ = HiddenName(path_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return;
        if (errno != EEXIST && errno != EINTR) {
            temporary_.clear();
            Fail(errno, path_);
        }
    }
}

TReplacingFile::~TReplacingFile() {
    if (!committed_) Discard();
}

void TReplacingFile::Discard() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void TReplacingFile::WriteAll(const void* buffer, std::size_t size) {
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno, path_);
        }
        if (n == 0) Fail(ENOSPC, path_);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TReplacingFile::Commit() {
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno, path_);
    if (temporary_.empty()) temporary_ = LinkHidden(fd_, path_);
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) Fail(errno, path_);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno, path_);
    temporary_.clear();
    committed_ = true;
    SyncFolder(path_);
}

}  // namespace transformacja

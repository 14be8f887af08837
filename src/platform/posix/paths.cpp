// The questions of paths.h that only the system can answer, on POSIX systems.

#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/paths.h"

namespace transformacja {

namespace {

// The start folder as StartDirectory took it: its path then, and which folder it is.
struct TStartFolder {
    // Held while the fields below are read or written, so that path and identity always belong to
    // the same folder.
    std::mutex Guard;
    std::string Path;
    // Device and inode together identify a folder whatever its name; an inode number alone is
    // unique only within one file system.
    dev_t Device = 0;
    ino_t Inode = 0;
};

TStartFolder& StartFolder() {
    static TStartFolder folder;
    return folder;
}

// True when path leads to the recorded folder now. The caller must hold folder.Guard.
bool Names(const std::string& path, const TStartFolder& folder) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == folder.Device && info.st_ino == folder.Inode;
}

}  // namespace

std::optional<std::string> CurrentDirectory() {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty()) return std::nullopt;
    return current.string();
}

std::optional<std::string> ProgramDirectory() {
    std::error_code error;
    // On Linux this link leads to the running executable; where it cannot be read, the answer is
    // nothing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return std::nullopt;
    return program.parent_path().string();
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::optional<std::string> current = CurrentDirectory();
    if (!current) return path;
    std::string absolute = (std::filesystem::path(*current) / path).string();
    // PATH_MAX counts the closing NUL, so a size equal to it is already too long. The relative
    // path is then the one that can still be opened.
    if (absolute.size() >= PATH_MAX && path.size() < PATH_MAX) return path;
    return absolute;
}

TPathState PathStateOfLookupFailure(unsigned long systemCode) {
    return systemCode == EACCES || systemCode == EPERM ? TPathState::Unreachable : TPathState::Absent;
}

TPathState PathStateOf(const std::string& path) {
    struct stat info {};
    // errno must be read straight after the failed stat, before another call can change it.
    if (::stat(path.c_str(), &info) != 0) return PathStateOfLookupFailure(static_cast<unsigned long>(errno));
    return S_ISREG(info.st_mode) ? TPathState::RegularFile : TPathState::Absent;
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::optional<std::string> StartDirectory() {
    std::optional<std::string> path = CurrentDirectory();
    // Leaves room for a separator and the longest name: with limits of 4096 and 255, a path of
    // 3839 bytes is kept and one of 3840 becomes ".".
    if (path && path->size() + 1 + NAME_MAX >= PATH_MAX) path = ".";
    struct stat info {};
    TStartFolder& folder = StartFolder();
    const std::lock_guard<std::mutex> lock(folder.Guard);
    // Cleared first, so that a failure below leaves no earlier folder recorded.
    folder.Path.clear();
    if (path && ::stat(path->c_str(), &info) == 0) {
        folder.Path = *path;
        folder.Device = info.st_dev;
        folder.Inode = info.st_ino;
    }
    return path;
}

std::string FolderPathNow(const std::string& dir) {
    TStartFolder& folder = StartFolder();
    const std::lock_guard<std::mutex> lock(folder.Guard);
    // An empty recorded path means no folder is known, and an empty dir must not match it. The
    // identity check also notices another folder now standing under the old name.
    if (dir.empty() || dir != folder.Path || Names(dir, folder)) return dir;
    // Renamed or moved, the folder is still the process's current directory, whose
    // path the system tells as it is now; nothing is held open for it.
    const std::optional<std::string> current = CurrentDirectory();
    // The current directory is accepted only if it is still the recorded folder, since the process
    // may have moved elsewhere; otherwise dir goes back unchanged.
    return current && Names(*current, folder) ? *current : dir;
}

}  // namespace transformacja

// The questions of paths.h that only the system can answer, on POSIX systems.

#include <limits.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace transformacja {

std::optional<std::string> CurrentDirectory() {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty()) return std::nullopt;
    return current.string();
}

std::optional<std::string> ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return std::nullopt;
    return program.parent_path().string();
}

std::optional<std::string> StartDirectory() {
    std::optional<std::string> current = CurrentDirectory();
    if (current && current->size() + 1 + NAME_MAX >= PATH_MAX) return std::string(".");
    return current;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::optional<std::string> current = CurrentDirectory();
    if (!current) return path;
    std::string absolute = (std::filesystem::path(*current) / path).string();
    if (absolute.size() >= PATH_MAX && path.size() < PATH_MAX) return path;
    return absolute;
}

bool RegularFileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace transformacja

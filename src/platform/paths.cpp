#include "platform/paths.h"

namespace transformacja {

namespace {

std::size_t FileNameStart(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsPathSeparator(path[i - 1])) --i;
    return i;
}

}  // namespace

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

std::string FileNamePart(const std::string& path) { return path.substr(FileNameStart(path)); }

std::string DirectoryPart(const std::string& path) { return path.substr(0, FileNameStart(path)); }

std::string JoinPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    path += PathSeparator;
    path += name;
    return path;
}

}  // namespace transformacja

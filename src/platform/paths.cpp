#include "platform/paths.h"

namespace transformacja {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsWindowsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the colon of a drive stands in path by Windows' rules ("C:", "\\?\C:"), or npos.
std::size_t DriveColon(std::string_view path) {
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return 1;
    const bool longForm = path.size() >= 6 && path[0] == '\\' && path[1] == '\\' &&
                          (path[2] == '?' || path[2] == '.') && path[3] == '\\';
    if (longForm && IsAsciiLetter(path[4]) && path[5] == ':') return 5;
    return std::string_view::npos;
}

std::size_t FileNameStart(std::string_view path, TPathRules rules) {
    std::size_t i = path.size();
    if (rules == TPathRules::Posix) {
        while (i > 0 && path[i - 1] != '/') --i;
        return i;
    }
    while (i > 0 && !IsWindowsSeparator(path[i - 1])) --i;
    const std::size_t drive = DriveColon(path);
    if (i == 0 || (drive != std::string_view::npos && i < drive + 1)) return drive == std::string_view::npos ? i : drive + 1;
    return i;
}

// The limits of a path on each system: the whole, and one name of it.
struct TLengthLimits {
    std::size_t Path, Name;
    const char* Unit;  // Polish, the plural of many
};

TLengthLimits LengthLimits(TPathRules rules) {
    // Linux's PATH_MAX (4096, with the closing NUL) and NAME_MAX; Windows' long form
    // (32767 units with its \\?\) and a name's 255 units.
    if (rules == TPathRules::Posix) return {4095, 255, "bajtów"};
    return {32767 - 4, 255, "znaków"};
}

std::size_t Utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a character begins
        if (byte >= 0xF0) ++units;           // beyond the basic plane: a surrogate pair
    }
    return units;
}

}  // namespace

bool IsPathSeparator(char c) {
    if constexpr (SystemPathRules == TPathRules::Windows) return IsWindowsSeparator(c) || c == ':';
    return c == '/';
}

std::string FileNamePart(const std::string& path, TPathRules rules) {
    return path.substr(FileNameStart(path, rules));
}

std::string DirectoryPart(const std::string& path, TPathRules rules) {
    return path.substr(0, FileNameStart(path, rules));
}

bool NamesFileStream(std::string_view path, TPathRules rules) {
    if (rules == TPathRules::Posix) return false;
    const std::size_t drive = DriveColon(path);
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == ':' && i != drive) return true;
    return false;
}

std::optional<std::string> PathLengthFault(std::string_view path, TPathRules rules) {
    const TLengthLimits limits = LengthLimits(rules);
    const auto length = [rules](std::string_view text) {
        return rules == TPathRules::Posix ? text.size() : Utf16Units(text);
    };
    const auto fault = [&](const std::string& what, std::size_t have, std::size_t most) {
        return what + " ma " + std::to_string(have) + " " + limits.Unit + ", system przyjmuje najwyżej " +
               std::to_string(most);
    };
    if (length(path) > limits.Path) return fault("ścieżka", length(path), limits.Path);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && path[end] != '/' && (rules == TPathRules::Posix || path[end] != '\\')) ++end;
        const std::string_view name = path.substr(start, end - start);
        if (length(name) > limits.Name) {
            // Its first 20 bytes, cut before a character, not inside one.
            std::size_t cut = 20;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
            return fault("nazwa „" + std::string(name.substr(0, cut)) + "…”", length(name), limits.Name);
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool RegularFileExists(const std::string& path) { return PathStateOf(path) == TPathState::RegularFile; }

std::string JoinPath(const std::string& dir, std::string_view name) {
    std::string path = dir;
    path += PathSeparator;
    path += name;
    return path;
}

}  // namespace transformacja

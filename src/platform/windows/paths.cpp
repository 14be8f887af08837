// The questions of paths.h that only the system can answer, on Windows: UTF-16 at each
// call.

#include <windows.h>

#include "platform/paths.h"
#include "platform/windows/system_path.h"
#include "platform/windows/wide_text.h"

namespace transformacja {

namespace {

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

}  // namespace

std::optional<std::string> CurrentDirectory() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::nullopt;
    std::wstring current(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, current.data());
    if (length == 0 || length >= size) return std::nullopt;
    current.resize(length);
    return Utf8FromWide(current);
}

std::optional<std::string> ProgramDirectory() {
    std::wstring program(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return std::nullopt;
        if (length < program.size()) {
            program.resize(length);
            const std::size_t separator = program.find_last_of(L"\\/");
            if (separator == std::wstring::npos) return std::nullopt;
            return Utf8FromWide(program.substr(0, separator));
        }
        program.resize(program.size() * 2);  // cut short: a long path
    }
    return std::nullopt;
}

std::optional<std::string> StartDirectory() { return CurrentDirectory(); }

std::string AbsolutePath(const std::string& path) {
    // GetFullPathNameW joins a relative path to the current directory (of its drive,
    // for "D:name"), or to the current drive's root for "\name", and folds "." and
    // ".." by their names, without asking the file system; links are not resolved.
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide || wide->empty()) return path;
    DWORD size = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 3 && size != 0; ++attempt) {
        std::wstring full(size, L'\0');
        const DWORD length = ::GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
        if (length == 0) break;
        if (length < size) {
            full.resize(length);
            return Utf8FromWide(full);
        }
        size = length;  // the current directory changed in between
    }
    return path;
}

bool DirectoryExists(const std::string& path) {
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide) return false;
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TPathState PathStateOfLookupFailure(unsigned long systemCode) {
    return systemCode == ERROR_ACCESS_DENIED ? TPathState::Unreachable : TPathState::Absent;
}

TPathState PathStateOf(const std::string& path) {
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide) return TPathState::Absent;
    // Opened for no access at all, which only asks for its attributes; the open
    // follows links, so that a dangling link counts as missing.
    HANDLE handle = ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PathStateOfLookupFailure(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsDiskFile(handle);
    ::CloseHandle(handle);
    return regular ? TPathState::RegularFile : TPathState::Absent;
}

// Windows lets no one rename or remove a folder that is a process's current directory,
// so the start folder keeps its path while the program runs.
std::string FolderPathNow(const std::string& dir) { return dir; }

bool IsFifo(const std::string&) { return false; }

}  // namespace transformacja

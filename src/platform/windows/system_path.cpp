#include "platform/windows/system_path.h"

#include <windows.h>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/windows/wide_text.h"

namespace transformacja {

namespace {

// The longest path a call takes without the long form: a folder's, MAX_PATH less the
// 12 units of an 8.3 name within it.
constexpr std::size_t kShortPathLength = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// wide made absolute by the system's own rules (separators, ".", "..", the current
// directory of a drive), as the long form needs it; nothing when the system cannot.
std::optional<std::wstring> FullPath(const std::wstring& wide) {
    DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 3 && size != 0; ++attempt) {
        std::wstring full(size, L'\0');
        const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        if (length == 0) break;
        if (length < size) {
            full.resize(length);
            return full;
        }
        size = length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> SystemPath(const std::string& path) {
    if (NamesFileStream(path) || PathLengthFault(path)) return std::nullopt;
    std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide || wide->find(L'\0') != std::wstring::npos) return std::nullopt;
    if (wide->size() < kShortPathLength || StartsWith(*wide, L"\\\\?\\") || StartsWith(*wide, L"\\\\.\\")) return wide;
    std::optional<std::wstring> full = FullPath(*wide);
    if (!full) return std::nullopt;
    if (StartsWith(*full, L"\\\\?\\") || StartsWith(*full, L"\\\\.\\")) return full;
    if (StartsWith(*full, L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
    return L"\\\\?\\" + *full;
}

std::wstring SystemPathOrFail(const std::string& path) {
    std::optional<std::wstring> wide = SystemPath(path);
    if (!wide) throw FileErrorFromSystemCode(TSystemErrorCode(ERROR_INVALID_NAME), path);
    return *wide;
}

}  // namespace transformacja

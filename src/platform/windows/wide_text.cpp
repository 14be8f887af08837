#include "platform/windows/wide_text.h"

#include <windows.h>

#include "platform/windows1250.h"

namespace transformacja {

namespace {

std::optional<std::wstring> Decode(UINT codePage, DWORD flags, std::string_view text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), size, result.data(), wide);
    return result;
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
    // Text longer than an int can hold is no path and no message.
    if (text.size() > 0x7fffffff) return std::nullopt;
    return Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty() || text.size() > 0x7fffffff) return std::string();
    const int size = static_cast<int>(text.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

std::wstring WideForDisplay(std::string_view text) {
    // The window's rule, stretch by stretch, so that a path mixing both reads alike in
    // the window and on the console.
    return WideFromUtf8(DecodeUtf8OrWindows1250(text)).value_or(std::wstring());
}

}  // namespace transformacja

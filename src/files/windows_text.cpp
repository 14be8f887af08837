/*
 * Converts text between UTF-8 and the UTF-16 of Win32 calls, and splits a command line into
 * arguments. Each conversion calls the system twice, first for the length and then to fill a
 * string of exactly that size. Text for display is first brought to UTF-8 by
 * DecodeUtf8OrWindows1250 and then takes the same strict path as other text. The splitter calls no
 * system function: it takes the program name off the line, then scans the rest once.
 */
#include "files/windows_text.h"

#include <windows.h>

#include "files/windows1250.h"

namespace transformacja {

namespace {

std::optional<std::wstring> Decode(UINT codePage, DWORD flags, std::string_view text) {
    // MultiByteToWideChar fails on a length of 0, so without this line empty text would be
    // reported as invalid.
    if (text.empty()) return std::wstring();
    // The cast is sound only because WideFromUtf8 has already refused sizes above the largest int.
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
    // An empty result stands for empty text, text too long and a failed conversion alike; a caller
    // cannot tell them apart.
    if (text.empty() || text.size() > 0x7fffffff) return std::string();
    const int size = static_cast<int>(text.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string result(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name: everything inside its quotes, or up to the first blank.
std::wstring_view ProgramName(std::wstring_view& rest) {
    std::size_t end = 0;
    std::wstring_view name;
    if (!rest.empty() && rest.front() == L'"') {
        // For "a b" c the closing quote is found at 4, so the name is the 3 characters from 1 and
        // end becomes 5. Without a closing quote the name takes the whole rest.
        end = rest.find(L'"', 1);
        name = rest.substr(1, end == std::wstring_view::npos ? std::wstring_view::npos : end - 1);
        end = end == std::wstring_view::npos ? rest.size() : end + 1;
    } else {
        while (end < rest.size() && !IsBlank(rest[end])) ++end;
        name = rest.substr(0, end);
    }
    rest.remove_prefix(end);
    return name;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> arguments{std::wstring(ProgramName(line))};
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) return arguments;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left
                // over makes the quote a plain character.
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';
                    quoted = false;
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                // The backslashes may have ended at a blank or at the end of the line, so the
                // loop's condition is tested again before a character is taken.
                if (i < line.size() && (quoted || !IsBlank(line[i]))) argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

std::wstring WideForDisplay(std::string_view text) {
    // The window's rule, stretch by stretch, so that a path mixing both reads alike in
    // the window and on the console.
    return WideFromUtf8(DecodeUtf8OrWindows1250(text)).value_or(std::wstring());
}

}  // namespace transformacja

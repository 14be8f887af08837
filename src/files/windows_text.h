#pragma once
// Text at the Win32 calls: the program holds UTF-8, the system takes UTF-16.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transformacja {

// text as UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// text as UTF-16 for showing, by DecodeUtf8OrWindows1250's rule: each stretch from
// 0x80 up as UTF-8 when it is, as Windows-1250 otherwise.
std::wstring WideForDisplay(std::string_view text);

// A command line split into its arguments by the rules of the C runtime and of
// CommandLineToArgvW: the program name up to the first blank or inside its quotes;
// then arguments split at blanks outside quotes, 2n backslashes before a quote giving
// n and the quote opening or closing a quoted part, 2n + 1 giving n and the quote
// itself, other backslashes as they stand, and "" inside quotes a quote that also
// closes them.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace transformacja

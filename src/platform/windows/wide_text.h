#pragma once
// Text at the Win32 calls: the program holds UTF-8, the system takes UTF-16. Windows'
// own, for the system layer's Windows files (and their tests).

#include <optional>
#include <string>
#include <string_view>

namespace transformacja {

// text as UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// text as UTF-16 for showing, by DecodeUtf8OrWindows1250's rule: each stretch from
// 0x80 up as UTF-8 when it is, as Windows-1250 otherwise.
std::wstring WideForDisplay(std::string_view text);

}  // namespace transformacja

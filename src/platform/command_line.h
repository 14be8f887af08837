#pragma once
// The command line of a Windows program as one string, split as the system's own
// programs split it. Plain text work, so that it is the same (and tested) everywhere.

#include <string>
#include <string_view>
#include <vector>

namespace transformacja {

// A command line split into its arguments by the rules of the C runtime and of
// CommandLineToArgvW: the program name up to the first blank or inside its quotes;
// then arguments split at blanks outside quotes, 2n backslashes before a quote giving
// n and the quote opening or closing a quoted part, 2n + 1 giving n and the quote
// itself, other backslashes as they stand, and "" inside quotes a quote that also
// closes them.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace transformacja

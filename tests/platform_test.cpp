// The system layer's plain text work, the same on every system: the Windows command
// line split into arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace transformacja {
namespace {

TEST(CommandLine, SplitAsTheWindowsRuntimeSplitsIt) {
    struct TCase {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"cli.exe 1965-2000 punkty.txt", {L"cli.exe", L"1965-2000", L"punkty.txt"}},
        {L"\"C:\\Program Files\\t\\cli.exe\" a", {L"C:\\Program Files\\t\\cli.exe", L"a"}},
        {L"cli.exe  \t 2000-1965\t\"C:\\pomiary łąka\\p 1.txt\"  ", {L"cli.exe", L"2000-1965", L"C:\\pomiary łąka\\p 1.txt"}},
        {L"cli.exe C:\\dane\\ \"C:\\dane\\\\\" x", {L"cli.exe", L"C:\\dane\\", L"C:\\dane\\", L"x"}},
        {L"cli.exe a\\\"b \"c\"\"d\" e\"f g\"h", {L"cli.exe", L"a\"b", L"c\"d ef", L"gh"}},
        {L"cli.exe \"a b\"\"c d\"", {L"cli.exe", L"a b\"c", L"d"}},
        {L"x a\\\\\\b \"\"\"\"\"\" \"\"\"", {L"x", L"a\\\\\\b", L"\"\"", L"\""}},
        {L"cli.exe \"\" -", {L"cli.exe", L"", L"-"}},
        {L"cli.exe", {L"cli.exe"}},
        {L"", {L""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

}  // namespace
}  // namespace transformacja

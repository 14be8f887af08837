/*
 * Splits a command line into the program name and its arguments in one pass from left to right.
 * The name is cut off first, by quoting rules of its own in which a backslash means nothing
 * special. The loop then skips blanks, gathers one argument and repeats until the line is used up.
 */
#include "platform/command_line.h"

namespace transformacja {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name: everything inside its quotes, or up to the first blank.
std::wstring_view ProgramName(std::wstring_view& rest) {
    std::size_t end = 0;
    std::wstring_view name;
    if (!rest.empty() && rest.front() == L'"') {
        end = rest.find(L'"', 1);
        name = rest.substr(1, end == std::wstring_view::npos ? std::wstring_view::npos : end - 1);
        end = end == std::wstring_view::npos ? rest.size() : end + 1;
    } else {
        while (end < rest.size() && !IsBlank(rest[end])) ++end;
        name = rest.substr(0, end);
    }
    // Shortens the caller's own view, so that the scan for arguments starts at index 0 just after
    // the name.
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
            // Backslashes are counted before any is written, because their meaning depends on
            // whether a quote follows the run.
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';
                    // Inside quotes "" ends the quoted part as well, so "a""b c" gives a"b and
                    // then c.
                    quoted = false;
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                if (i < line.size() && (quoted || !IsBlank(line[i]))) argument += line[i++];
            }
        }
        // Reached also for an argument written as "", which is kept as an empty string.
        arguments.push_back(std::move(argument));
    }
}

}  // namespace transformacja

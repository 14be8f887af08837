#pragma once
// The readable text of bytes taken from files and paths: point numbers and file names
// of older Polish point lists are often Windows-1250, newer ones UTF-8, and a path may
// mix both (a UTF-8 folder holding a Windows-1250 name). Qt-free, so both programs and
// both systems decode alike.

#include <string>
#include <string_view>

namespace transformacja {

// The Unicode code point of one Windows-1250 byte; the five bytes the code page leaves
// unassigned (0x81, 0x83, 0x88, 0x90, 0x98) give U+FFFD. ASCII is itself.
char32_t Windows1250Character(unsigned char byte);

// bytes as UTF-8: ASCII passes as it is; each stretch of bytes from 0x80 up is kept when
// it is well-formed UTF-8 as a whole (no overlong forms, surrogates or code points past
// U+10FFFF), otherwise decoded byte by byte as Windows-1250.
std::string DecodeUtf8OrWindows1250(std::string_view bytes);

}  // namespace transformacja

/*
 * Turns bytes of unknown encoding into UTF-8, deciding between UTF-8 and Windows-1250 separately
 * for each run of non-ASCII bytes. DecodeUtf8OrWindows1250 cuts the input into alternating ASCII
 * and high-byte stretches; a high stretch is checked sequence by sequence, then either copied
 * whole or mapped through the table and re-encoded. One malformed sequence therefore sends its
 * whole stretch to Windows-1250, while the stretch after the next ASCII byte is judged afresh. No
 * state is kept between calls.
 */
#include "platform/windows1250.h"

#include <array>
#include <cstddef>

namespace transformacja {

namespace {

// Windows-1250 bytes 0x80 to 0xFF (the code page's published table; the test checks it
// against the system's iconv).
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when there is
// none. The second byte's range rules out overlong forms, surrogates and code points
// past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s) {
    // Where char is signed, a byte such as 0xC5 would be negative without this cast and miss the
    // ranges below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Read unchecked, so s must not be empty; IsWellFormedUtf8 calls only while bytes remain.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so that byte(1) is read only when it exists; a sequence cut off by
    // the stretch's end counts as malformed.
    if (s.size() < length || byte(1) < secondLow || byte(1) > secondHigh) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
    }
    return length;
}

bool IsWellFormedUtf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t length = Utf8SequenceLength(s);
        if (length == 0) return false;
        s.remove_prefix(length);
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+0142 gives C5 82: 0x142 >> 6 is 5, and its low six bits are 2.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // The table holds only characters of the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendStretch(std::string& out, std::string_view stretch) {
    // Windows-1250 bytes that happen to form valid UTF-8, such as C5 82, are taken as UTF-8.
    if (IsWellFormedUtf8(stretch)) {
        out += stretch;
        return;
    }
    // A lone B3 is no UTF-8, so it becomes U+0142 and is written as C5 82.
    for (char c : stretch) AppendUtf8(out, Windows1250Character(static_cast<unsigned char>(c)));
}

}  // namespace

char32_t Windows1250Character(unsigned char byte) {
    return byte < 0x80 ? char32_t(byte) : char32_t(kWindows1250High[byte - 0x80]);
}

std::string DecodeUtf8OrWindows1250(std::string_view bytes) {
    std::string out;
    // Only a starting size: a byte decoded as Windows-1250 grows to two or three.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const bool ascii = IsAscii(bytes[i]);
        // The byte at i matches its own class, so each pass takes at least one byte and the loop
        // ends.
        std::size_t end = i;
        while (end < bytes.size() && IsAscii(bytes[end]) == ascii) ++end;
        const std::string_view stretch = bytes.substr(i, end - i);
        if (ascii) {
            out += stretch;
        } else {
            AppendStretch(out, stretch);
        }
        i = end;
    }
    return out;
}

}  // namespace transformacja

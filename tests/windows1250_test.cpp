// The decoding of point numbers and paths that are not UTF-8: the Windows-1250 table
// against the system's own conversion, and the rule that keeps UTF-8 stretches.

#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define TRANSFORMACJA_HAS_ICONV 1
#endif

#include <cstdio>
#include <string>

#include "platform/windows1250.h"

namespace transformacja {
namespace {

#ifdef TRANSFORMACJA_HAS_ICONV
// The code point iconv gives for one CP1250 byte, or U+FFFD where it refuses the byte.
char32_t IconvCharacter(iconv_t converter, unsigned char byte) {
    char in = static_cast<char>(byte);
    // Room for exactly one UTF-32 unit, which is what one byte of CP1250 converts to.
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // Puts the converter back in its initial state, so a byte refused earlier cannot influence
    // this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0xFFFD;
    // Put together by hand in little-endian order, so the result does not depend on the machine's
    // own byte order. Byte 0xA3 (Ł) comes out as 41 01 00 00, that is 0x41 | 0x01 << 8 = U+0141.
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}
#endif

TEST(Windows1250Test, UpperHalfAgreesWithIconv) {
#ifdef TRANSFORMACJA_HAS_ICONV
    // Naming the byte order also keeps a byte order mark out of the output, which would take up
    // the four bytes meant for the character.
    iconv_t converter = iconv_open("UTF-32LE", "CP1250");
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "the system's iconv has no CP1250";
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char name[8];
        std::snprintf(name, sizeof name, "0x%02X", byte);
        SCOPED_TRACE(name);
        // EXPECT rather than ASSERT: every differing byte is reported, and the converter is still
        // closed after the loop.
        EXPECT_EQ(Windows1250Character(static_cast<unsigned char>(byte)),
                  IconvCharacter(converter, static_cast<unsigned char>(byte)));
    }
    iconv_close(converter);
#else
    GTEST_SKIP() << "no iconv on this system to compare with (the Linux build compares)";
#endif
}

TEST(Windows1250Test, AsciiIsItself) {
    for (int byte = 0; byte < 0x80; ++byte) {
        EXPECT_EQ(Windows1250Character(static_cast<unsigned char>(byte)), char32_t(byte));
    }
}

struct TDecodeCase {
    const char* Meaning;
    // A std::string, not a pointer, so that the case with a NUL can give its length of 4 and keep
    // the bytes behind the NUL.
    std::string Bytes;
    std::string Text;  // UTF-8
};

// Where a stretch breaks a rule of UTF-8, the expected text is its Windows-1250 reading byte by
// byte. F4 90 80 80 would encode U+110000, past the last code point, so it becomes ô, U+FFFD for
// the unassigned 90, and two euro signs. ASCII bytes part the stretches: in the path with a folder
// and a name, C5 82 C4 85 stays UTF-8 while 8C and B9 are decoded.
TEST(Windows1250Test, StretchesAreKeptAsUtf8OrDecodedAsWindows1250) {
    const TDecodeCase cases[] = {
        {"ASCII", "Wynik w pliku :/tmp/x/wynik_2000.txt", "Wynik w pliku :/tmp/x/wynik_2000.txt"},
        {"empty", "", ""},
        {"number in UTF-8", "\xC5\xBC\xC3\xB3\xC5\x82w-1", "żółw-1"},
        {"number in Windows-1250", "\xBF\xF3\xB3w-1", "żółw-1"},
        {"every Polish letter in Windows-1250",
         "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF",
         "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"},
        {"UTF-8 folder, Windows-1250 name", "/dane/pomiary_\xC5\x82\xC4\x85ka/\x8Cl\xB9sk.txt",
         "/dane/pomiary_łąka/Śląsk.txt"},
        {"stretch valid only in part is Windows-1250 as a whole", "nr \xC3\xB3\xBF", "nr Ăłż"},
        {"unassigned bytes", "a\x81\x83\x88\x90\x98z", "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
        {"overlong form is not UTF-8", "\xC0\xAF", "ŔŻ"},
        {"overlong three-byte form is not UTF-8", "\xE0\x80\xAF", "ŕ€Ż"},
        {"encoded surrogate is not UTF-8", "\xED\xA0\x80", "í\u00A0€"},
        {"past U+10FFFF is not UTF-8", "\xF4\x90\x80\x80", "ô\uFFFD€€"},
        {"cut sequence is not UTF-8", "x\xC5", "xĹ"},
        {"four-byte UTF-8 is kept", "\xF0\x9F\x98\x80", "\U0001F600"},
        {"highest code point is kept", "\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        {"NUL and control bytes pass", std::string("a\0\t\x7F", 4), std::string("a\0\t\x7F", 4)},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.Meaning);
        EXPECT_EQ(DecodeUtf8OrWindows1250(c.Bytes), c.Text);
    }
}

}  // namespace
}  // namespace transformacja

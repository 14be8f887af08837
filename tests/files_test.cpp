// Control files, point-list reading and parsing, result lines and file failures.

#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <thread>

#include "files/control_file.h"
#include "files/file_thread.h"
#include "files/point_line.h"
#include "files/point_list_reader.h"
#include "files/result_line.h"
#include "files/result_writer.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "test_support.h"

namespace transformacja {
namespace {

using fixtures::GridRecords;
using fixtures::ReadFile;
using fixtures::TTempDir;
using fixtures::WriteFile;

// ---- control file -------------------------------------------------------------------

class ControlFileTest : public ::testing::Test {
protected:
    // Writes the bytes under the name this profile's control file has, then opens and loads them
    // through the same calls a run makes. A TFileError from either call passes to the caller,
    // which the short-file cases depend on.
    std::size_t Load(const std::string& bytes) {
        WriteFile(dir / "dost65.bin", bytes);
        TSystemFile file = OpenControlFile(dir.Path().string(), profile);
        LoadControlTable(file, *table);
        return table->Count;
    }
    TTempDir dir;
    // Load writes the fixed name "dost65.bin", so the profile must be the one whose path ends in
    // that name; with the other, OpenControlFile would look for "dost20.bin".
    const TDirectionProfile& profile = Profile1965To2000();
    // On the heap, as the table holds four columns of ControlCapacity doubles. It is kept between
    // the Load calls of one test, so a later load must overwrite what an earlier one left.
    std::unique_ptr<TControlTable> table = std::make_unique<TControlTable>();
};

TEST_F(ControlFileTest, PathIsBaseDirSeparatorName) {
    EXPECT_EQ(ControlFilePath("/srv/geo", profile), std::string("/srv/geo") + PathSeparator + "dost65.bin");
    // A base that already ends in a separator still gets one more: on POSIX "/" gives
    // "//dost20.bin", which names the same file.
    EXPECT_EQ(ControlFilePath("/", Profile2000To1965()), std::string("/") + PathSeparator + "dost20.bin");
}

TEST_F(ControlFileTest, RecordsDecodeLittleEndianInFileOrder) {
    // The values have distinct bit patterns, so a swapped column shows. 1e300 and 5e-324, the
    // smallest subnormal, would be lost by any step through a narrower type or one that flushes
    // subnormals to zero.
    const std::vector<TControlRecord> records = {{5520000.5, 4740000.25, 0.125, -0.5},
                                                 {-1.0, 1e300, 5e-324, 0.0}};
    // Two records alone would be refused as too short, so the file is filled up to a whole table.
    // The assertion stops the test here if the load went wrong, before the slots are compared.
    ASSERT_EQ(Load(fixtures::FullControlFile(profile, records)), ControlCapacity);
    EXPECT_EQ(table->X[0], 5520000.5);
    EXPECT_EQ(table->Y[0], 4740000.25);
    EXPECT_EQ(table->DX[0], 0.125);
    EXPECT_EQ(table->DY[0], -0.5);
    EXPECT_EQ(table->X[1], -1.0);
    EXPECT_EQ(table->Y[1], 1e300);
    EXPECT_EQ(table->DX[1], 5e-324);
    // Byte order is explicit: 1.0 is 00 00 00 00 00 00 F0 3F.
    const unsigned char one[32] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    // The first eight bytes are X, the remaining 24 are zero. Read in the opposite order they
    // would give the bits 0x000000000000F03F, a tiny subnormal instead of 1.0.
    EXPECT_EQ(DecodeControlRecord(one).X, 1.0);
}

TEST_F(ControlFileTest, RecordCountsBySize) {
    const std::string full = EncodeControlFile(GridRecords(profile, ControlCapacity, 0.5, 0.5));
    EXPECT_EQ(Load(full), ControlCapacity);
    // Twenty bytes are less than a 32-byte record, so the tail is ignored. The last slot is
    // checked afterwards to show that the tail did not spill into it.
    EXPECT_EQ(Load(full + std::string(20, '\x7f')), ControlCapacity);
    EXPECT_EQ(table->DY[ControlCapacity - 1], 0.5);

    // Five whole records too many: the load stops at ControlCapacity, and the last slot must hold
    // the record at that same position, so the first records are kept and not the last ones.
    const auto more = GridRecords(profile, ControlCapacity + 5, 0.5, 0.5);
    EXPECT_EQ(Load(EncodeControlFile(more)), ControlCapacity);
    EXPECT_EQ(table->X[ControlCapacity - 1], more[ControlCapacity - 1].X);

}

TEST_F(ControlFileTest, FewerRecordsThanATableIsReadBeyondEndOfFile) {
    const std::string full = EncodeControlFile(GridRecords(profile, ControlCapacity, 0.5, 0.5));
    const struct {
        const char* name;
        std::string bytes;
        // The expected count is the whole records in the bytes, size / 32 rounded down: 1000 bytes
        // give 31 records and 8 bytes over. A file one byte short loses its entire last record.
        std::uint64_t records;
    } cases[] = {
        {"empty", "", 0},
        {"31 bytes", std::string(31, 'x'), 0},
        {"one record and a tail", full.substr(0, 32) + "abc", 1},
        {"1000 bytes", full.substr(0, 1000), 31},
        {"half a file", full.substr(0, full.size() / 2), ControlCapacity / 2},
        {"one byte short", full.substr(0, full.size() - 1), ControlCapacity - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(c.bytes);
            // Without this a load that wrongly succeeds would pass unnoticed. It does not end the
            // test, so the other cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Code(), ReadBeyondEndCode);
            EXPECT_STREQ(e.what(), "Read beyond end of file");
            EXPECT_EQ(e.RecordsFound(), c.records);
        }
    }
}

TEST_F(ControlFileTest, ExistenceNeedsARegularFile) {
    const std::string base = dir.Path().string();
    EXPECT_FALSE(ControlFileExists(base, profile));
    std::filesystem::create_directory(dir / "dost65.bin");
    EXPECT_FALSE(ControlFileExists(base, profile));
    // Creating a symbolic link can need a privilege the account lacks, on Windows for one, so this
    // part runs only where it works. The link's target does not exist, so the name is there but no
    // file is behind it.
    if (fixtures::SymlinksPossible()) {
        std::filesystem::create_symlink(dir / "nowhere", dir / "dost20.bin");
        EXPECT_FALSE(ControlFileExists(base, Profile2000To1965()));
    }
    // The directory has to go first, as a file cannot be created under its name.
    std::filesystem::remove(dir / "dost65.bin");
    // A single record is enough here: existence says nothing about the size, and LoadControlTable
    // would still refuse this file as too short.
    WriteFile(dir / "dost65.bin", EncodeControlFile({{1, 2, 3, 4}}));
    EXPECT_TRUE(ControlFileExists(base, profile));
}

TEST_F(ControlFileTest, WriteProtectedControlFileOpensForReading) {
    WriteFile(dir / "dost65.bin", fixtures::FullControlFile(profile, {}));
    // No write permission is left for anyone, so an open that asked for write access as well would
    // be refused for an ordinary user.
    std::filesystem::permissions(dir / "dost65.bin", std::filesystem::perms::owner_read |
                                 std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    TSystemFile file = OpenControlFile(dir.Path().string(), profile);
    LoadControlTable(file, *table);
    EXPECT_EQ(table->Count, ControlCapacity);
}

// ---- reading lines ------------------------------------------------------------------

std::vector<std::string> ReadLines(const std::string& bytes) {
    TTempDir dir;
    WriteFile(dir / "list.txt", bytes);
    TPointListReader reader(dir / "list.txt");
    std::vector<std::string> lines;
    // One string serves all calls, so ReadLine must replace its content; if it appended, "a\nb\n"
    // would come back as "a" and "ab".
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
}

struct TLinesCase {
    const char* name;
    // A std::string and not a char pointer, as some inputs hold NUL bytes, at which a pointer's
    // text would end.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(PointListReader, LineEndsAndEndOfInput) {
    // Literals are split after "\x1a" and "\xBF" because a hex escape takes in every hex digit
    // that follows: "\x1ab" would be one escape. Ctrl-Z acts by position: first in a line it ends
    // the whole input, later it cuts only that line's text and reading goes on after the LF, so
    // "ab", Ctrl-Z, "cd" and then "e" give "ab" and "e".
    const TLinesCase cases[] = {
        {"empty file has no lines", "", {}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF like LF", "a\r\nb\r\n", {"a", "b"}},
        {"last line without a line end", "a\nb", {"a", "b"}},
        {"lone CR is dropped, not a line end", "a\rb\rc\n", {"abc"}},
        {"CR CR LF", "a\r\r\nb", {"a", "b"}},
        {"empty lines count", "\n\r\n", {"", ""}},
        {"Ctrl-Z at line start ends the input", "a\n\x1a" "b\nc\n", {"a"}},
        {"Ctrl-Z inside a line ends its text", "ab\x1a" "cd\ne\n", {"ab", "e"}},
        {"Ctrl-Z inside the last line", "ab\x1a" "cd", {"ab"}},
        {"NUL and high bytes stay", std::string("a\0b\xb3\xea\n", 6), {std::string("a\0b\xb3\xea", 5)}},
        {"byte-order mark stays", "\xEF\xBB\xBF" "1 2 3\n", {"\xEF\xBB\xBF" "1 2 3"}},
    };
    for (const TLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLines(c.bytes), c.lines);
    }
}

TEST(PointListReader, LongLinesAcrossBuffersAreWhole) {
    // 300000 bytes span five reads of 65536, so the line has to be gathered piece by piece. The CR
    // in the second line stands after 70000 bytes, and dropping it must join both halves.
    const std::string longLine(300000, 'x');
    const std::string withCr = std::string(70000, 'y') + "\r" + std::string(70000, 'z');
    EXPECT_EQ(ReadLines(longLine + "\r\n" + withCr + "\n" + "end"),
              (std::vector<std::string>{longLine, std::string(70000, 'y') + std::string(70000, 'z'), "end"}));
    // CR LF split across the boundary of the read buffer.
    const std::string head((1 << 16) - 1, 'h');
    EXPECT_EQ(ReadLines(head + "\r\nnext"), (std::vector<std::string>{head, "next"}));
}

TEST(PointListReader, LineLongerThanTheLimitEndsTheInput) {
    // Lines of NULs, as a file extended without writing holds them (and takes no disk).
    // The limit counts the line's text: its CRs are dropped, so they do not count.
    TTempDir dir;
    const std::string path = dir / "list.txt";
    WriteFile(path, "1\n");
    // The stream is a temporary, flushed and closed at the end of the statement. The next
    // appendNuls depends on that, as it works from the file's size on disk.
    const auto appendBytes = [&](const std::string& bytes) {
        std::ofstream(fixtures::PathFromUtf8(path), std::ios::binary | std::ios::app) << bytes;
    };
    // resize_file fills the added range with zero bytes, so each call adds n NULs to the line
    // being built.
    const auto appendNuls = [&](std::uintmax_t n) {
        std::filesystem::resize_file(fixtures::PathFromUtf8(path), std::filesystem::file_size(fixtures::PathFromUtf8(path)) + n);
    };
    appendNuls(MaxLineBytes - 1);
    // Together with the NULs before it the text is MaxLineBytes - 1 + 1 bytes, exactly the limit.
    // Counting the two CRs would make it two bytes too long and refuse it.
    appendBytes("\rx\r\n");  // the longest line
    appendNuls(MaxLineBytes + 1);
    appendBytes("\n4\n");
    TPointListReader reader(path);
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.ReadLine(line));
    // The second ReadLine has replaced the first line, so this is the line at the limit. Its last
    // byte shows that the text after the inner CR was kept.
    EXPECT_EQ(line.size(), MaxLineBytes);
    EXPECT_EQ(line.back(), 'x');
    EXPECT_FALSE(reader.LineTooLong());
    // A line over the limit looks like the end of input to a plain reading loop. Only LineTooLong
    // tells the two apart, so a caller has to ask it once ReadLine returns false.
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.LineTooLong());
    EXPECT_EQ(reader.LinesRead(), 2u) << "the long line is the third";
    EXPECT_FALSE(reader.ReadLine(line)) << "nothing is read after it";
}

TEST(PointListReader, MissingFileAndDirectoryAreFileFailures) {
    TTempDir dir;
    try {
        // The constructor opens the file, so the failure comes from there, before any ReadLine.
        TPointListReader reader(dir / "missing.txt");
        ADD_FAILURE();
    } catch (const TFileError& e) {
        EXPECT_EQ(ErrorBoxText(e.what()), "File not found.");
    }
    try {
        TPointListReader reader(dir.Path().string());
        ADD_FAILURE();
    } catch (const TFileError& e) {
        EXPECT_EQ(e.Code(), AccessDeniedCode);
    }
}

// ---- parsing ------------------------------------------------------------------------

struct TParseCase {
    const char* line;
    bool ok;
    // The defaults let a refused line be written as its text and false alone; the other fields are
    // not looked at for it.
    const char* number = "";
    double x = 0, y = 0;
    const char* remainder = "";
};

class LocaleIndependent : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The Polish locale writes a decimal comma, so code that went through strtod or printf
        // would give other results under it. Where it is not installed the case is skipped and not
        // failed.
        if (GetParam() && !fixtures::UsePolishLocale()) GTEST_SKIP() << "no Polish locale on this system";
    }
    // The locale belongs to the whole process, and the "C" case sets none itself. Without this
    // reset the tests that follow would run under the Polish one.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

INSTANTIATE_TEST_SUITE_P(Locales, LocaleIndependent, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Polish" : "C"; });

TEST_P(LocaleIndependent, ParsePointLineTable) {
    // Fields are separated by spaces only: a tab is trimmed at either end of the line but does not
    // divide fields. A comma counts as a decimal point, so "1,234.5" has two and is refused. "5
    // 530 000" is read as X 5 and Y 530, with the rest going into the remainder. The remainder
    // keeps its leading spaces and loses the blanks at its end.
    const TParseCase cases[] = {
        {"12 5530000.00 4736000.00", true, "12", 5530000, 4736000, ""},
        {"12   5530000,50   4736000,25   granica działki", true, "12", 5530000.5, 4736000.25,
         "   granica działki"},
        {"  12 5530000 4736000  ", true, "12", 5530000, 4736000, ""},
        {"\t12 5530000 4736000\t\r", true, "12", 5530000, 4736000, ""},
        {"12 5530000", false},
        {"12", false},
        {"", false},
        {"A-7 5530000.1 4736000.2 słup", true, "A-7", 5530000.1, 4736000.2, " słup"},
        {"12 5530000.00 4736000.00x", false},
        {"12 1,234.5 4736000", false},
        {"12\t5530000\t4736000", false},
        {"12 5530000. .5", true, "12", 5530000, 0.5, ""},
        {"12 5E6 . opis", true, "12", 5000000, 0, " opis"},
        {"12 -5530000 +4736000", true, "12", -5530000, 4736000, ""},
        {"12 5530000 4736000 a\tb  c ", true, "12", 5530000, 4736000, " a\tb  c"},
        {"12 5530000 1E400", false},
        {"12 INF 4736000", false},
        {"12 0x10 4736000", false},
        {"12 5 530 000 4736000", true, "12", 5, 530, " 000 4736000"},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        TParseResult r = ParsePointLine(c.line);
        // Has to be an assertion: std::get on the other alternative would throw and end the whole
        // table at this case.
        ASSERT_EQ(std::holds_alternative<TPointLine>(r), c.ok);
        if (!c.ok) continue;
        const TPointLine& p = std::get<TPointLine>(r);
        EXPECT_EQ(p.NumberText, c.number);
        EXPECT_EQ(p.X, c.x);
        EXPECT_EQ(p.Y, c.y);
        EXPECT_EQ(p.Remainder, c.remainder);
    }
}

TEST(ParsePointLine, RemainderIsCarriedWhole) {
    std::string text(300, 'r');
    // The leading space ends the second coordinate. Without it the letters would belong to the
    // number, and the line would be refused like "4736000.00x" in the table above.
    text[0] = ' ';
    TParseResult r = ParsePointLine("7 5530000 4736000" + text);
    ASSERT_TRUE(std::holds_alternative<TPointLine>(r));
    EXPECT_EQ(std::get<TPointLine>(r).Remainder, text);
}

struct TNumberCase {
    const char* text;
    std::optional<double> value;
};

TEST_P(LocaleIndependent, ConvertNumberGrammar) {
    // A sign needs at least a point or a digit after it, and a lone point is zero. An exponent
    // without digits counts as 0, so "1e+" is 1. Too small a value becomes 0, while too large a
    // one is refused. Spaces around the number are dropped, tabs are not. The comma that
    // ParsePointLine accepts in a coordinate is refused here.
    const TNumberCase cases[] = {
        {"0", 0.0}, {".", 0.0}, {"-.", -0.0}, {"5.", 5.0}, {".25", 0.25}, {"  +7  ", 7.0},
        {"1e3", 1000.0}, {"1E", 1.0}, {"1e+", 1.0}, {"2E-1", 0.2}, {"1E-400", 0.0},
        {"5673071.6695", 5673071.6695}, {"0.1", 0.1},
        {"", std::nullopt}, {"   ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"E5", std::nullopt}, {"1.2.3", std::nullopt}, {"1,5", std::nullopt}, {"\t1", std::nullopt},
        {"1\t", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e5x", std::nullopt},
        {"1E400", std::nullopt}, {"1 2", std::nullopt}, {"--1", std::nullopt},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> v = ConvertNumber(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.value);
            // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign in "-.".
            EXPECT_EQ(std::signbit(*v), std::signbit(*c.value));
        }
    }
}

TEST(ConvertNumber, CorrectlyRoundedForLongDigitStrings) {
    // 2^-1074 * (2k+1)/2 style halfway cases need every digit: this text is just above
    // the midpoint between 1 and its successor, so it rounds up.
    const std::string justAboveHalf = "1.00000000000000011102230246251565404236316680908203126";
    EXPECT_EQ(*ConvertNumber(justAboveHalf), std::nextafter(1.0, 2.0));
    const std::string exactHalf = "1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(*ConvertNumber(exactHalf), 1.0);  // a tie goes to even
    // The digit after a thousand zeros is far too small to move the value, but the text must be
    // neither refused nor scaled wrongly for its length.
    EXPECT_EQ(*ConvertNumber("5530000." + std::string(1000, '0') + "1"), 5530000.0);
}

TEST(ConvertNumber, AgreesWithFromCharsOnRandomDecimals) {
    // Numbers of up to 19 digits with small exponents take a shortcut of their own; this
    // compares them, and longer ones on both sides of it, with the library's reading.
    std::mt19937_64 random(20261230);
    for (int k = 0; k < 200000; ++k) {
        const int digitCount = 1 + static_cast<int>(random() % 22);
        std::string digits;
        for (int d = 0; d < digitCount; ++d) digits += static_cast<char>('0' + random() % 10);
        const std::size_t pointAt = random() % (digits.size() + 1);
        // Only a minus is used, as std::from_chars does not accept a leading plus.
        std::string text = random() % 2 == 0 ? "-" : "";
        // The point may come first or last, as in ".12" or "12.", since pointAt runs from 0 to the
        // number of digits.
        text.append(digits, 0, pointAt).append(".").append(digits, pointAt);
        // Exponents run from -30 to 30. With at most 22 digits the values stay far inside the
        // range of a double, so neither reading can overflow.
        if (random() % 4 == 0) text.append("e").append(std::to_string(static_cast<int>(random() % 61) - 30));
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        std::optional<double> v = ConvertNumber(text);
        ASSERT_TRUE(v.has_value()) << text;
        // Comparing bits also tells -0.0 from 0.0, which a text such as "-0.0" produces.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(ParsePointLine, CoordinatesAgreeWithFromCharsOnRandomFields) {
    // A line's coordinates are read in the pass that finds their ends, and their value
    // taken by a shortcut where it is exact; this compares them, and fields on both sides
    // of the shortcut (long, with an exponent, a comma, a sign), with the library's reading.
    std::mt19937_64 random(20261231);
    auto randomField = [&random] {
        std::string digits;
        const int digitCount = 1 + static_cast<int>(random() % 24);
        for (int d = 0; d < digitCount; ++d) digits += static_cast<char>('0' + random() % 10);
        // One value more than there are places for a point: digits.size() + 1 stands for a field
        // without one, and such a field gets no exponent either.
        const std::size_t pointAt = random() % (digits.size() + 2);
        std::string field = random() % 3 == 0 ? (random() % 2 == 0 ? "-" : "+") : "";
        if (pointAt > digits.size()) return field + digits;
        field.append(digits, 0, pointAt).append(random() % 2 == 0 ? "." : ",").append(digits, pointAt);
        if (random() % 5 == 0) field.append(random() % 2 == 0 ? "e" : "E").append(std::to_string(static_cast<int>(random() % 41) - 20));
        return field;
    };
    // Brings a field into the form std::from_chars reads: no leading plus, and a point for the
    // comma. It works on its own copy, as the field itself is still needed for the line.
    auto fromChars = [](std::string field) {
        if (field.starts_with('+')) field.erase(0, 1);
        std::replace(field.begin(), field.end(), ',', '.');
        double value = 0.0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        return value;
    };
    // One object serves all the lines, so a field that the parser failed to set would keep the
    // previous line's value and show up as a difference.
    TPointLineView parsed;
    for (int k = 0; k < 100000; ++k) {
        const std::string x = randomField(), y = randomField();
        const std::string tail = random() % 2 == 0 ? "" : "  opis " + std::to_string(k);
        std::string line = "P";
        line.append(std::to_string(k)).append(" ").append(x).append(1 + random() % 2, ' ').append(y).append(tail);
        // The returned optional holds a value when the line is refused; an empty one means that
        // parsed has been filled.
        ASSERT_FALSE(ParsePointLineView(line, parsed).has_value()) << line;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed.X), std::bit_cast<std::uint64_t>(fromChars(x))) << line;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed.Y), std::bit_cast<std::uint64_t>(fromChars(y))) << line;
        // The two spaces that begin the tail belong to the remainder and must come back with it.
        ASSERT_EQ(parsed.Remainder, tail) << line;
    }
}

// ---- result lines -------------------------------------------------------------------

std::string Coordinate(double v) {
    std::string out;
    // Appends to what the string already holds, so it starts from an empty one to get the
    // coordinate's text alone.
    AppendCoordinate(out, v);
    return out;
}

TEST_P(LocaleIndependent, CoordinatesRoundTheExactBinaryValueTiesAwayFromZero) {
    // The text is padded on the left to 11 characters and grows when it needs more, as
    // "-5673071.063" does. 0.0625 is exact in binary and so a true tie: it gives 0.063, where
    // rounding to even would give 0.062. A negative value that rounds to zero loses its sign. The
    // literal 9007199254740993.0 has no double of its own and is already ...992 before it is
    // formatted.
    const std::pair<double, const char*> cases[] = {
        {5673071.0625, "5673071.063"},
        {5673071.6875, "5673071.688"},
        {5673071.6695, "5673071.669"},  // the double lies just below the tie
        {8395450.802, "8395450.802"},
        {123.4, "    123.400"},
        {0.0625, "      0.063"},
        {-0.0625, "     -0.063"},
        {0.0005, "      0.001"},  // the double of 0.0005 lies above it
        {1.0005, "      1.000"},  // ... and this one below
        {2.5e-7, "      0.000"},
        {-2.5e-7, "      0.000"},
        {1234567890.0625, "1234567890.063"},
        {9007199254740993.0, "9007199254740992.000"},
        {1e20, "100000000000000000000.000"},
        {-5673071.0625, "-5673071.063"},
        {0.0, "      0.000"},
        {-0.0, "      0.000"},
        {5e-324, "      0.000"},  // below normal
        {0.0004999999999999999, "      0.000"},
        {4503599627370495.5, "4503599627370495.500"},  // the largest exponent with a fraction
        {9007199254740991.0, "9007199254740991.000"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Coordinate(value), text);
    }
}

// The text of |v| rounded to three decimals, ties away from zero, by decimal digits:
// std::to_chars writes a double's exact value with enough decimals, and rounding away
// from zero at the fourth decimal is then a carry through the digits.
std::string ReferenceThousandths(double magnitude) {
    char buffer[1200];
    // A double never has more than 1074 decimals, so 1100 give its exact value with nothing
    // rounded yet. The callers stay below 2^53, at most 16 digits before the point, so 1117
    // characters fit the buffer.
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 1100).ptr;
    std::string digits(buffer, end);
    const std::size_t point = digits.find('.');
    // The digits are exact, so the fourth decimal alone decides: 5 or more is a tie or above. For
    // 0.0625 it is 5, the text is cut to "0.062", and the carry makes it "0.063".
    const bool up = digits[point + 4] >= '5';
    digits.resize(point + 4);
    if (up) {
        std::size_t i = digits.size();
        // The carry runs leftwards over the point until a digit other than 9 takes it. If there is
        // none a new leading 1 is needed: "9.999" becomes "0.000" and then "10.000".
        while (i-- > 0) {
            if (digits[i] == '.') continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    return digits;
}

TEST(ResultLine, CoordinatesMatchDecimalRoundingOnRandomValues) {
    std::mt19937_64 random(1965);
    for (int k = 0; k < 100000; ++k) {
        // Magnitudes from 2^-12 to 2^52, and every value's last bits random.
        const int exponent = static_cast<int>(random() % 65) - 12;
        // 52 random bits fill the whole fraction, giving a number from 1 up to but not including
        // 2, which ldexp scales without rounding.
        const double magnitude = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
        const bool negative = random() % 2 == 0;
        const std::string digits = ReferenceThousandths(magnitude);
        // The minus is written only if a digit other than 0 is left after rounding: -0.0003 is
        // written as 0.000.
        const bool minus = negative && digits.find_first_not_of("0.") != std::string::npos;
        const std::size_t length = digits.size() + (minus ? 1 : 0);
        // The minus counts towards the 11 characters. The test before the subtraction matters, as
        // length is unsigned and 11 - length would wrap round for a longer text.
        std::string expected(length < 11 ? 11 - length : 0, ' ');
        if (minus) expected.push_back('-');
        expected.append(digits);
        ASSERT_EQ(Coordinate(negative ? -magnitude : magnitude), expected) << magnitude;
    }
}

TEST(ResultLine, LineHoldsTheCoordinatesAsWrittenAloneInAStringOrAFixedPlace) {
    // A line puts both coordinates together, by a way of its own; each must be written as
    // alone, whatever the other is (a long or no number included). A fixed place just
    // large enough holds the same bytes; one a byte short says it is full.
    std::mt19937_64 random(2000);
    const double unusual[] = {1e20, -9007199254740992.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -0.0};
    auto randomValue = [&]() {
        if (random() % 16 == 0) return unusual[random() % std::size(unusual)];
        const double magnitude = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                            static_cast<int>(random() % 65) - 12);
        return random() % 2 == 0 ? -magnitude : magnitude;
    };
    // The line's own X and Y are zero and must not appear in the output: the coordinates to write
    // are passed separately.
    const TPointLine line{"P-7", 0, 0, " opis"};
    for (int k = 0; k < 20000; ++k) {
        const double x = randomValue(), y = randomValue();
        // In this direction a space follows the second coordinate, and the remainder brings its
        // own, so two spaces stand before "opis".
        const std::string expected = "P-7 " + Coordinate(x) + " " + Coordinate(y) + " " + " opis";
        ASSERT_EQ(FormatResultLine(Profile1965To2000(), line, x, y), expected) << x << " " << y;
        // One byte more than the place is told about. The '#' in it must survive, or the writer
        // has gone past its end.
        std::string room(expected.size() + 1, '#');
        TFixedText place(room.data(), expected.size());
        AppendResultLine(place, Profile1965To2000(), line.NumberText, x, y, line.Remainder);
        ASSERT_FALSE(place.Full()) << x << " " << y;
        ASSERT_EQ(place.Text(), expected) << x << " " << y;
        ASSERT_EQ(room.back(), '#');
        // Reuses the same room with one byte less. Only Full is checked, as the text is then
        // incomplete.
        TFixedText shortPlace(room.data(), expected.size() - 1);
        AppendResultLine(shortPlace, Profile1965To2000(), line.NumberText, x, y, line.Remainder);
        ASSERT_TRUE(shortPlace.Full()) << x << " " << y;
    }
}

TEST_P(LocaleIndependent, ResultLineLayoutOfBothDirections) {
    const double x = 5673071.669, y = 8395450.802;
    TPointLine bare{"12", 0, 0, ""};
    TPointLine described{"12", 0, 0, " słup"};
    // This direction writes the separator after Y even if no remainder follows, so the line ends
    // in a space; the other direction adds none. Programs comparing result files byte by byte
    // would notice a change.
    EXPECT_EQ(FormatResultLine(Profile1965To2000(), bare, x, y), "12 5673071.669 8395450.802 ");
    EXPECT_EQ(FormatResultLine(Profile1965To2000(), described, x, y), "12 5673071.669 8395450.802  słup");
    EXPECT_EQ(FormatResultLine(Profile2000To1965(), bare, x, y), "12 5673071.669 8395450.802");
    EXPECT_EQ(FormatResultLine(Profile2000To1965(), described, x, y), "12 5673071.669 8395450.802 słup");
}

TEST(ResultLine, FormattedLineReparsesToTheSameFields) {
    // Uses the direction without the extra separator, as that space would come back as part of the
    // remainder. The two high bytes are not valid UTF-8 and must pass unchanged.
    const TPointLine original{"P-12/a", 0, 0, "   opis  \xb3\xea"};
    const std::string text = FormatResultLine(Profile2000To1965(), original, 5530052.4554, 4736480.0271);
    TParseResult r = ParsePointLine(text);
    ASSERT_TRUE(std::holds_alternative<TPointLine>(r));
    EXPECT_EQ(std::get<TPointLine>(r).NumberText, original.NumberText);
    // The line carries three decimals, so 5530052.4554 comes back as 5530052.455, and not as the
    // value that was given.
    EXPECT_EQ(std::get<TPointLine>(r).X, 5530052.455);
    EXPECT_EQ(std::get<TPointLine>(r).Y, 4736480.027);
    EXPECT_EQ(std::get<TPointLine>(r).Remainder, original.Remainder);
}

TEST(ResultWriter, TheLinesEndWithCrLfAndTakeTheResultsNameOnlyOnClose) {
    TTempDir dir;
    const std::string path = dir / "wynik_2000.txt";
    WriteFile(dir / "in.txt", "x");
    TSystemFile input(dir / "in.txt", TFileAccess::Read);
    // Some MiB of lines, so that the sync runs beside the writes; the old result stays
    // under its name until the new one is whole.
    const std::string old(std::size_t{16} << 20, 'o');
    WriteFile(path, old);
    std::string expected = "a\r\n";
    {
        TResultWriter writer(OpenResultFile(path, {input, input, dir / "dost20.bin"}));
        writer.WriteLine("a");
        const std::string big(100000, 'b');
        // Sixty lines of 100002 bytes each, about 6 MB in all.
        for (int i = 0; i < 60; ++i) {
            writer.WriteLine(big);
            expected += big + "\r\n";
        }
        // An empty line is still a line and adds a bare CR LF, which the final comparison appends
        // to expected.
        writer.WriteLine("");
        // Nothing may be visible under the result's name before Close, however much has been
        // written.
        EXPECT_EQ(ReadFile(path), old);
        writer.Close();
    }
    EXPECT_EQ(ReadFile(path), expected + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(path)));

    // A writer left without Close leaves the name as it was, and no temporary file.
    {
        TResultWriter writer(OpenResultFile(path, {input, input, dir / "dost20.bin"}));
        // Leaving the block destroys the writer without Close, so its destructor has to discard
        // these bytes and remove the temporary file.
        writer.WriteLine(std::string(200000, 'c'));
    }
    EXPECT_EQ(ReadFile(path), expected + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(TemporaryResultPath(path)));
}

TEST(FileThread, SyncFailuresAreRaisedByTheNextRequestAndByFinish) {
    TTempDir dir;
#ifdef _WIN32
    std::printf("[   NOTE   ] a closed file's sync fails only on POSIX systems: the sync's failure is left out\n");
#else
    SCOPED_TRACE("sync");
    TSystemFile file(dir / "b.txt", TFileAccess::WriteExclusive);
    // Declared after the file it uses, so it is destroyed before the file is.
    TFileThread thread(file);
    file.Close();  // so that the sync on the thread fails
    // A request still pending at Finish is left to the caller's own last sync, so the
    // requests go on until the thread has synced and failed (the bound is for a test
    // gone wrong, not a timing).
    bool raised = false;
    for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         !raised && std::chrono::steady_clock::now() < giveUp;) {
        try {
            // The sync fails on the other thread, which cannot throw into this one; the failure is
            // kept and raised by a later request. The short sleep gives the thread time to get to
            // it.
            thread.RequestSync();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (const TFileError&) {
            raised = true;
        }
    }
    EXPECT_TRUE(raised);
    // The failure stays in place after a request has raised it: Finish must report it again, so a
    // caller that swallowed the first exception cannot take the file for synced.
    EXPECT_THROW(thread.Finish(), TFileError);
#endif
}

TEST(ResultWriter, DeviceIsNoResultFile) {
    // A device (here one that would answer every write with a full disk) is refused
    // before a byte is written; a full disk itself is fault_test's.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    try {
        // The opening itself must throw; the object is a temporary and nothing is written through
        // it.
        TSystemFile("/dev/full", TFileAccess::WriteExclusive);
        ADD_FAILURE() << "opened";
    } catch (const TFileError& e) {
        EXPECT_EQ(ErrorBoxText(e.what()), "File access denied.");
    }
}

// ---- file failures ------------------------------------------------------------------

#ifndef _WIN32
// On Windows the codes are the system's own: windows_files_test.cpp.
TEST(FileError, ErrnoMapsByMeaningAndTheBoxAppendsAFullStop) {
    // Codes with a text of their own show it, the others show a number. EPIPE is 32 on Linux, the
    // number SharingViolationCode shows below, so it is mapped to 109 to keep the two apart.
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "File not found."}, {ENOTDIR, "Invalid filename."}, {ENAMETOOLONG, "Invalid filename."},
        {EMFILE, "Too many open files."}, {ENFILE, "Too many open files."},
        {EACCES, "File access denied."}, {EPERM, "File access denied."}, {EROFS, "File access denied."},
        {EISDIR, "File access denied."}, {ENOSPC, "Disk full."}, {EDQUOT, "Disk full."},
        {EFBIG, "Disk full."}, {EPIPE, "I/O error 109."}, {EIO, "I/O error 5."}, {EBUSY, "I/O error 16."},
    };
    for (const auto& [err, text] : cases) {
        SCOPED_TRACE(err);
        EXPECT_EQ(ErrorBoxText(FileErrorFromSystemCode(TSystemErrorCode(err), "f").what()), text);
    }
    EXPECT_EQ(ErrorBoxText(TFileError(SharingViolationCode, "f").what()), "I/O error 32.");
    EXPECT_EQ(ErrorBoxText(TFileError(InvalidNumericInputCode, "f").what()), "Invalid numeric input.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Why?"), "Why?.");  // '?' sorts after '.' as well
    // A full stop is added only if the last character sorts after '.', 0x2E. ')' is 0x29 and '-'
    // is 0x2D, so both texts stay as they are, and a text that ends in '.' does not get a second
    // one. The empty text has no last character and stays empty.
    EXPECT_EQ(ErrorBoxText("(a)"), "(a)");
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText(""), "");
}
#endif

}  // namespace
}  // namespace transformacja

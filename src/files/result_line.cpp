#include "files/result_line.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace transformacja {

namespace {

constexpr std::size_t kFieldWidth = 11;
constexpr double kTwoPow53 = 9007199254740992.0;

// round(|v| * 1000), ties away from zero, exactly: |v| * 1000 = m * 125 * 2^(e + 3)
// with |v| = m * 2^e, m the 53-bit mantissa (taken from the bits, which is what makes
// it cheap), a product that fits 64 bits. Needs a finite |v| < 2^53.
std::uint64_t RoundedThousandths(double magnitude) {
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kMantissaBits;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>(bits >> kMantissaBits);
    std::uint64_t mantissa = bits & (kHiddenBit - 1);
    if (biasedExponent != 0) mantissa |= kHiddenBit;
    // The value of the mantissa's last bit is 2^(biased - 1075), or 2^-1074 below normal.
    const int exponent = (biasedExponent != 0 ? biasedExponent : 1) - 1075;
    const std::uint64_t scaled = mantissa * 125;
    const int shift = exponent + 3;
    if (shift >= 0) return scaled << shift;  // scaled * 2^shift < 2^53 * 1000
    const int s = -shift;
    if (s >= 64) return 0;  // below 2^-1 thousandth
    const std::uint64_t whole = scaled >> s;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << s) - 1);
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    return rest >= half ? whole + 1 : whole;
}

// The most a coordinate takes of text: a sign, the digits of a whole number below 2^53
// and three decimals.
constexpr std::size_t kLongestFiniteText = 1 + 16 + 4;

// The two digits of 0 to 99, for each value.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of pair (below 100) before p; gives where they begin.
char* PutDigitPair(char* p, unsigned pair) {
    p -= 2;
    p[0] = kDigitPairs[2 * pair];
    p[1] = kDigitPairs[2 * pair + 1];
    return p;
}

// Writes the finite v, |v| < 2^53, right-aligned in a field of kFieldWidth, ending at
// end, padded with spaces; gives where the text begins. Digits are written from the
// last, as they come out of the division.
char* PutCoordinate(char* end, double v) {
    const std::uint64_t thousandths = RoundedThousandths(std::fabs(v));
    char* p = end;
    const auto decimals = static_cast<unsigned>(thousandths % 1000);
    p = PutDigitPair(p, decimals % 100);
    *--p = static_cast<char>('0' + decimals / 100);
    *--p = '.';
    std::uint64_t whole = thousandths / 1000;
    for (; whole >= 100; whole /= 100) p = PutDigitPair(p, static_cast<unsigned>(whole % 100));
    if (whole >= 10)
        p = PutDigitPair(p, static_cast<unsigned>(whole));
    else
        *--p = static_cast<char>('0' + whole);
    if (std::signbit(v) && thousandths != 0) *--p = '-';
    while (end - p < static_cast<std::ptrdiff_t>(kFieldWidth)) *--p = ' ';
    return p;
}

bool TakesShortWay(double v) { return std::isfinite(v) && std::fabs(v) < kTwoPow53; }

// Integers already (or not numbers): the three decimals are zeros and no rounding
// happens, so the shortest exact fixed form serves.
template <class Out>
void AppendLongCoordinate(Out& out, double v) {
    char text[400];
    const char* const end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (length < kFieldWidth) out.append(kFieldWidth - length, ' ');
    out.append(text, length);
}

template <class Out>
void PutCoordinateText(Out& out, double v) {
    if (!TakesShortWay(v)) return AppendLongCoordinate(out, v);
    char text[kLongestFiniteText];
    char* const end = text + sizeof text;
    const char* const begin = PutCoordinate(end, v);
    out.append(begin, static_cast<std::size_t>(end - begin));
}

// The coordinate's text alone, as a spreadsheet's cell holds it.
template <class Out>
void PutPlainCoordinate(Out& out, double v, char decimalMark) {
    char text[400];
    char* end = text + sizeof text;
    char* begin = nullptr;
    if (TakesShortWay(v)) {
        begin = PutCoordinate(end, v);
        while (*begin == ' ') ++begin;
    } else {
        begin = text;
        end = std::to_chars(text, end, v, std::chars_format::fixed, 3).ptr;
    }
    if (std::isfinite(v)) end[-4] = decimalMark;
    out.append(begin, static_cast<std::size_t>(end - begin));
}

// The one way a result line is laid out, into a string or a fixed place.
template <class Out>
void PutResultLine(Out& out, const TDirectionProfile& profile, std::string_view numberText, double xout,
                   double yout, std::string_view remainder) {
    out += numberText;
    out += ' ';
    if (!TakesShortWay(xout) || !TakesShortWay(yout)) {
        PutCoordinateText(out, xout);
        out += ' ';
        PutCoordinateText(out, yout);
    } else {
        // Both coordinates and the space between them, put together and added at once.
        char text[2 * kLongestFiniteText + 1];
        char* const end = text + sizeof text;
        char* const yBegin = PutCoordinate(end, yout);
        *(yBegin - 1) = ' ';
        const char* const xBegin = PutCoordinate(yBegin - 1, xout);
        out.append(xBegin, static_cast<std::size_t>(end - xBegin));
    }
    if (profile.SpaceBeforeRemainder) out += ' ';
    out += remainder;
}

}  // namespace

void AppendCoordinate(std::string& out, double v) { PutCoordinateText(out, v); }

void AppendPlainCoordinate(std::string& out, double v, char decimalMark) { PutPlainCoordinate(out, v, decimalMark); }

void AppendPlainCoordinate(TFixedText& out, double v, char decimalMark) { PutPlainCoordinate(out, v, decimalMark); }

void AppendResultLine(std::string& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder) {
    PutResultLine(out, profile, numberText, xout, yout, remainder);
}

void AppendResultLine(TFixedText& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder) {
    PutResultLine(out, profile, numberText, xout, yout, remainder);
}

void AppendResultLine(std::string& out, const TDirectionProfile& profile, const TPointLine& line,
                      double xout, double yout) {
    AppendResultLine(out, profile, line.NumberText, xout, yout, line.Remainder);
}

std::string FormatResultLine(const TDirectionProfile& profile, const TPointLine& line,
                             double xout, double yout) {
    std::string out;
    AppendResultLine(out, profile, line, xout, yout);
    return out;
}

}  // namespace transformacja

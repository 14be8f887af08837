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

void AppendPadded(std::string& out, const char* text, std::size_t length) {
    if (length < kFieldWidth) out.append(kFieldWidth - length, ' ');
    out.append(text, length);
}

}  // namespace

void AppendCoordinate(std::string& out, double v) {
    char text[400];
    char* end = text;
    if (!std::isfinite(v) || std::fabs(v) >= kTwoPow53) {
        // Integers already (or not numbers): the three decimals are zeros and no
        // rounding happens, so the shortest exact fixed form serves.
        end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
        AppendPadded(out, text, static_cast<std::size_t>(end - text));
        return;
    }
    std::uint64_t thousandths = RoundedThousandths(std::fabs(v));
    if (std::signbit(v) && thousandths != 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, thousandths / 1000).ptr;
    unsigned decimals = static_cast<unsigned>(thousandths % 1000);
    *end++ = '.';
    *end++ = static_cast<char>('0' + decimals / 100);
    *end++ = static_cast<char>('0' + decimals / 10 % 10);
    *end++ = static_cast<char>('0' + decimals % 10);
    AppendPadded(out, text, static_cast<std::size_t>(end - text));
}

void AppendResultLine(std::string& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder) {
    out += numberText;
    out += ' ';
    AppendCoordinate(out, xout);
    out += ' ';
    AppendCoordinate(out, yout);
    if (profile.SpaceBeforeRemainder) out += ' ';
    out += remainder;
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

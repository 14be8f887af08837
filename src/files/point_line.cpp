#include "files/point_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace transformacja {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

std::size_t SkipSpaces(std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

std::string_view TrimControlAndSpaces(std::string_view s) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The power of ten of the leading non-zero digit, roughly; only its sign is used, to tell
// an overflow from an underflow. The exponent saturates far beyond any double.
long long DecimalOrder(std::string_view intDigits, std::string_view fracDigits,
                       std::string_view expDigits, bool negativeExponent) {
    long long exponent = 0;
    for (char c : expDigits) exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
    if (negativeExponent) exponent = -exponent;
    std::size_t lead = intDigits.find_first_not_of('0');
    if (lead != std::string_view::npos)
        return static_cast<long long>(intDigits.size() - lead) - 1 + exponent;
    lead = fracDigits.find_first_not_of('0');
    if (lead == std::string_view::npos) return 0;
    return -static_cast<long long>(lead) - 1 + exponent;
}

// Digits that always fit 64 bits.
constexpr std::size_t kMostExactDigits = 19;

// digits * 10^exponent, digits being the value of digitCount decimal digits, when one
// multiplication or division gives it correctly rounded: whole numbers below 2^53 and
// powers of ten up to 10^22 are exact doubles, so the single operation on the two is.
// Most coordinates, such as 5489342.125, take this way; the rest go through from_chars.
std::optional<double> ExactValue(std::uint64_t digits, std::size_t digitCount, long long exponent) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    constexpr long long kLargestPower = 22;
    if (digitCount > kMostExactDigits || digits >= kExactLimit) return std::nullopt;
    if (exponent > kLargestPower || exponent < -kLargestPower) return std::nullopt;
    const double whole = static_cast<double>(digits);
    return exponent >= 0 ? whole * kPowersOfTen[exponent] : whole / kPowersOfTen[-exponent];
}

std::optional<double> ExactQuotient(std::string_view intDigits, std::string_view fracDigits,
                                    std::string_view expDigits, bool negativeExponent) {
    const std::size_t digitCount = intDigits.size() + fracDigits.size();
    if (digitCount > kMostExactDigits || expDigits.size() > 3) return std::nullopt;
    std::uint64_t digits = 0;
    for (char c : intDigits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    for (char c : fracDigits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    long long exponent = 0;
    for (char c : expDigits) exponent = exponent * 10 + (c - '0');
    if (negativeExponent) exponent = -exponent;
    return ExactValue(digits, digitCount, exponent - static_cast<long long>(fracDigits.size()));
}

// ConvertNumber, where commaIsPoint lets a comma stand for the full stop.
std::optional<double> ConvertDecimal(std::string_view s, bool commaIsPoint) {
    std::size_t i = SkipSpaces(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t intBegin = i;
    i = SkipDigits(s, i);
    const std::string_view intDigits = s.substr(intBegin, i - intBegin);
    std::string_view fracDigits;
    bool hasPoint = false;
    if (i < s.size() && (s[i] == '.' || (commaIsPoint && s[i] == ','))) {
        hasPoint = true;
        const std::size_t fracBegin = ++i;
        i = SkipDigits(s, i);
        fracDigits = s.substr(fracBegin, i - fracBegin);
    }
    if (intDigits.empty() && !hasPoint) return std::nullopt;
    bool negativeExponent = false;
    std::string_view expDigits;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        const std::size_t expBegin = i;
        i = SkipDigits(s, i);
        expDigits = s.substr(expBegin, i - expBegin);
    }
    if (SkipSpaces(s, i) != s.size()) return std::nullopt;
    if (std::optional<double> exact = ExactQuotient(intDigits, fracDigits, expDigits, negativeExponent))
        return negative ? -*exact : *exact;

    // Rebuild the number in the one form std::from_chars reads: it is locale-free and
    // correctly rounded for any number of digits. Short numbers are built on the stack.
    const std::string_view intPart = intDigits.empty() ? std::string_view("0") : intDigits;
    const std::size_t length = (negative ? 1 : 0) + intPart.size() +
                               (fracDigits.empty() ? 0 : 1 + fracDigits.size()) +
                               (expDigits.empty() ? 0 : 2 + expDigits.size());
    char onStack[64];
    std::string onHeap;
    char* first = onStack;
    if (length > sizeof onStack) {
        onHeap.resize(length);
        first = onHeap.data();
    }
    char* last = first;
    auto put = [&last](std::string_view piece) { last = std::copy(piece.begin(), piece.end(), last); };
    if (negative) put("-");
    put(intPart);
    if (!fracDigits.empty()) {
        put(".");
        put(fracDigits);
    }
    if (!expDigits.empty()) {
        put(negativeExponent ? "e-" : "e+");
        put(expDigits);
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double rounds to zero, as in any wider format; too large fails.
        if (DecimalOrder(intDigits, fracDigits, expDigits, negativeExponent) > 0) return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// A coordinate field at the start of s, up to the first space or the end of s: where it
// ends, and its value, with a full stop or a comma as the decimal point, when it is a
// number.
struct TCoordinateField {
    std::size_t End = 0;
    std::optional<double> Value;
};

// The field as nearly every list writes it is read in the same pass that looks for its
// end: a sign, digits and a point, whose value ExactValue gives. Anything else is left to
// the full reading.
TCoordinateField ReadCoordinateField(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint64_t digits = 0;  // wraps beyond kMostExactDigits, which ExactValue refuses
    std::size_t count = 0;
    std::size_t fractionDigits = 0;
    bool point = false;
    for (; i < s.size() && s[i] != ' '; ++i) {
        const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (digit < 10) {
            digits = digits * 10 + digit;
            ++count;
            fractionDigits += point ? 1 : 0;
        } else if (!point && (s[i] == '.' || s[i] == ',')) {
            point = true;
        } else {
            const std::size_t end = std::min(s.find(' ', i), s.size());
            return {end, ConvertDecimal(s.substr(0, end), true)};
        }
    }
    const std::optional<double> magnitude =
        count == 0 ? std::nullopt : ExactValue(digits, count, -static_cast<long long>(fractionDigits));
    if (!magnitude) return {i, ConvertDecimal(s.substr(0, i), true)};
    return {i, negative ? -*magnitude : *magnitude};
}

std::string KeptFieldText(std::string_view field) { return std::string(field.substr(0, BadFieldTextBytes)); }

// Why the x of a line failed, told in the line's fields: afterNumber is the line after
// its number field, which is the whole line when it holds no space (noSpace). x is read
// only when a y follows it, so a line of two fields lacks its y, unless its second field
// is no number either.
BadNumber MissingOrBadX(std::string_view afterNumber, bool noSpace) {
    if (noSpace && afterNumber.empty()) return {TLineField::Number, true, {}};
    if (noSpace) return {TLineField::X, true, KeptFieldText(afterNumber)};
    if (ConvertDecimal(afterNumber, true)) return {TLineField::Y, true, {}};
    const std::string_view xText = afterNumber.substr(0, afterNumber.find(' '));
    return {TLineField::X, xText.empty(), KeptFieldText(xText)};
}

// Fields this short hold the number and the start of x in any list.
constexpr std::size_t kUtf16ProbeBytes = 16;

bool StartsWithUtf16Mark(std::string_view line) {
    return line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF");
}

// ASCII text in UTF-16 of either byte order, once its leading NUL (big-endian) is
// trimmed: a NUL at every odd byte of the first fields.
bool HasUtf16Nuls(std::string_view trimmed) {
    const std::string_view probe = trimmed.substr(0, kUtf16ProbeBytes);
    if (probe.size() < 2) return false;
    for (std::size_t i = 1; i < probe.size(); i += 2)
        if (probe[i] != '\0') return false;
    return true;
}

// How the refused line looks: bad is its failure, numberText its number field as read.
TLineLook LookOfRefusedLine(std::string_view line, std::string_view numberText, const BadNumber& bad) {
    if (StartsWithUtf16Mark(line) || HasUtf16Nuls(TrimControlAndSpaces(line))) return TLineLook::Utf16;
    const auto holdsTab = [](std::string_view s) { return s.find('\t') != std::string_view::npos; };
    if (holdsTab(numberText) || holdsTab(bad.Text)) return TLineLook::TabSeparated;
    return TLineLook::Text;
}

std::optional<BadNumber> ParseFields(std::string_view line, TPointLineView& result) {
    std::string_view s = TrimControlAndSpaces(line);
    const std::size_t numberEnd = s.find(' ');
    const bool noSpace = numberEnd == std::string_view::npos;
    result.NumberText = noSpace ? std::string_view() : s.substr(0, numberEnd);
    if (!noSpace) s.remove_prefix(SkipSpaces(s, numberEnd + 1));

    // x is read only when a space, and so a y, follows it.
    const TCoordinateField x = ReadCoordinateField(s);
    if (x.End == s.size() || !x.Value) {
        BadNumber bad = MissingOrBadX(s, noSpace);
        bad.Offset = static_cast<std::size_t>(s.data() - line.data());
        return bad;
    }
    s.remove_prefix(SkipSpaces(s, x.End + 1));

    const TCoordinateField y = ReadCoordinateField(s);
    const std::string_view yText = s.substr(0, y.End);
    result.Remainder = s.substr(y.End);
    if (!y.Value)
        return BadNumber{TLineField::Y, yText.empty(), KeptFieldText(yText),
                         static_cast<std::size_t>(yText.data() - line.data())};
    result.X = *x.Value;
    result.Y = *y.Value;
    return std::nullopt;
}

}  // namespace

std::optional<double> ConvertNumber(std::string_view s) { return ConvertDecimal(s, false); }

std::optional<double> ConvertCoordinate(std::string_view text) {
    // Most fields are a coordinate alone, which the quick reading takes whole.
    const TCoordinateField field = ReadCoordinateField(text);
    if (field.End == text.size()) return field.Value;
    return ConvertDecimal(text, true);
}

TParseResult ParsePointLine(std::string_view line) {
    TPointLine result;
    if (std::optional<BadNumber> bad = ParsePointLineInto(line, result)) return std::move(*bad);
    return result;
}

std::optional<BadNumber> ParsePointLineInto(std::string_view line, TPointLine& result) {
    TPointLineView view;
    if (std::optional<BadNumber> bad = ParsePointLineView(line, view)) return bad;
    result.NumberText.assign(view.NumberText);
    result.X = view.X;
    result.Y = view.Y;
    result.Remainder.assign(view.Remainder);
    return std::nullopt;
}

std::optional<BadNumber> ParsePointLineView(std::string_view line, TPointLineView& result) {
    std::optional<BadNumber> bad = ParseFields(line, result);
    if (bad) bad->Look = LookOfRefusedLine(line, result.NumberText, *bad);
    return bad;
}

}  // namespace transformacja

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

// Removes everything up to and including the first space, then any further spaces.
std::string_view SkipField(std::string_view s) {
    std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return s;
    return s.substr(SkipSpaces(s, space + 1));
}

std::optional<double> ConvertWithCommas(std::string_view text) {
    if (text.find(',') == std::string_view::npos) return ConvertNumber(text);
    std::string withStops(text);
    std::replace(withStops.begin(), withStops.end(), ',', '.');
    return ConvertNumber(withStops);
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

}  // namespace

std::optional<double> ConvertNumber(std::string_view s) {
    std::size_t i = SkipSpaces(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t intBegin = i;
    i = SkipDigits(s, i);
    const std::string_view intDigits = s.substr(intBegin, i - intBegin);
    std::string_view fracDigits;
    bool hasPoint = false;
    if (i < s.size() && s[i] == '.') {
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

TParseResult ParsePointLine(std::string_view line) {
    std::string_view s = TrimControlAndSpaces(line);
    TPointLine result;
    const std::size_t numberEnd = s.find(' ');
    if (numberEnd != std::string_view::npos) result.NumberText.assign(s.substr(0, numberEnd));
    s = SkipField(s);

    const std::size_t xEnd = s.find(' ');
    const std::string_view xText = xEnd == std::string_view::npos ? std::string_view() : s.substr(0, xEnd);
    std::optional<double> x = ConvertWithCommas(xText);
    if (!x) return BadNumber{};
    s = SkipField(s);

    const std::size_t yEnd = s.find(' ');
    std::string_view yText = s;
    if (yEnd != std::string_view::npos) {
        yText = s.substr(0, yEnd);
        result.Remainder.assign(s.substr(yEnd));
    }
    std::optional<double> y = ConvertWithCommas(yText);
    if (!y) return BadNumber{};
    result.X = *x;
    result.Y = *y;
    return result;
}

}  // namespace transformacja

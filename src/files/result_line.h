#pragma once
// One line of a result file: the number text, x and y with three decimals in fields of
// 11, and the remainder text, as the profile lays it out.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "files/point_line.h"
#include "transformation/direction_profile.h"

namespace transformacja {

// Appends v rounded from its exact binary value to three decimals, ties away from
// zero, with a full stop whatever the locale, right-aligned in 11 characters (longer
// texts are written whole). Non-finite values are written as "nan" or "inf".
void AppendCoordinate(std::string& out, double v);

// Appends the result line of one input line, without its line end.
void AppendResultLine(std::string& out, const TDirectionProfile& profile, const TPointLine& line,
                      double xout, double yout);

// The same line from the texts of the input line as they lie in it.
void AppendResultLine(std::string& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder);

// A place of fixed size that result lines are put into one after another, as into a
// string, without taking memory of its own. Once a line does not fit, nothing more is
// put and Full() holds.
class TFixedText {
public:
    TFixedText(char* begin, std::size_t size) noexcept : begin_(begin), at_(begin), end_(begin + size) {}

    void append(const char* text, std::size_t count) noexcept {
        if (count > Room()) return Overflow();
        // An empty text may have no bytes at all to copy from.
        if (count > 0) std::memcpy(at_, text, count);
        at_ += count;
    }
    void append(std::size_t count, char c) noexcept {
        if (count > Room()) return Overflow();
        std::memset(at_, c, count);
        at_ += count;
    }
    TFixedText& operator+=(std::string_view text) noexcept {
        append(text.data(), text.size());
        return *this;
    }
    TFixedText& operator+=(char c) noexcept {
        append(1, c);
        return *this;
    }

    bool Full() const noexcept { return full_; }
    // What was put, unless the place is full.
    std::string_view Text() const noexcept { return {begin_, static_cast<std::size_t>(at_ - begin_)}; }

private:
    std::size_t Room() const noexcept { return static_cast<std::size_t>(end_ - at_); }
    void Overflow() noexcept {
        full_ = true;
        at_ = end_;
    }

    char* begin_;
    char* at_;
    char* end_;
    bool full_ = false;
};

// AppendResultLine into a fixed place, the same bytes.
void AppendResultLine(TFixedText& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder);

// Appends v rounded as AppendCoordinate rounds it, without padding, decimalMark in
// place of the full stop.
void AppendPlainCoordinate(std::string& out, double v, char decimalMark);
void AppendPlainCoordinate(TFixedText& out, double v, char decimalMark);

// The result line of one input line, without its line end.
std::string FormatResultLine(const TDirectionProfile& profile, const TPointLine& line,
                             double xout, double yout);

}  // namespace transformacja

#pragma once
// One line of a point list, "nr x y tekst", split on spaces (code 32 only).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace transformacja {

struct TPointLine {
    std::string NumberText;  // everything before the first space, as written
    double X = 0.0;          // northing, metres
    double Y = 0.0;          // easting, metres
    std::string Remainder;   // what follows y, from the first space after it; may be empty
};

// The fields of a line, in order.
enum class TLineField { Number, X, Y };

// The bytes of a refused field kept for telling the user; a line may be any length.
inline constexpr std::size_t BadFieldTextBytes = 256;

// What a refused line shows of the file it came from, so that the user can be told
// what to do: fields separated by tabs (a list pasted from a spreadsheet), or text
// saved as UTF-16 (a byte-order mark FF FE or FE FF at its start, or a NUL in every
// other byte of its first fields). Neither is a point list, and both stay refused.
enum class TLineLook { Text, TabSeparated, Utf16 };

// The only failure of a line: x or y is not a number, or the line has no field for it.
struct BadNumber {
    TLineField Field = TLineField::X;  // Number: the line is empty
    bool Missing = false;              // the line has no such field
    std::string Text;                  // the field as written, its first BadFieldTextBytes at
                                       // most; for a missing x (no space), the whole line
    std::size_t Offset = 0;            // where Text starts in the line
    TLineLook Look = TLineLook::Text;
};

using TParseResult = std::variant<TPointLine, BadNumber>;

// Splits one line (without its line end) and converts its coordinates, with a full
// stop or a comma as the decimal point. Number text and remainder are byte strings,
// copied whole and never re-encoded.
TParseResult ParsePointLine(std::string_view line);

// ParsePointLine into into, reusing the memory of its strings, for reading many lines
// without allocating for each; into is unspecified after a BadNumber.
std::optional<BadNumber> ParsePointLineInto(std::string_view line, TPointLine& into);

// A TPointLine whose texts are parts of the line parsed, which must outlive it.
struct TPointLineView {
    std::string_view NumberText;
    double X = 0.0;
    double Y = 0.0;
    std::string_view Remainder;
};

// ParsePointLine without copying the texts: into holds parts of line; it is unspecified
// after a BadNumber.
std::optional<BadNumber> ParsePointLineView(std::string_view line, TPointLineView& into);

// Reads a decimal number: spaces, an optional sign, digits with an optional full stop
// (either digit group may be missing, a lone full stop is 0), an optional exponent
// E[sign][digits] (a bare E is exponent 0), spaces. Correctly rounded to the nearest
// double, whatever the locale. Anything else, and a value beyond the range of a
// double, gives no value.
std::optional<double> ConvertNumber(std::string_view text);

// A coordinate's text as ParsePointLine reads x and y: ConvertNumber with a comma as
// well as a full stop for the decimal point.
std::optional<double> ConvertCoordinate(std::string_view text);

}  // namespace transformacja

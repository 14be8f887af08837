#pragma once
// The constant data of the two conversion directions, 1965 -> 2000 and 2000 -> 1965.
// Coordinates are plane coordinates in metres, x the northing and y the easting.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace transformacja {

// The eleven numbers of one direction's quadratic conformal polynomial.
struct TPolynomialParams {
    double SrcX0, SrcY0;  // centre of the source working area, subtracted from the input
    double DstX0, DstY0;  // centre of the target working area, added to the result
    double Scale;         // factor applied to the centred input
    double A0, A1, A2;    // real parts of the constant, linear and quadratic coefficients
    double B0, B1, B2;    // imaginary parts of the same coefficients
};

// Tells a point of the source system from one of the other system by its easting.
enum class TSystemTest {
    EastingAtMost8000000,   // source 1965: refuse y > 8000000
    EastingAtLeast8000000,  // source 2000: refuse y < 8000000
};

// A box bound held as its exact decimal value, in ten-thousandths of a metre, so that
// a coordinate is compared with the decimal number itself and not with a binary
// approximation of it; the answer is the same on every CPU.
struct TDecimalBound {
    std::int64_t TenThousandths;
};

// The bound written as decimal text in metres ("5633489.168"), read at compile time: an
// optional minus sign, digits, an optional full stop and at most four decimals. Any
// other text does not compile.
consteval TDecimalBound DecimalBound(std::string_view metres) {
    std::size_t i = 0;
    const bool negative = !metres.empty() && metres[0] == '-';
    if (negative) ++i;
    std::int64_t value = 0;
    int decimals = -1;  // digits after the full stop; -1 before it
    bool anyDigit = false;
    for (; i < metres.size(); ++i) {
        const char c = metres[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') throw "a bound is digits with an optional full stop";
        if (decimals >= 0 && ++decimals > 4) throw "a bound has at most four decimals";
        if (value > (INT64_MAX - 9) / 10) throw "a bound out of range";
        value = value * 10 + (c - '0');
        anyDigit = true;
    }
    if (!anyDigit) throw "a bound needs digits";
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) value *= 10;
    return {negative ? -value : value};
}

// The message texts of one direction, UTF-8. MsgOutsideCounty and MsgDone are
// prefixes: the run appends the point number and the result path.
struct TProfileTexts {
    std::string_view MsgNoControlFile;
    std::string_view MsgCancelled;
    std::string_view MsgPickSourceFile;
    std::string_view MsgBadNumber;
    std::string_view MsgWrongSystem;
    std::string_view MsgOutsideCounty;
    std::string_view MsgDone;
};

struct TDirectionProfile {
    std::string_view SourceName;       // "1965" or "2000"
    std::string_view ControlFileName;  // sought in the start directory
    std::string_view ResultFileName;   // written beside the input
    TPolynomialParams Params;
    TSystemTest SystemTest;
    TDecimalBound XMin, XMax, YMin, YMax;  // the accepted box, bounds included
    bool SpaceBeforeRemainder;             // one space between y and the remainder text
    TProfileTexts Texts;
};

const TDirectionProfile& Profile1965To2000();
const TDirectionProfile& Profile2000To1965();

// False exactly when the profile's system test refuses the easting y; an easting of
// exactly 8000000 passes both tests.
bool PassesSystemTest(const TDirectionProfile& profile, double y);

// True when XMin <= x <= XMax and YMin <= y <= YMax, each compared exactly with the
// bound's decimal value. x and y must be finite.
bool InBox(const TDirectionProfile& profile, double x, double y);

// -1, 0 or 1 as the exact binary value of the finite double v is below, equal to or
// above the exact decimal value of the bound.
int CompareWithBound(double v, TDecimalBound bound);

}  // namespace transformacja

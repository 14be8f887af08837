// The two direction profiles.
//
// The polynomial numbers are the shortest decimal forms of their doubles and are
// entered digit for digit. They can be checked by their images: the source centre of
// one direction maps to the target centre plus (A0, B0) and is the target centre of the
// other direction; the 1965 box corners (5489342, 4708500) and (5559200, 4760500) land
// within a few millimetres of the 2000 box corners (5633489.168, 8365877.2235) and
// (5701247.7438, 8420609.7559); and a point sent through both polynomials comes back
// within a millimetre anywhere in the box.

#include "transformation/direction_profile.h"

#include <cmath>
#include <cstdint>

namespace transformacja {

namespace {

constexpr TDirectionProfile kProfile1965To2000{
    .SourceName = "1965",
    .ControlFileName = "dost65.bin",
    .ResultFileName = "wynik_2000.txt",
    .Params = {.SrcX0 = 5530052.40541113,
               .SrcY0 = 4736479.84632388,
               .DstX0 = 5673071.71215087,
               .DstY0 = 8395450.98426194,
               .Scale = 1.0,
               .A0 = -0.0428980716442816,
               .A1 = 0.999384206800484,
               .A2 = -4.95061238278611e-10,
               .B0 = -0.18224094571269,
               .B1 = 0.039583853518062,
               .B2 = 1.87901097402539e-09},
    .SystemTest = TSystemTest::EastingAtMost8000000,
    .XMin = DecimalBound("5489342"),
    .XMax = DecimalBound("5559200"),
    .YMin = DecimalBound("4708500"),
    .YMax = DecimalBound("4760500"),
    .SpaceBeforeRemainder = true,
    .Texts = {.MsgNoControlFile = "Plik sterujący dla układu 1965 nie istnieje!",
              .MsgCancelled = "Rezygnacja z wyboru pliku",
              .MsgPickSourceFile = "Wybierz plik w układzie 1965 !",
              .MsgBadNumber = "Błąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz",
              .MsgWrongSystem = "W pliku wejściowym nie stwierdzono współrzędnych w układzie 1965 !",
              .MsgOutsideCounty = "Współrzędne poza powiatem ",
              .MsgDone = "Wynik w pliku :"},
};

constexpr TDirectionProfile kProfile2000To1965{
    .SourceName = "2000",
    .ControlFileName = "dost20.bin",
    .ResultFileName = "wynik_1965.txt",
    .Params = {.SrcX0 = 5673071.71215087,
               .SrcY0 = 8395450.98426194,
               .DstX0 = 5530052.40541113,
               .DstY0 = 4736479.84632388,
               .Scale = 1.0,
               .A0 = 0.050071843732409,
               .A1 = 0.999048850946285,
               .A2 = 2.68880632205653e-10,
               .B0 = 0.180360665847836,
               .B1 = -0.0395705701665618,
               .B2 = -1.92345162378192e-09},
    .SystemTest = TSystemTest::EastingAtLeast8000000,
    .XMin = DecimalBound("5633489.168"),
    .XMax = DecimalBound("5701247.7438"),
    .YMin = DecimalBound("8365877.2235"),
    .YMax = DecimalBound("8420609.7559"),
    .SpaceBeforeRemainder = false,
    .Texts = {.MsgNoControlFile = "Plik sterujący dla układu 2000 nie istnieje!",
              .MsgCancelled = "Rezygnacja z wyboru pliku",
              .MsgPickSourceFile = "Wybierz plik w układzie 2000 !",
              .MsgBadNumber = "błąd w pliku wejściowym 2000. Sprawdź i spróbuj jeszcze raz",
              .MsgWrongSystem = "W pliku wejściowym nie stwierdzono współrzędnych w układzie 2000 !",
              .MsgOutsideCounty = "Współrzędne poza powiatem ",
              .MsgDone = "Wynik w pliku :"},
};

// The bounds as the exact decimals they are.
static_assert(kProfile2000To1965.XMin.TenThousandths == 56334891680);
static_assert(kProfile2000To1965.YMax.TenThousandths == 84206097559);
static_assert(kProfile1965To2000.XMin.TenThousandths == 54893420000);

constexpr double kZoneEasting = 8000000.0;

// Compares the integer a * 2^shift with the non-negative integer n, all exactly.
int CompareScaled(std::uint64_t a, int shift, std::uint64_t n) {
    if (shift >= 0) {
        if (shift >= 63) return 1;  // a >= 1, so a * 2^shift >= 2^63 > n
        std::uint64_t high = n >> shift;
        if (a != high) return a > high ? 1 : -1;
        std::uint64_t lowBits = n & ((std::uint64_t{1} << shift) - 1);
        return lowBits != 0 ? -1 : 0;
    }
    int s = -shift;
    std::uint64_t high = s >= 64 ? 0 : a >> s;
    std::uint64_t lowBits = s >= 64 ? a : a & ((std::uint64_t{1} << s) - 1);
    if (high != n) return high > n ? 1 : -1;
    return lowBits != 0 ? 1 : 0;
}

}  // namespace

const TDirectionProfile& Profile1965To2000() { return kProfile1965To2000; }
const TDirectionProfile& Profile2000To1965() { return kProfile2000To1965; }

bool PassesSystemTest(const TDirectionProfile& profile, double y) {
    switch (profile.SystemTest) {
        case TSystemTest::EastingAtMost8000000: return !(y > kZoneEasting);
        case TSystemTest::EastingAtLeast8000000: return !(y < kZoneEasting);
    }
    return false;
}

int CompareWithBound(double v, TDecimalBound bound) {
    const std::int64_t n = bound.TenThousandths;
    // The bound rounded to the nearest double is within half a spacing of doubles of the
    // exact value, so a double on either side of it is on the same side of the exact
    // value; only a v equal to it needs the exact comparison. |n| < 2^53 keeps the
    // division the only rounding.
    if (n > -(std::int64_t{1} << 53) && n < (std::int64_t{1} << 53)) {
        const double nearest = static_cast<double>(n) / 10000.0;
        if (v < nearest) return -1;
        if (v > nearest) return 1;
    }
    if (v == 0.0) return n > 0 ? -1 : (n < 0 ? 1 : 0);
    if ((v < 0.0) != (n < 0)) return v < 0.0 ? -1 : 1;
    // Same sign: compare the magnitudes |v| * 10^4 = m * 625 * 2^(e + 4) and |n|.
    int exponent = 0;
    double fraction = std::frexp(std::fabs(v), &exponent);  // |v| = fraction * 2^exponent
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int magnitudeOrder = CompareScaled(mantissa * 625, exponent - 53 + 4,
                                       static_cast<std::uint64_t>(n < 0 ? -n : n));
    return v < 0.0 ? -magnitudeOrder : magnitudeOrder;
}

bool InBox(const TDirectionProfile& profile, double x, double y) {
    return CompareWithBound(x, profile.XMin) >= 0 && CompareWithBound(x, profile.XMax) <= 0 &&
           CompareWithBound(y, profile.YMin) >= 0 && CompareWithBound(y, profile.YMax) <= 0;
}

}  // namespace transformacja

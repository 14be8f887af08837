// The two profiles, the system and box tests, the polynomial and the correction.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "files/point_line.h"
#include "test_support.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {
namespace {

// Checks the arithmetic of both directions without a window or a run: the profiles' fixed values,
// the tests that accept or refuse a coordinate, the polynomial, and the correction added from
// control points. The tests build on each other, since the correction tests take PolynomialPart as
// given and check only what TransformPoint adds to it. Coordinates near a bound are written as
// decimal text and pass through ConvertNumber, because the outcome there depends on which double
// the text becomes. The result of ConvertNumber is dereferenced unchecked, so the case texts must
// be valid numbers.
double Text(const char* number) { return *ConvertNumber(number); }

// The texts are compared letter for letter, and the directions are not mirror images: MsgBadNumber
// starts with a capital and names no system for 1965, but starts in lower case and names 2000 for
// the other.
TEST(DirectionProfile, NamesAndTextsOfBothDirections) {
    const TDirectionProfile& a = Profile1965To2000();
    const TDirectionProfile& b = Profile2000To1965();
    EXPECT_EQ(a.SourceName, "1965");
    EXPECT_EQ(a.ControlFileName, "dost65.bin");
    EXPECT_EQ(a.ResultFileName, "wynik_2000.txt");
    EXPECT_TRUE(a.SpaceBeforeRemainder);
    EXPECT_EQ(a.Texts.MsgNoControlFile, "Plik sterujący dla układu 1965 nie istnieje!");
    EXPECT_EQ(a.Texts.MsgPickSourceFile, "Wybierz plik w układzie 1965 !");
    EXPECT_EQ(a.Texts.MsgBadNumber, "Błąd w pliku wejściowym. Sprawdź i spróbuj jeszcze raz");
    EXPECT_EQ(a.Texts.MsgWrongSystem, "W pliku wejściowym nie stwierdzono współrzędnych w układzie 1965 !");
    EXPECT_EQ(b.SourceName, "2000");
    EXPECT_EQ(b.ControlFileName, "dost20.bin");
    EXPECT_EQ(b.ResultFileName, "wynik_1965.txt");
    EXPECT_FALSE(b.SpaceBeforeRemainder);
    EXPECT_EQ(b.Texts.MsgNoControlFile, "Plik sterujący dla układu 2000 nie istnieje!");
    EXPECT_EQ(b.Texts.MsgPickSourceFile, "Wybierz plik w układzie 2000 !");
    EXPECT_EQ(b.Texts.MsgBadNumber, "błąd w pliku wejściowym 2000. Sprawdź i spróbuj jeszcze raz");
    EXPECT_EQ(b.Texts.MsgWrongSystem, "W pliku wejściowym nie stwierdzono współrzędnych w układzie 2000 !");
    for (const TDirectionProfile* p : {&a, &b}) {
        EXPECT_EQ(p->Texts.MsgCancelled, "Rezygnacja z wyboru pliku");
        // The trailing space belongs to the text: the point's number is appended straight after
        // it, as in "Współrzędne poza powiatem A7". MsgDone has none, so the path follows its
        // colon directly.
        EXPECT_EQ(p->Texts.MsgOutsideCounty, "Współrzędne poza powiatem ");
        EXPECT_EQ(p->Texts.MsgDone, "Wynik w pliku :");
    }
}

// Each direction must expand around the point the other one lands on. Equality is exact because
// both profiles have to hold the same doubles; the two coefficients at the end are pinned in the
// same way.
TEST(DirectionProfile, CentresAreEachOthersImages) {
    const TPolynomialParams& a = Profile1965To2000().Params;
    const TPolynomialParams& b = Profile2000To1965().Params;
    EXPECT_EQ(a.SrcX0, b.DstX0);
    EXPECT_EQ(a.SrcY0, b.DstY0);
    EXPECT_EQ(a.DstX0, b.SrcX0);
    EXPECT_EQ(a.DstY0, b.SrcY0);
    EXPECT_EQ(a.B2, 1.87901097402539e-09);
    EXPECT_EQ(b.B1, -0.0395705701665618);
}

// The system test looks at y alone while the box needs both coordinates, so a case can pass the
// first and fail the second.
struct TBoxCase {
    const char* name;
    const TDirectionProfile& profile;
    const char* x;
    const char* y;
    bool passesSystemTest;
    bool inBox;
};

TEST(DirectionProfile, SystemTestAndBoxCompareWithExactDecimalBounds) {
    const TDirectionProfile& a = Profile1965To2000();
    const TDirectionProfile& b = Profile2000To1965();
    const TBoxCase cases[] = {
        {"1965 two bounds exactly", a, "5489342", "4760500", true, true},
        {"1965 just below XMin", a, "5489341.999", "4736000", true, false},
        {"1965 upper corner", a, "5559200", "4708500", true, true},
        {"1965 just above YMax", a, "5530000", "4760500.001", true, false},
        {"1965 easting 8000000 passes the test, not the box", a, "5530000", "8000000.000", true, false},
        {"1965 easting above 8000000", a, "5530000", "8000000.001", false, false},
        {"2000 easting below 8000000", b, "5670000", "7999999.999", false, false},
        {"2000 easting 8000000 passes the test", b, "5670000", "8000000", true, false},
        {"2000 XMin text lies below its bound", b, "5633489.168", "8395000", true, false},
        {"2000 XMax text lies above its bound", b, "5701247.7438", "8395000", true, false},
        {"2000 YMin text lies inside", b, "5670000", "8365877.2235", true, true},
        {"2000 YMax text lies inside", b, "5670000", "8420609.7559", true, true},
        {"2000 next double above XMin", b, "5633489.1680000001", "8395000", true, true},
        {"2000 centre", b, "5673071.71215087", "8395450.98426194", true, true},
        {"negative easting", a, "5530000", "-4736000", true, false},
    };
    for (const TBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassesSystemTest(c.profile, Text(c.y)), c.passesSystemTest);
        EXPECT_EQ(InBox(c.profile, Text(c.x), Text(c.y)), c.inBox);
    }
}

// A bound is a whole number of ten-thousandths, so 56334891680 stands for 5633489.168. The result
// is -1, 0 or 1 for a value below, equal to or above it.
TEST(DirectionProfile, CompareWithBoundIsExact) {
    const TDecimalBound bound{56334891680};  // 5633489.168
    const double below = 5633489.168;       // the nearest double lies below the decimal
    EXPECT_EQ(CompareWithBound(below, bound), -1);
    // The very next double is already above the bound, so no double equals this decimal and 0
    // can't occur for it.
    EXPECT_EQ(CompareWithBound(std::nextafter(below, 1e9), bound), 1);
    EXPECT_EQ(CompareWithBound(5489342.0, TDecimalBound{54893420000}), 0);
    EXPECT_EQ(CompareWithBound(0.0, bound), -1);
    // Extreme magnitudes must still compare correctly: 1e300 in ten-thousandths would not fit a
    // 64-bit integer, and 5e-324 is the smallest positive double.
    EXPECT_EQ(CompareWithBound(1e300, bound), 1);
    EXPECT_EQ(CompareWithBound(5e-324, bound), -1);
    EXPECT_EQ(CompareWithBound(-1.0, TDecimalBound{-10000}), 0);
}

struct TPolynomialCase {
    const TDirectionProfile& profile;
    double x, y;
    double xp, yp;  // to three decimals
};

TEST(PointTransformation, PolynomialMatchesTabulatedValues) {
    const TDirectionProfile& a = Profile1965To2000();
    const TDirectionProfile& b = Profile2000To1965();
    const TPolynomialCase cases[] = {
        {a, 5530052.40541113, 4736479.84632388, 5673071.669, 8395450.802},
        {a, 5489342, 4708500, 5633489.170, 8365877.226},
        {a, 5520000, 4740000, 5662886.202, 8398571.077},
        {b, 5673071.71215087, 8395450.98426194, 5530052.455, 4736480.027},
        {b, 5633489.168, 8365877.2235, 5489341.999, 4708499.997},
        {b, 5701247.7438, 8420609.7559, 5559200.005, 4760499.999},
    };
    for (const TPolynomialCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
        TPlanePoint p = PolynomialPart(c.profile.Params, c.x, c.y);
        // Half a unit of the third decimal, so a result that is a whole millimetre off the table
        // fails.
        EXPECT_NEAR(p.X, c.xp, 0.0005);
        EXPECT_NEAR(p.Y, c.yp, 0.0005);
    }
}

// At the source centre both offsets are zero, so every term but the constant vanishes and the sum
// can be compared exactly.
TEST(PointTransformation, PolynomialAtSourceCentreIsTargetCentrePlusConstant) {
    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()}) {
        const TPolynomialParams& p = profile->Params;
        TPlanePoint r = PolynomialPart(p, p.SrcX0, p.SrcY0);
        EXPECT_EQ(r.X, p.A0 + p.DstX0);
        EXPECT_EQ(r.Y, p.B0 + p.DstY0);
    }
}

// Covers the polynomials alone, without corrections, on 61 x 61 points that include the box's
// edges and corners.
TEST(PointTransformation, PolynomialRoundTripWithinOneMillimetreOverThe1965Box) {
    const TPolynomialParams& forward = Profile1965To2000().Params;
    const TPolynomialParams& back = Profile2000To1965().Params;
    double worst = 0;
    for (int i = 0; i <= 60; ++i) {
        for (int j = 0; j <= 60; ++j) {
            // The product is an int and only the division is in doubles, so no step is truncated:
            // i = 30 gives 5524271 and i = 60 exactly 5559200.
            const double x = 5489342 + (5559200 - 5489342) * i / 60.0;
            const double y = 4708500 + (4760500 - 4708500) * j / 60.0;
            TPlanePoint p = PolynomialPart(forward, x, y);
            TPlanePoint q = PolynomialPart(back, p.X, p.Y);
            worst = std::max({worst, std::fabs(q.X - x), std::fabs(q.Y - y)});
        }
    }
    EXPECT_LT(worst, 0.001);
}

// GoogleTest makes a new fixture object for each test, so no table carries over from one to the
// next. Fill replaces the whole table, so direct edits to its slots must come after it.
class CorrectionTest : public ::testing::Test {
protected:
    void Fill(const std::vector<TControlRecord>& records) { table = fixtures::TableFromRecords(records); }
    std::unique_ptr<TControlTable> table = std::make_unique<TControlTable>();
    const TDirectionProfile& profile = Profile1965To2000();
};

// A weighted mean of zeros is zero whatever the weights, so the results must be equal to the last
// bit.
TEST_F(CorrectionTest, ZeroCorrectionsLeaveThePolynomial) {
    Fill(fixtures::GridRecords(profile, ControlCapacity, 0.0, 0.0));
    TPlanePoint p = PolynomialPart(profile.Params, 5520000, 4740000);
    TPlanePoint r = TransformPoint(profile.Params, *table, 5520000, 4740000);
    EXPECT_EQ(r.X, p.X);
    EXPECT_EQ(r.Y, p.Y);
}

// When all corrections are equal, their weighted mean is that same value at any distance. 0.25 and
// -0.125 are exact in binary, which leaves only the rounding of the sums to tolerate.
TEST_F(CorrectionTest, EqualCorrectionsShiftEveryPoint) {
    Fill(fixtures::GridRecords(profile, ControlCapacity, 0.25, -0.125));
    for (double x : {5489342.0, 5520000.5, 5559200.0}) {
        for (double y : {4708500.0, 4733333.3, 4760500.0}) {
            TPlanePoint p = PolynomialPart(profile.Params, x, y);
            TPlanePoint r = TransformPoint(profile.Params, *table, x, y);
            EXPECT_NEAR(r.X, p.X + 0.25, 1e-9);
            EXPECT_NEAR(r.Y, p.Y - 0.125, 1e-9);
        }
    }
}

// An inverse distance has no finite value at distance 0, so this holds the case where the point
// lies on a control point. The sines and cosines give neighbouring records different corrections,
// (0, 0.8) for record 0, so an answer taken from another record shows.
TEST_F(CorrectionTest, CoincidentControlPointGivesItsOwnCorrection) {
    std::vector<TControlRecord> records = fixtures::GridRecords(profile, ControlCapacity, 0.0, 0.0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].DX = std::sin(static_cast<double>(i)) * 0.8;
        records[i].DY = std::cos(static_cast<double>(i)) * 0.8;
    }
    // The table is built from the records as they stand here, so the corrections have to be set
    // before this call.
    Fill(records);
    for (std::size_t k : {std::size_t{0}, std::size_t{4711}, ControlCapacity - 1}) {
        SCOPED_TRACE(k);
        const TControlRecord& c = records[k];
        TPlanePoint p = PolynomialPart(profile.Params, c.X, c.Y);
        TPlanePoint r = TransformPoint(profile.Params, *table, c.X, c.Y);
        EXPECT_NEAR(r.X, p.X + c.DX, 1e-6);
        EXPECT_NEAR(r.Y, p.Y + c.DY, 1e-6);
    }
}

TEST_F(CorrectionTest, WeightsAreInverseDistancesOverLoadedPointsOnly) {
    // Two points at distances 1 and 3: weights 1 and 1/3; slots past Count never count.
    Fill({{5520000, 4740000, 1.0, 0.0}, {5520000, 4740004, 0.0, 1.0}});
    // This slot lies exactly on the point being transformed and has a correction of 100, so
    // counting it would swamp the expected 0.75. Count stays 2, as Fill left it.
    table->X[2] = 5520000;
    table->Y[2] = 4740001;
    table->DX[2] = 100.0;
    TPlanePoint p = PolynomialPart(profile.Params, 5520000, 4740001);
    TPlanePoint r = TransformPoint(profile.Params, *table, 5520000, 4740001);
    // The weights sum to 4/3, so x gets 1 / (4/3) = 0.75 and y gets (1/3) / (4/3) = 0.25. Inverse
    // squares would give 0.9 and 0.1, so the power of the distance is checked too.
    EXPECT_NEAR(r.X - p.X, 0.75, 1e-9);
    EXPECT_NEAR(r.Y - p.Y, 0.25, 1e-9);
}

}  // namespace
}  // namespace transformacja

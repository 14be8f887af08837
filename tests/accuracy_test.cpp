// The sample control files in data/ against the EPSG transformation they were derived
// from: regeneration byte for byte, the control points themselves, and the tool's
// deviation from PROJ over the county in both directions and on the round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "epsg_transformation.h"
#include "files/control_file.h"
#include "sample_files.h"
#include "test_support.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {
namespace {

const std::string DataDir = TRANSFORMACJA_DATA_DIR;

double BoundValue(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 1e4; }

std::unique_ptr<TControlTable> LoadSample(const TDirectionProfile& profile) {
    auto table = std::make_unique<TControlTable>();
    TSystemFile file = OpenControlFile(DataDir, profile);
    LoadControlTable(file, *table);
    return table;
}

// nx by ny points at the centres of the cells of a regular grid over the profile's box.
std::vector<TPlanePoint> GridOverBox(const TDirectionProfile& profile, int nx, int ny) {
    const double x0 = BoundValue(profile.XMin), x1 = BoundValue(profile.XMax);
    const double y0 = BoundValue(profile.YMin), y1 = BoundValue(profile.YMax);
    std::vector<TPlanePoint> points;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            points.push_back({x0 + (i + 0.5) * (x1 - x0) / nx, y0 + (j + 0.5) * (y1 - y0) / ny});
    return points;
}

struct TDeviation {
    double MaxX = 0, MaxY = 0;  // largest |difference|, metres
    double RmsX = 0, RmsY = 0;  // root mean square, metres
};

TDeviation Compare(const std::vector<TPlanePoint>& got, const std::vector<TPlanePoint>& want) {
    TDeviation d;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double ex = got[i].X - want[i].X, ey = got[i].Y - want[i].Y;
        d.MaxX = std::max(d.MaxX, std::fabs(ex));
        d.MaxY = std::max(d.MaxY, std::fabs(ey));
        d.RmsX += ex * ex;
        d.RmsY += ey * ey;
    }
    d.RmsX = std::sqrt(d.RmsX / static_cast<double>(got.size()));
    d.RmsY = std::sqrt(d.RmsY / static_cast<double>(got.size()));
    return d;
}

void Report(const char* what, std::size_t count, const TDeviation& d) {
    std::printf("%s, %zu points: max |dx| %.4f m, max |dy| %.4f m, rms dx %.4f m, rms dy %.4f m\n",
                what, count, d.MaxX, d.MaxY, d.RmsX, d.RmsY);
    ::testing::Test::RecordProperty("max_dx_mm", static_cast<int>(std::lround(d.MaxX * 1000)));
    ::testing::Test::RecordProperty("max_dy_mm", static_cast<int>(std::lround(d.MaxY * 1000)));
    ::testing::Test::RecordProperty("rms_dx_mm", static_cast<int>(std::lround(d.RmsX * 1000)));
    ::testing::Test::RecordProperty("rms_dy_mm", static_cast<int>(std::lround(d.RmsY * 1000)));
}

// Bounds set from the measured figures (README, "Sample data": 0.153 m and 0.036 m in
// either direction, 0.5 mm and 0.1 mm on the round trip) with a margin of a fifth or
// more; they guard the sample files and the conversion against change.
struct TBounds {
    double Max, Rms;  // metres, each direction
};
constexpr TBounds Bounds1965To2000{0.19, 0.045};
constexpr TBounds Bounds2000To1965{0.19, 0.045};
constexpr TBounds BoundsRoundTrip{0.001, 0.0003};

void ExpectWithin(const TDeviation& d, TBounds b) {
    EXPECT_LE(d.MaxX, b.Max);
    EXPECT_LE(d.MaxY, b.Max);
    EXPECT_LE(d.RmsX, b.Rms);
    EXPECT_LE(d.RmsY, b.Rms);
}

class SampleFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        epsg_ = std::make_unique<TEpsgTransformation>();
        dost65_ = LoadSample(Profile1965To2000());
        dost20_ = LoadSample(Profile2000To1965());
    }
    static void TearDownTestSuite() {
        epsg_.reset();
        dost65_.reset();
        dost20_.reset();
    }

    static std::vector<TPlanePoint> Convert(const TDirectionProfile& profile, const TControlTable& table,
                                            const std::vector<TPlanePoint>& points) {
        std::vector<TPlanePoint> out;
        out.reserve(points.size());
        for (const TPlanePoint& p : points) out.push_back(TransformPoint(profile.Params, table, p.X, p.Y));
        return out;
    }

    static inline std::unique_ptr<TEpsgTransformation> epsg_;
    static inline std::unique_ptr<TControlTable> dost65_;
    static inline std::unique_ptr<TControlTable> dost20_;
};

TEST_F(SampleFiles, HoldOneFullTableEach) {
    for (const TDirectionProfile* profile : {&Profile1965To2000(), &Profile2000To1965()}) {
        SCOPED_TRACE(std::string(profile->ControlFileName));
        EXPECT_EQ(fixtures::ReadFile(ControlFilePath(DataDir, *profile)).size(), ControlCapacity * ControlRecordSize);
    }
    EXPECT_EQ(dost65_->Count, ControlCapacity);
    EXPECT_EQ(dost20_->Count, ControlCapacity);
}

TEST_F(SampleFiles, RegenerateByteForByte) {
    fixtures::TTempDir dir;
    WriteSampleFiles(DataDir + "/" + SamplePointList1965, dir.Path().string(), *epsg_);
    for (const char* name : {"dost65.bin", "dost20.bin", SamplePointList2000}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fixtures::ReadFile(dir / name) == fixtures::ReadFile(DataDir + "/" + name));
    }
}

TEST_F(SampleFiles, DerivedListKeepsTheLayoutOfEachLine) {
    const TPlanePoint a = epsg_->Forward({5530000.5, 4736000.125});
    const TPlanePoint b = epsg_->Forward({5520000.0, 4740000.0});
    char expected[200];
    std::snprintf(expected, sizeof expected, "P-1  %.1f   %.3f   opis \xC4\x85\xC4\x99\r\n7 %.0f %.0f\n", a.X, a.Y,
                  b.X, b.Y);
    std::string want = expected;
    want[want.find('.')] = ',';  // the decimal comma of x, as in the 1965 line
    EXPECT_EQ(DerivePointList2000("P-1  5530000,5   4736000.125   opis \xC4\x85\xC4\x99\r\n7 5520000 4740000\n", *epsg_),
              want);
}

TEST_F(SampleFiles, DerivedListRefusesLinesThatAreNoPointOfTheCounty) {
    const struct {
        const char* name;
        const char* list;
    } cases[] = {
        {"x not a number", "1 5530000 4736000\n2 55x0000 4736000\n"},
        {"outside the 1965 box", "1 5480000 4736000\n"},
        {"a 2000 point", "1 5670000 8395000\n"},
        {"empty line", "1 5530000 4736000\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DerivePointList2000(c.list, *epsg_), std::runtime_error);
    }
}

// Both systems are northing first: one point computed independently from the EPSG
// formulas (inverse oblique stereographic on Krassowsky, EPSG:1644 position-vector
// Helmert, Krueger's series on GRS 80) agrees with PROJ, and the polynomials agree
// with PROJ to decimetres at the centre and the corners of the 1965 box.
TEST_F(SampleFiles, OperationIsNorthingFirstAndMatchesTheEpsgFormulas) {
    const TPlanePoint centre = epsg_->Forward({5530052.40541113, 4736479.84632388});
    EXPECT_NEAR(centre.X, 5673071.5657, 0.0005);
    EXPECT_NEAR(centre.Y, 8395450.8539, 0.0005);
    const TDirectionProfile& profile = Profile1965To2000();
    const double x0 = BoundValue(profile.XMin), x1 = BoundValue(profile.XMax);
    const double y0 = BoundValue(profile.YMin), y1 = BoundValue(profile.YMax);
    for (TPlanePoint p : {TPlanePoint{5530052.40541113, 4736479.84632388}, TPlanePoint{x0, y0},
                          TPlanePoint{x0, y1}, TPlanePoint{x1, y0}, TPlanePoint{x1, y1}}) {
        SCOPED_TRACE(std::to_string(p.X) + " " + std::to_string(p.Y));
        const TPlanePoint image = epsg_->Forward(p);
        const TPlanePoint poly = PolynomialPart(profile.Params, p.X, p.Y);
        EXPECT_NEAR(image.X, poly.X, 0.5);
        EXPECT_NEAR(image.Y, poly.Y, 0.5);
        const TPlanePoint back = PolynomialPart(Profile2000To1965().Params, image.X, image.Y);
        EXPECT_NEAR(epsg_->Inverse(image).X, back.X, 0.5);
        EXPECT_NEAR(epsg_->Inverse(image).Y, back.Y, 0.5);
    }
}

// At a control point the weight 1e18 of the coincident record makes the tool's result
// the EPSG image itself (dost65) or the original 1965 point (dost20). PROJ's inverse
// of the operation misses that point by up to 0.7 mm: its datum step works through
// geocentric coordinates with the height set to zero on either ellipsoid, so forward
// and inverse do not close exactly.
TEST_F(SampleFiles, ControlPointsGiveTheEpsgResult) {
    const std::vector<TPlanePoint> points = SampleControlPoints1965();
    double worst65 = 0, worst20 = 0, worstInverse = 0;
    for (std::size_t i = 0; i < ControlCapacity; i += 37) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        ASSERT_EQ(dost65_->X[i], points[i].X);
        ASSERT_EQ(dost65_->Y[i], points[i].Y);
        const TPlanePoint image = epsg_->Forward(points[i]);
        ASSERT_EQ(dost20_->X[i], image.X);
        ASSERT_EQ(dost20_->Y[i], image.Y);

        const TPlanePoint got65 = TransformPoint(Profile1965To2000().Params, *dost65_, points[i].X, points[i].Y);
        const TPlanePoint got20 = TransformPoint(Profile2000To1965().Params, *dost20_, image.X, image.Y);
        const TPlanePoint inverse = epsg_->Inverse(image);
        worst65 = std::max({worst65, std::fabs(got65.X - image.X), std::fabs(got65.Y - image.Y)});
        worst20 = std::max({worst20, std::fabs(got20.X - points[i].X), std::fabs(got20.Y - points[i].Y)});
        worstInverse = std::max({worstInverse, std::fabs(got20.X - inverse.X), std::fabs(got20.Y - inverse.Y)});
    }
    std::printf("at control points: 1965->2000 %.1e m from PROJ; 2000->1965 %.1e m from the 1965 point, "
                "%.1e m from PROJ's inverse\n", worst65, worst20, worstInverse);
    EXPECT_LE(worst65, 1e-6);
    EXPECT_LE(worst20, 1e-6);
    EXPECT_LE(worstInverse, 0.001);
}

TEST_F(SampleFiles, From1965To2000AgainstProj) {
    const std::vector<TPlanePoint> points = GridOverBox(Profile1965To2000(), 60, 45);
    std::vector<TPlanePoint> want;
    for (const TPlanePoint& p : points) want.push_back(epsg_->Forward(p));
    const TDeviation d = Compare(Convert(Profile1965To2000(), *dost65_, points), want);
    Report("1965->2000 against PROJ", points.size(), d);
    ExpectWithin(d, Bounds1965To2000);
}

TEST_F(SampleFiles, From2000To1965AgainstProj) {
    const std::vector<TPlanePoint> points = GridOverBox(Profile2000To1965(), 60, 45);
    std::vector<TPlanePoint> want;
    for (const TPlanePoint& p : points) want.push_back(epsg_->Inverse(p));
    const TDeviation d = Compare(Convert(Profile2000To1965(), *dost20_, points), want);
    Report("2000->1965 against PROJ", points.size(), d);
    ExpectWithin(d, Bounds2000To1965);
}

TEST_F(SampleFiles, RoundTrip1965To2000To1965) {
    const std::vector<TPlanePoint> points = GridOverBox(Profile1965To2000(), 60, 45);
    const std::vector<TPlanePoint> there = Convert(Profile1965To2000(), *dost65_, points);
    const TDeviation d = Compare(Convert(Profile2000To1965(), *dost20_, there), points);
    Report("1965->2000->1965 round trip", points.size(), d);
    ExpectWithin(d, BoundsRoundTrip);
}

}  // namespace
}  // namespace transformacja

// The batch kernel against TransformPoint, bit for bit, on every SIMD target this CPU
// runs, for any point count and thread count.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "test_support.h"
#include "transformation/batch_kernel_hooks.h"
#include "transformation/conversion_threads.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {
namespace {

double BoundValue(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 1e4; }

// A table from the grid fixture whose corrections vary from point to point, as in a
// real control file.
std::unique_ptr<TControlTable> VariedTable(const TDirectionProfile& profile, std::size_t count) {
    std::vector<TControlRecord> records = fixtures::GridRecords(profile, count, 0.0, 0.0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double k = static_cast<double>(i);
        records[i].DX = 0.9 * std::sin(0.37 * k) - 0.05;
        records[i].DY = 0.7 * std::cos(1.13 * k) + 0.02;
    }
    return fixtures::TableFromRecords(records);
}

// Points the kernel must get right: control points themselves (distance 0), the four
// corners and the centre of the box, then random points in the box. The special points
// come first, so that short counts put them in the spare lanes of a last vector too.
std::vector<TPlanePoint> TestPoints(const TDirectionProfile& profile, const TControlTable& table,
                                    std::size_t total) {
    const double xMin = BoundValue(profile.XMin), xMax = BoundValue(profile.XMax);
    const double yMin = BoundValue(profile.YMin), yMax = BoundValue(profile.YMax);
    const std::size_t last = table.Count - 1;
    std::vector<TPlanePoint> points = {
        {table.X[0], table.Y[0]},
        {xMin, yMin},
        {table.X[last], table.Y[last]},
        {xMax, yMax},
        {xMin, yMax},
        {table.X[last / 2], table.Y[last / 2]},
        {xMax, yMin},
        {profile.Params.SrcX0, profile.Params.SrcY0},
        {table.X[last / 3], table.Y[last / 3]},
    };
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> x(xMin, xMax), y(yMin, yMax);
    while (points.size() < total) {
        points.push_back({x(random), y(random)});
        // Every hundredth point lies on a control point again.
        if (points.size() % 100 == 0) {
            const std::size_t i = random() % table.Count;
            points.back() = {table.X[i], table.Y[i]};
        }
    }
    points.resize(total);
    return points;
}

std::vector<TPlanePoint> Reference(const TDirectionProfile& profile, const TControlTable& table,
                                   const std::vector<TPlanePoint>& points) {
    std::vector<TPlanePoint> result;
    result.reserve(points.size());
    for (const TPlanePoint& p : points) result.push_back(TransformPoint(profile.Params, table, p.X, p.Y));
    return result;
}

// Compares the first n results with the reference starting at offset, bit for bit.
void ExpectSameBits(const std::vector<TPlanePoint>& expected, std::size_t offset,
                    const std::vector<TPlanePoint>& actual) {
    for (std::size_t k = 0; k < actual.size(); ++k) {
        const TPlanePoint& e = expected[offset + k];
        if (std::bit_cast<std::uint64_t>(e.X) != std::bit_cast<std::uint64_t>(actual[k].X) ||
            std::bit_cast<std::uint64_t>(e.Y) != std::bit_cast<std::uint64_t>(actual[k].Y)) {
            ADD_FAILURE() << "point " << offset + k << ": expected " << std::hexfloat << e.X << " "
                          << e.Y << ", got " << actual[k].X << " " << actual[k].Y;
            return;
        }
    }
}

std::vector<TPlanePoint> Convert(const TDirectionProfile& profile, const TControlTable& table,
                                 const std::vector<TPlanePoint>& points, std::size_t offset,
                                 std::size_t count, unsigned threads) {
    std::vector<TPlanePoint> out(count, TPlanePoint{-1.0, -1.0});
    TransformPoints(profile.Params, table, std::span(points).subspan(offset, count), out, threads);
    return out;
}

struct TTableCase {
    const char* name;
    const TDirectionProfile& profile;
    std::size_t controlPoints;
};

const TTableCase TableCases[] = {
    {"1965 full table", Profile1965To2000(), ControlCapacity},
    {"2000 full table", Profile2000To1965(), ControlCapacity},
    {"1965 short table", Profile1965To2000(), 1000},
    {"2000 three control points", Profile2000To1965(), 3},
    {"1965 one control point", Profile1965To2000(), 1},
};

class BatchKernelTest : public ::testing::Test {
protected:
    void TearDown() override { ForceKernelTarget(0); }
};

TEST_F(BatchKernelTest, EveryTargetMatchesTransformPointBitForBit) {
    const std::vector<TKernelTarget> targets = KernelTargets();
    ASSERT_FALSE(targets.empty());
    // Counts around every lane width (2, 4, 8) and not multiples of it; offsets move the
    // special points into different lanes.
    const std::size_t counts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 129, 1001};
    constexpr std::size_t total = 1011;
    for (const TTableCase& c : TableCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TControlTable> table = VariedTable(c.profile, c.controlPoints);
        const std::vector<TPlanePoint> points = TestPoints(c.profile, *table, total);
        const std::vector<TPlanePoint> expected = Reference(c.profile, *table, points);
        for (const TKernelTarget& target : targets) {
            SCOPED_TRACE(target.Name);
            ForceKernelTarget(target.Bits);
            ASSERT_EQ(ActiveKernelTarget().Bits, target.Bits);
            for (std::size_t count : counts) {
                for (std::size_t offset : {std::size_t{0}, std::size_t{3}, total - count}) {
                    SCOPED_TRACE(::testing::Message() << count << " points from " << offset);
                    ExpectSameBits(expected, offset, Convert(c.profile, *table, points, offset, count, 1));
                }
            }
        }
    }
}

TEST_F(BatchKernelTest, ControlPointGivesItsOwnCorrectionOnEveryTarget) {
    const TDirectionProfile& profile = Profile1965To2000();
    const std::unique_ptr<TControlTable> table = VariedTable(profile, ControlCapacity);
    const std::vector<TPlanePoint> points = {{table->X[4711], table->Y[4711]}};
    for (const TKernelTarget& target : KernelTargets()) {
        SCOPED_TRACE(target.Name);
        ForceKernelTarget(target.Bits);
        const TPlanePoint r = Convert(profile, *table, points, 0, 1, 1)[0];
        const TPlanePoint p = PolynomialPart(profile.Params, points[0].X, points[0].Y);
        EXPECT_NEAR(r.X, p.X + table->DX[4711], 1e-6);
        EXPECT_NEAR(r.Y, p.Y + table->DY[4711], 1e-6);
    }
}

TEST_F(BatchKernelTest, CoordinatesFarFromTheCountyMatchOnEveryTarget) {
    // Coordinates no real list holds: zeros, subnormals, negative and huge values, in the
    // table and in the input. Their squared distances overflow, underflow or leave the
    // range where the AVX-512 kernel takes the root with multiply-adds; the kernel must
    // notice and still agree bit for bit.
    const TDirectionProfile& profile = Profile1965To2000();
    std::unique_ptr<TControlTable> table = VariedTable(profile, 500);
    const TPlanePoint farControls[] = {{1e200, 4736000.0}, {0.0, 0.0}, {1e-160, 0.0}, {-5530000.0, 1e-300}};
    for (std::size_t k = 0; k < std::size(farControls); ++k) {
        table->X[100 * k + 7] = farControls[k].X;
        table->Y[100 * k + 7] = farControls[k].Y;
    }
    const std::vector<TPlanePoint> farPoints = {
        {5530000.0, 4736000.0}, {0.0, 0.0}, {1e-160, 1e-160}, {2e-160, 0.0}, {3e-170, -0.0},
        {-5530000.0, 0.0}, {1e-320, 4736000.0}, {5530000.0, 1e150}, {5520000.5, 4740000.25},
    };
    for (const TKernelTarget& target : KernelTargets()) {
        SCOPED_TRACE(target.Name);
        ForceKernelTarget(target.Bits);
        for (const TPlanePoint& far : farPoints) {
            // The far point among ordinary ones, in the first and in the last lanes.
            SCOPED_TRACE(::testing::Message() << far.X << " " << far.Y);
            std::vector<TPlanePoint> points = TestPoints(profile, *table, 23);
            points[0] = far;
            points[22] = far;
            ExpectSameBits(Reference(profile, *table, points), 0, Convert(profile, *table, points, 0, points.size(), 1));
        }
    }
}

// Square roots whose rounding is hardest to get right: roots just beside a midpoint
// between two doubles, exact squares, powers of two and their neighbours, the ends of
// the range, random values of every exponent, and values outside the range.
std::vector<double> HardSquareRoots() {
    std::vector<double> s;
    std::mt19937_64 random(7);
    auto step = [](double v, int k) {
        for (; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
        for (; k < 0; ++k) v = std::nextafter(v, 0.0);
        return v;
    };
    std::uniform_int_distribution<int> exponent(-450, 448);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int n = 0; n < 100000; ++n) {
        const double y = std::ldexp(mantissa(random), exponent(random));
        // y * next(y) rounds to a neighbour of the square of the midpoint above y.
        const double nearMidpoint = y * std::nextafter(y, HUGE_VAL);
        for (int k = -2; k <= 2; ++k) s.push_back(step(nearMidpoint, k));
        // A root of 26 bits squares exactly.
        const double exactRoot = std::ldexp(std::floor(std::ldexp(mantissa(random), 25)), exponent(random) - 25);
        for (int k = -1; k <= 1; ++k) s.push_back(step(exactRoot * exactRoot, k));
    }
    for (int e = -904; e <= 899; ++e)
        for (int k = -3; k <= 3; ++k) s.push_back(step(std::ldexp(1.0, e), k));
    std::uniform_int_distribution<std::uint64_t> bits(std::bit_cast<std::uint64_t>(0x1p-904),
                                                      std::bit_cast<std::uint64_t>(0x1p899));
    for (int n = 0; n < 500000; ++n) s.push_back(std::bit_cast<double>(bits(random)));
    for (double v : {0.0, 5e-324, 1e-310, 0x1p-905, 0x1p900, 1e300, HUGE_VAL}) s.push_back(v);
    // Whole vectors of each lane count, so that no value falls to a scalar remainder.
    while (s.size() % 64 != 0) s.push_back(2.0);
    return s;
}

TEST_F(BatchKernelTest, SquareRootIsTheCorrectlyRoundedOneOnEveryTarget) {
    const std::vector<double> s = HardSquareRoots();
    std::vector<double> roots(s.size());
    for (const TKernelTarget& target : KernelTargets()) {
        SCOPED_TRACE(target.Name);
        ForceKernelTarget(target.Bits);
        std::fill(roots.begin(), roots.end(), -1.0);
        KernelSquareRoots(s, roots);
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < s.size(); ++k) {
            if (std::bit_cast<std::uint64_t>(roots[k]) != std::bit_cast<std::uint64_t>(std::sqrt(s[k])) &&
                ++wrong <= 5) {
                ADD_FAILURE() << std::hexfloat << "sqrt(" << s[k] << ") = " << std::sqrt(s[k])
                              << ", kernel gives " << roots[k];
            }
        }
        EXPECT_EQ(wrong, 0u) << "of " << s.size();
    }
}

TEST_F(BatchKernelTest, ResultsDoNotDependOnTheThreadCount) {
    for (const TTableCase& c : {TableCases[0], TableCases[1]}) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TControlTable> table = VariedTable(c.profile, c.controlPoints);
        const std::vector<TPlanePoint> points = TestPoints(c.profile, *table, 2003);
        const std::vector<TPlanePoint> expected = Reference(c.profile, *table, points);
        for (unsigned threads : {1u, 2u, 7u, 0u, 64u}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            ExpectSameBits(expected, 0, Convert(c.profile, *table, points, 0, points.size(), threads));
        }
    }
}

TEST_F(BatchKernelTest, WritesNoMorePointsThanTheOutputHolds) {
    const TDirectionProfile& profile = Profile2000To1965();
    const std::unique_ptr<TControlTable> table = VariedTable(profile, 50);
    const std::vector<TPlanePoint> points = TestPoints(profile, *table, 300);
    const std::vector<TPlanePoint> expected = Reference(profile, *table, points);
    std::vector<TPlanePoint> out(200, TPlanePoint{-1.0, -1.0});
    TransformPoints(profile.Params, *table, points, std::span(out).first(130), 4);
    ExpectSameBits(expected, 0, std::vector<TPlanePoint>(out.begin(), out.begin() + 130));
    for (std::size_t k = 130; k < out.size(); ++k) {
        ASSERT_EQ(out[k].X, -1.0) << k;
        ASSERT_EQ(out[k].Y, -1.0) << k;
    }
    TransformPoints(profile.Params, *table, std::span<const TPlanePoint>(), out, 4);
    EXPECT_EQ(out[0].X, expected[0].X);
}

TEST_F(BatchKernelTest, ForcedTargetsReportTheirLanes) {
    for (const TKernelTarget& target : KernelTargets()) {
        SCOPED_TRACE(target.Name);
        ForceKernelTarget(target.Bits);
        const TKernelTarget active = ActiveKernelTarget();
        EXPECT_EQ(active.Name, target.Name);
        EXPECT_GE(active.Lanes, 1u);
    }
    ForceKernelTarget(0);
    EXPECT_EQ(ActiveKernelTarget().Bits, KernelTargets().front().Bits);
}

// Two conversions may be under way at once, the second served as the threads finish the
// first; a third is refused until the first is done.
TEST(ConversionThreads, ThirdConversionOnBusyThreadsIsRefused) {
    const TDirectionProfile& profile = Profile1965To2000();
    const std::unique_ptr<TControlTable> table = VariedTable(profile, 50);
    const std::vector<TPlanePoint> points = TestPoints(profile, *table, 5000);
    const std::vector<TPlanePoint> expected = Reference(profile, *table, points);
    std::vector<TPlanePoint> first(points.size()), second(points.size()), third(points.size());
    for (unsigned helperCount : {0u, 3u}) {
        SCOPED_TRACE(helperCount);
        TConversionThreads helpers(helperCount);
        TPointConversion one(profile.Params, *table, points, first, helpers);
        TPointConversion two(profile.Params, *table, points, second, helpers);
        EXPECT_THROW(TPointConversion(profile.Params, *table, points, third, helpers), std::logic_error);
        one.Finish();
        // Once the first has finished, the threads take a third beside the second.
        TPointConversion three(profile.Params, *table, points, third, helpers);
        three.Finish();
        two.Finish();
        ExpectSameBits(expected, 0, first);
        ExpectSameBits(expected, 0, second);
        ExpectSameBits(expected, 0, third);
    }
}

// The threads start one after another while the caller goes on: conversions begun at
// once, before, while and after they join, give the same bits and end, and threads
// still starting are stopped whole.
TEST(ConversionThreads, ConversionsBegunWhileTheThreadsStartAreDoneWhole) {
    const TDirectionProfile& profile = Profile1965To2000();
    const std::unique_ptr<TControlTable> table = VariedTable(profile, 50);
    const std::vector<TPlanePoint> points = TestPoints(profile, *table, 2000);
    const std::vector<TPlanePoint> expected = Reference(profile, *table, points);
    std::vector<TPlanePoint> first(points.size()), second(points.size());
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TConversionThreads helpers(7);
        for (int k = 0; k < 3; ++k) {
            TPointConversion one(profile.Params, *table, points, first, helpers);
            TPointConversion two(profile.Params, *table, points, second, helpers);
            one.Finish();
            two.Finish();
            ExpectSameBits(expected, 0, first);
            ExpectSameBits(expected, 0, second);
        }
    }
    for (int round = 0; round < 40; ++round) TConversionThreads stoppedAtOnce(7);
}

TEST(ControlTable, HoldsAtMostItsCapacity) {
    auto table = std::make_unique<TControlTable>();
    SetControlCount(*table, ControlCapacity);
    EXPECT_EQ(table->Count, ControlCapacity);
    EXPECT_THROW(SetControlCount(*table, ControlCapacity + 1), std::length_error);
    EXPECT_EQ(table->Count, ControlCapacity);
}

}  // namespace
}  // namespace transformacja

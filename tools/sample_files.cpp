/*
 * Builds the sample control points, derives both control files and the 2000 point list from them
 * through TEpsgTransformation, and writes the three outputs. WriteSampleFiles drives the work: it
 * first turns the 1965 list into its 2000 copy line by line, then generates a jittered grid and
 * stores, for each point, what the polynomial of either direction leaves over. Both halves take
 * their boxes and polynomials from the same two direction profiles. Nothing is kept between calls,
 * and the random generator is local and freshly seeded, so repeated runs give the same points.
 */
#include "sample_files.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "files/point_line.h"
#include "platform/paths.h"
#include "transformation/direction_profile.h"

namespace transformacja {

namespace {

// GridRows and LongRowPoints must together give ControlCapacity points: 59 even rows of 87 and 58
// odd rows of 86 make 5133 + 4988 = 10121.
constexpr int GridRows = 117;        // along the northing
constexpr int LongRowPoints = 87;    // even rows; odd rows hold one less, offset by half
constexpr double Margin = 3000.0;    // metres around the 1965 box
// Below 0.5, so a point cannot leave its own cell: two neighbours in a row stay at least 1 - 2 *
// 0.3 = 0.4 of a step apart.
constexpr double Jitter = 0.3;       // at most this fraction of the spacing off the node
constexpr std::uint64_t Seed = 19652000;
constexpr double MaxResidual = 5.0;  // metres

// Bounds are held as whole ten-thousandths, so 12345000 becomes 1234.5.
double BoundValue(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 1e4; }

double RoundToMillimetres(double v) { return std::round(v * 1000.0) / 1000.0; }

// A uniform number in [-1, 1) from the raw 64-bit output, whose sequence the standard
// fixes for every implementation (the distribution classes are not portable).
double Symmetric(std::mt19937_64& random) {
    // Dropping 11 of the 64 bits leaves 53, which a double holds exactly; scaling by 2^-53 then
    // gives a value in [0, 1) without rounding up to 1.
    const double unit = static_cast<double>(random() >> 11) * 0x1p-53;
    return 2.0 * unit - 1.0;
}

void CheckResidual(double residual, const char* file, std::size_t index) {
    // Written as a negated <= so that a NaN residual, for which every comparison is false, also
    // raises the error.
    if (!(std::fabs(residual) <= MaxResidual))
        throw std::runtime_error(std::string(file) + ": residual " + std::to_string(residual) +
                                 " m at record " + std::to_string(index + 1) +
                                 "; wrong operation or axis order");
}

std::string ReadWholeFile(const std::string& path) {
    // Binary mode keeps carriage returns, which DerivePointList2000 copies to its output.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also sees errors that appear only when the
    // last bytes reach the disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// v with the decimals and the decimal mark of the coordinate text it replaces.
std::string FormatLike(std::string_view original, double v) {
    const std::size_t mark = original.find_first_of(".,");
    // The characters after the mark give the precision: "1234,50" has its mark at 4 and size 7, so
    // 7 - 4 - 1 = 2 decimals.
    const int decimals = mark == std::string_view::npos ? 0 : static_cast<int>(original.size() - mark - 1);
    // to_chars rounds the exact binary value, like printf in the C locale, but never
    // follows the locale.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) throw std::runtime_error("cannot format " + std::to_string(v));
    std::string text(buffer, written.ptr);
    // With no decimals to_chars writes no point, so the search below may find nothing and the text
    // stays as it is.
    if (mark != std::string_view::npos && original[mark] == ',') {
        const std::size_t point = text.find('.');
        if (point != std::string::npos) text[point] = ',';
    }
    return text;
}

// Replaces only the x and y texts of one line, given without its line end, and copies everything
// around them byte for byte. The error carries the line number, counted from 1.
std::string DeriveLine(std::string_view line, std::size_t lineNumber, const TEpsgTransformation& epsg) {
    auto fail = [lineNumber](const std::string& why) {
        return std::runtime_error("line " + std::to_string(lineNumber) + ": " + why);
    };
    const TParseResult parsed = ParsePointLine(line);
    const TPointLine* point = std::get_if<TPointLine>(&parsed);
    if (point == nullptr) throw fail("not a point \"nr x y tekst\"");
    const TDirectionProfile& forward = Profile1965To2000();
    if (!PassesSystemTest(forward, point->Y) || !InBox(forward, point->X, point->Y))
        throw fail("outside the 1965 box");

    // The fields exactly where ParsePointLine found them: number, spaces, x, spaces, y.
    const std::size_t numberEnd = line.find(' ');
    // A search that starts from npos gives npos again, so a missing field anywhere carries through
    // to yBegin, and the single test below catches it.
    const std::size_t xBegin = line.find_first_not_of(' ', numberEnd);
    const std::size_t xEnd = line.find(' ', xBegin);
    const std::size_t yBegin = line.find_first_not_of(' ', xEnd);
    if (numberEnd == 0 || yBegin == std::string_view::npos)
        throw fail("expected a number, x and y separated by spaces");
    std::size_t yEnd = line.find(' ', yBegin);
    // A line may end right after y; the size, unlike npos, is a valid start for the last substr,
    // which is then empty.
    if (yEnd == std::string_view::npos) yEnd = line.size();
    // FormatLike counts every character after the mark as a decimal, so "1.5e3" would be taken to
    // have three.
    if (line.substr(xBegin, xEnd - xBegin).find_first_of("eE") != std::string_view::npos ||
        line.substr(yBegin, yEnd - yBegin).find_first_of("eE") != std::string_view::npos)
        throw fail("coordinates with exponents are not copied");

    const TPlanePoint image = epsg.Forward({point->X, point->Y});
    std::string out(line.substr(0, xBegin));
    out += FormatLike(line.substr(xBegin, xEnd - xBegin), image.X);
    out += line.substr(xEnd, yBegin - xEnd);
    out += FormatLike(line.substr(yBegin, yEnd - yBegin), image.Y);
    out += line.substr(yEnd);

    // The finished text is parsed again, so the box test applies to the rounded coordinates a
    // reader of the list will get, not to the unrounded image.
    const TParseResult check = ParsePointLine(out);
    const TPointLine* written = std::get_if<TPointLine>(&check);
    const TDirectionProfile& backward = Profile2000To1965();
    if (written == nullptr || !PassesSystemTest(backward, written->Y) ||
        !InBox(backward, written->X, written->Y))
        throw fail("its 2000 image lies outside the 2000 box");
    return out;
}

}  // namespace

std::vector<TPlanePoint> SampleControlPoints1965() {
    const TDirectionProfile& profile = Profile1965To2000();
    const double x0 = BoundValue(profile.XMin) - Margin;
    const double y0 = BoundValue(profile.YMin) - Margin;
    // The box with its margins is cut into equal cells. Long rows have nodes at 0.5 to 86.5 steps
    // and short rows at 1.0 to 86.0, so even with jitter every point stays inside.
    const double xStep = (BoundValue(profile.XMax) + Margin - x0) / GridRows;
    const double yStep = (BoundValue(profile.YMax) + Margin - y0) / LongRowPoints;

    std::mt19937_64 random(Seed);
    std::vector<TPlanePoint> points;
    points.reserve(ControlCapacity);
    for (int row = 0; row < GridRows; ++row) {
        const bool longRow = row % 2 == 0;
        const int count = longRow ? LongRowPoints : LongRowPoints - 1;
        const double offset = longRow ? 0.5 : 1.0;
        for (int column = 0; column < count; ++column) {
            // The draws are separate statements, northing first, because their order decides which
            // number each coordinate gets; swapping them or the loops changes the output.
            const double jx = Jitter * Symmetric(random);
            const double jy = Jitter * Symmetric(random);
            const double x = x0 + (row + 0.5 + jx) * xStep;
            const double y = y0 + (column + offset + jy) * yStep;
            points.push_back({RoundToMillimetres(x), RoundToMillimetres(y)});
        }
    }
    if (points.size() != ControlCapacity) throw std::logic_error("control grid is not 10121 points");
    return points;
}

TSampleControlFiles BuildSampleControlFiles(const TEpsgTransformation& epsg,
                                            const std::vector<TPlanePoint>& points1965) {
    const TPolynomialParams& forward = Profile1965To2000().Params;
    const TPolynomialParams& backward = Profile2000To1965().Params;
    TSampleControlFiles files;
    files.Dost65.reserve(points1965.size());
    files.Dost20.reserve(points1965.size());
    for (std::size_t i = 0; i < points1965.size(); ++i) {
        // Record i of both files describes the same point, once from each side. The residual is
        // target minus polynomial, so adding it back to the polynomial at x, y restores the
        // target.
        const TPlanePoint p = points1965[i];
        const TPlanePoint image = epsg.Forward(p);
        const TPlanePoint poly65 = PolynomialPart(forward, p.X, p.Y);
        const TPlanePoint poly20 = PolynomialPart(backward, image.X, image.Y);
        const TControlRecord r65{p.X, p.Y, image.X - poly65.X, image.Y - poly65.Y};
        const TControlRecord r20{image.X, image.Y, p.X - poly20.X, p.Y - poly20.Y};
        CheckResidual(r65.DX, "dost65.bin", i);
        CheckResidual(r65.DY, "dost65.bin", i);
        CheckResidual(r20.DX, "dost20.bin", i);
        CheckResidual(r20.DY, "dost20.bin", i);
        files.Dost65.push_back(r65);
        files.Dost20.push_back(r20);
    }
    return files;
}

std::string DerivePointList2000(std::string_view list1965, const TEpsgTransformation& epsg) {
    std::string out;
    std::size_t lineNumber = 0;
    while (!list1965.empty()) {
        ++lineNumber;
        const std::size_t newline = list1965.find('\n');
        // With no newline left, the count is npos and substr takes the whole rest, so a last line
        // without a line end is still handled.
        std::string_view line = list1965.substr(0, newline);
        std::string_view ending = newline == std::string_view::npos ? "" : "\n";
        // The carriage return is taken off before parsing and put back through ending, so "\r\n"
        // and "\n" lines can be mixed in one list. A blank line is not skipped: DeriveLine rejects
        // it.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ending = newline == std::string_view::npos ? "\r" : "\r\n";
        }
        out += DeriveLine(line, lineNumber, epsg);
        out += ending;
        list1965.remove_prefix(newline == std::string_view::npos ? list1965.size() : newline + 1);
    }
    return out;
}

void WriteSampleFiles(const std::string& pointList1965Path, const std::string& outDir,
                      const TEpsgTransformation& epsg) {
    // The list and all residuals are computed before the first write, so a bad line or a failed
    // residual check leaves the files in outDir untouched. A failed write, however, can leave the
    // earlier files already replaced.
    const std::string list2000 = DerivePointList2000(ReadWholeFile(pointList1965Path), epsg);
    const TSampleControlFiles files = BuildSampleControlFiles(epsg, SampleControlPoints1965());
    const std::string dir = outDir + PathSeparator;
    WriteWholeFile(dir + std::string(Profile1965To2000().ControlFileName), EncodeControlFile(files.Dost65));
    WriteWholeFile(dir + std::string(Profile2000To1965().ControlFileName), EncodeControlFile(files.Dost20));
    WriteWholeFile(dir + SamplePointList2000, list2000);
}

}  // namespace transformacja

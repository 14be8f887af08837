#pragma once
// The sample control files and point lists shipped in data/, derived from the EPSG
// transformation of the county (epsg_transformation.h). Everything here is
// deterministic: the same PROJ build gives the same bytes on every run.

#include <string>
#include <string_view>
#include <vector>

#include "epsg_transformation.h"
#include "files/control_file.h"

namespace transformacja {

// Name of the 1965 sample point list, the generator's one input, and of the 2000
// list it derives from it.
inline constexpr const char* SamplePointList1965 = "punkty_1965.txt";
inline constexpr const char* SamplePointList2000 = "punkty_2000.txt";

// The ControlCapacity control points in 1965 coordinates, in file order: a staggered
// grid of 117 rows (northing) of alternately 87 and 86 points (easting) over the 1965
// box and a 3 km margin around it, each point moved off its grid node by a
// pseudo-random fraction of the spacing from a fixed seed, and rounded to millimetres.
// The margin also covers the corners of the 2000 box, which lie up to 2.7 km outside
// the 1965 box once mapped back.
std::vector<TPlanePoint> SampleControlPoints1965();

struct TSampleControlFiles {
    // dost65.bin: x, y in 1965; dx, dy = EPSG image minus the 1965 -> 2000 polynomial.
    std::vector<TControlRecord> Dost65;
    // dost20.bin: x, y = the EPSG images in 2000; dx, dy = the 1965 point minus the
    // 2000 -> 1965 polynomial of its image.
    std::vector<TControlRecord> Dost20;
};

// Both control files for the control points given. Raises std::runtime_error when a
// residual exceeds 5 m, which would mean a wrong operation or swapped axes: the
// polynomials agree with the EPSG transformation to decimetres.
TSampleControlFiles BuildSampleControlFiles(const TEpsgTransformation& epsg,
                                            const std::vector<TPlanePoint>& points1965);

// The 2000 point list of a 1965 one: every line keeps its number, separators,
// remainder and line end, and its x and y are replaced by their EPSG images written
// with as many decimals and the same decimal mark (full stop or comma) as in the 1965
// line. Raises std::runtime_error, naming the line, when a line does not read as a
// point or lies outside the box of either direction.
std::string DerivePointList2000(std::string_view list1965, const TEpsgTransformation& epsg);

// Writes dost65.bin, dost20.bin and punkty_2000.txt into outDir from the 1965 list at
// pointList1965Path. Raises std::runtime_error when a file cannot be read or written.
void WriteSampleFiles(const std::string& pointList1965Path, const std::string& outDir,
                      const TEpsgTransformation& epsg);

}  // namespace transformacja

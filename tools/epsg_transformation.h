#pragma once
// The published EPSG transformation of the county, from the 1965 system (EPSG:3120,
// Pulkovo 1942(58) / Poland zone I) to the 2000 system (EPSG:2179, ETRF2000-PL /
// CS2000/24, zone 8), evaluated with PROJ. Used only by the sample-data generator and
// its accuracy check; the tool itself never links PROJ.

#include <string>

#include "transformation/point_transformation.h"

struct pj_ctx;
struct PJconsts;

namespace transformacja {

// The one datum step the generator accepts: "Pulkovo 1942(58) to ETRS89 (1)", a
// seven-parameter Helmert transformation of the 1-metre class, needing no grid file.
inline constexpr const char* EpsgDatumStepCode = "1644";

// One PROJ context with the chosen operation, owned by the object. Both systems keep
// their official axis order, x the northing and y the easting, in metres.
class TEpsgTransformation {
public:
    // Asks PROJ, offline, for every operation from EPSG:3120 to EPSG:2179 over Poland
    // and takes the one whose datum step is EPSG:1644; raises std::runtime_error when
    // PROJ offers no such operation.
    TEpsgTransformation();
    ~TEpsgTransformation();
    TEpsgTransformation(const TEpsgTransformation&) = delete;
    TEpsgTransformation& operator=(const TEpsgTransformation&) = delete;

    // 1965 -> 2000. Raises std::runtime_error when PROJ fails on the point.
    TPlanePoint Forward(TPlanePoint p1965) const;
    // 2000 -> 1965, the inverse of the same operation.
    TPlanePoint Inverse(TPlanePoint p2000) const;

    // The operation's name, its stated accuracy and its PROJ pipeline, for the record.
    const std::string& Description() const noexcept { return description_; }

private:
    TPlanePoint Apply(TPlanePoint p, int direction) const;

    pj_ctx* context_ = nullptr;
    PJconsts* operation_ = nullptr;
    std::string description_;
};

}  // namespace transformacja

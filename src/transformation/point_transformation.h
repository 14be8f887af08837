#pragma once
// Mapping one point from a direction's source system to its target system: a quadratic
// conformal polynomial plus an inverse-distance-weighted correction from control points.

#include <array>
#include <cstddef>

#include "transformation/direction_profile.h"

namespace transformacja {

inline constexpr std::size_t ControlCapacity = 10121;

// Control points of one direction as four parallel arrays; slot i of the text
// (1-based) is index i - 1 here. X, Y are source coordinates, DX, DY the corrections
// to add to the polynomial's result, all in metres. Only the first Count slots hold data.
struct TControlTable {
    alignas(64) std::array<double, ControlCapacity> X{};
    alignas(64) std::array<double, ControlCapacity> Y{};
    alignas(64) std::array<double, ControlCapacity> DX{};
    alignas(64) std::array<double, ControlCapacity> DY{};
    std::size_t Count = 0;
};

struct TPlanePoint {
    double X;  // northing, metres
    double Y;  // easting, metres
};

// The polynomial term alone: (Xp, Yp) in the target system for the source point (x, y).
TPlanePoint PolynomialPart(const TPolynomialParams& params, double x, double y);

// The full mapping: the polynomial term plus the mean of the table's corrections over
// its Count points weighted by the inverse plane distance from (x, y), summed in slot
// order. A control point at distance 0 takes the weight 1e18. Needs Count >= 1 and a
// finite input; the result is then finite and exactly reproducible.
TPlanePoint TransformPoint(const TPolynomialParams& params, const TControlTable& table,
                           double x, double y);

}  // namespace transformacja

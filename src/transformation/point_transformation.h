#pragma once
// Mapping one point from a direction's source system to its target system: a quadratic
// conformal polynomial plus an inverse-distance-weighted correction from control points.

#include <array>
#include <cstddef>

#include "transformation/direction_profile.h"

namespace transformacja {

inline constexpr std::size_t ControlCapacity = 10121;

// Control points of one direction as four parallel arrays; control point i, counted
// from 1 in the documented order of operations, is index i - 1 here. X, Y are source
// coordinates, DX, DY the corrections to add to the polynomial's result, all in metres.
// Only the first Count slots hold data, and Count <= ControlCapacity always: set it with
// SetControlCount, which refuses more.
struct TControlTable {
    alignas(64) std::array<double, ControlCapacity> X{};
    alignas(64) std::array<double, ControlCapacity> Y{};
    alignas(64) std::array<double, ControlCapacity> DX{};
    alignas(64) std::array<double, ControlCapacity> DY{};
    std::size_t Count = 0;
};

// Sets table.Count; a count above ControlCapacity is a logic error of the caller and
// raises std::length_error, leaving the table as it was.
void SetControlCount(TControlTable& table, std::size_t count);

struct TPlanePoint {
    double X;  // northing, metres
    double Y;  // easting, metres
};

// The polynomial term alone: (Xp, Yp) in the target system for the source point (x, y).
TPlanePoint PolynomialPart(const TPolynomialParams& params, double x, double y);

// The full mapping: the polynomial term plus the mean of the table's corrections over
// its Count points weighted by the inverse plane distance from (x, y), summed in slot
// order. A control point at distance 0 takes the weight 1e18. Needs Count >= 1 and a
// finite input; the result is exactly reproducible, and finite unless the control data
// are so extreme that every weight is 0 or a sum overflows (callers check).
TPlanePoint TransformPoint(const TPolynomialParams& params, const TControlTable& table,
                           double x, double y);

}  // namespace transformacja

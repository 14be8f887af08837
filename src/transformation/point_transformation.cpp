#include "transformation/point_transformation.h"

#include <cmath>
#include <stdexcept>

namespace transformacja {

void SetControlCount(TControlTable& table, std::size_t count) {
    if (count > ControlCapacity) throw std::length_error("a control table holds at most 10121 points");
    table.Count = count;
}

TPlanePoint PolynomialPart(const TPolynomialParams& p, double x, double y) {
    // The real and imaginary parts of (A0 + iB0) + (A1 + iB1) z + (A2 + iB2) z^2 with
    // z = u + iv, added from left to right exactly in this order.
    const double u = (x - p.SrcX0) * p.Scale;
    const double v = (y - p.SrcY0) * p.Scale;
    const double uuMinusVv = u * u - v * v;
    const double xp = p.A1 * u + p.A0 - p.B1 * v + uuMinusVv * p.A2 - (p.B2 * 2) * u * v + p.DstX0;
    const double yp = p.A1 * v + p.B0 + p.B1 * u + (p.A2 * 2) * u * v + uuMinusVv * p.B2 + p.DstY0;
    return {xp, yp};
}

TPlanePoint TransformPoint(const TPolynomialParams& params, const TControlTable& table,
                           double x, double y) {
    const TPlanePoint poly = PolynomialPart(params, x, y);
    double sumDX = 0.0, sumDY = 0.0, sumW = 0.0;
    for (std::size_t i = 0; i < table.Count; ++i) {
        const double dx = x - table.X[i];
        const double dy = y - table.Y[i];
        double d = std::sqrt(dx * dx + dy * dy);
        if (d == 0.0) d = 1e-18;
        const double w = 1.0 / d;
        sumDX = w * table.DX[i] + sumDX;
        sumDY = w * table.DY[i] + sumDY;
        sumW = w + sumW;
    }
    return {sumDX / sumW + poly.X, sumDY / sumW + poly.Y};
}

}  // namespace transformacja

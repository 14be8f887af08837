#pragma once
// One line of a result file: the number text, x and y with three decimals in fields of
// 11, and the remainder text, as the profile lays it out.

#include <string>
#include <string_view>

#include "files/point_line.h"
#include "transformation/direction_profile.h"

namespace transformacja {

// Appends v rounded from its exact binary value to three decimals, ties away from
// zero, with a full stop whatever the locale, right-aligned in 11 characters (longer
// texts are written whole). Non-finite values are written as "nan" or "inf".
void AppendCoordinate(std::string& out, double v);

// Appends the result line of one input line, without its line end.
void AppendResultLine(std::string& out, const TDirectionProfile& profile, const TPointLine& line,
                      double xout, double yout);

// The same line from the texts of the input line as they lie in it.
void AppendResultLine(std::string& out, const TDirectionProfile& profile, std::string_view numberText,
                      double xout, double yout, std::string_view remainder);

// The result line of one input line, without its line end.
std::string FormatResultLine(const TDirectionProfile& profile, const TPointLine& line,
                             double xout, double yout);

}  // namespace transformacja

#pragma once
// The map of a control-file check, as SVG text: one panel a system with its county box,
// the grid's closure as a shaded field, the control points coloured by the size of
// their correction, the corrections as vectors, the flagged records marked; a title
// with the files' names and the start of their SHA-256, and legends in millimetres.
// Each control point of a file is one <circle> element of the group "punkty-1965" or
// "punkty-2000", which holds nothing else.

#include <string>

#include "check/control_check.h"

namespace transformacja {

// The SVG document, UTF-8, valid XML; about 1 MB for two files of 10121 points.
std::string CorrectionMapSvg(const TControlCheck& check);

}  // namespace transformacja

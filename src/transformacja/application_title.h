#pragma once
// The application title, the caption of every box of the program.

#include <QString>

namespace transformacja {

// The executable's file name without its directory, cut before its first full stop,
// every letter after the first in lower case: "/opt/bin/TRANSFORM.EXE" gives
// "Transform", "a.b.c" gives "a". The first letter is kept as it is.
QString ApplicationTitle(const QString& executablePath);

}  // namespace transformacja

#pragma once
// "transformacja-cli sprawdz [--katalog DIR] [--mapa FILE.svg]": the control-file check
// of a folder, its report on standard output and, when asked, its map.

#include <string>

namespace transformacja {

// Checks the control files of baseDir (empty: a current directory that cannot be told)
// on threads threads (0: every core), prints the report on standard output and writes
// the map to mapPath unless it is empty; mapPath "-" puts the map on standard output
// and the report on standard error. Returns the exit status: the verdict (0, 1 or 2),
// or 2 when the report or the map could not be written.
int RunControlCheck(const std::string& baseDir, const std::string& mapPath, unsigned threads);

}  // namespace transformacja

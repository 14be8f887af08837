#pragma once
// Where the check's report and map are saved, by both front ends: the command line's
// --mapa and the window's "Zapisz raport…" and "Zapisz mapę…".

#include <string>
#include <string_view>

namespace transformacja {

// Writes bytes to path whole or not at all: until they are whole on the disk the name
// holds what it held before. A path that is one of baseDir's control files (through a
// link or a second name too) raises "I/O error 32" before anything is written: the check
// never takes their place. Other failures raise their TFileError.
void WriteCheckOutput(const std::string& path, const std::string& baseDir, std::string_view bytes);

}  // namespace transformacja

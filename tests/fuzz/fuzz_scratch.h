#pragma once
// A scratch folder of one fuzzing process, under $TMPDIR (or /tmp), where a target
// writes each input to the fixed file path that the code under test reads by path.

#include <string>

namespace transformacja::fuzz {

// The folder, created at the first call: "$TMPDIR/transformacja-fuzz-PID". Removed,
// with what it holds, when the process exits normally.
const std::string& ScratchDir();

// Replaces the file at path with exactly size bytes of data; aborts on any failure,
// since a target that cannot write its input tests nothing.
void WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size);

}  // namespace transformacja::fuzz

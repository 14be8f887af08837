#pragma once
// The sample control files that come with the program (data/: made from the published
// EPSG transformation, of the 0.1 m class), known by their SHA-256 so that nothing
// takes them for an office's own.

#include <string>
#include <string_view>

#include "run/ending_detail.h"
#include "transformation/point_transformation.h"

namespace transformacja {

// What the check, the window and every closing box of a run on a sample say of it.
inline constexpr std::string_view SampleNotice = "to przykładowe pliki sterujące: nie do prac geodezyjnych";

// Whether sha256Hex (64 lower-case hexadecimal digits) is the digest of either sample:
// the 1965 sample under the 2000 name is a sample too.
bool IsSampleDigest(std::string_view sha256Hex);

// Whether table holds the records of a sample, as a run loaded them.
bool IsSampleControlTable(const TControlTable& table);

// Whether either control file of baseDir is a sample, read as a run finds it; a file
// missing or unreadable is none.
bool HoldsSampleControlFile(const std::string& baseDir);

// Adds SampleNotice to the detail of a closing box: "przeliczono 2 punkty; to
// przykładowe pliki sterujące: nie do prac geodezyjnych".
void AddSampleNotice(TEndingDetail& detail);

}  // namespace transformacja

#pragma once
// Control files: flat sequences of 32-byte records of four little-endian IEEE doubles
// (x, y in the source system; dx, dy corrections in the target system), no header.

#include <string>
#include <vector>

#include "platform/system_file.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {

inline constexpr std::size_t ControlRecordSize = 32;

// One decoded record of a control file.
struct TControlRecord {
    double X, Y, DX, DY;
};

// Decodes one record from its 32 bytes, byte order explicit.
TControlRecord DecodeControlRecord(const unsigned char* bytes);

// The bytes of a control file holding these records, in order, little-endian.
std::string EncodeControlFile(const std::vector<TControlRecord>& records);

// baseDir, one separator, the profile's control file name (a root gives "//name").
// baseDir is the start folder's path now (FolderPathNow), should it have been renamed
// since the program took it.
std::string ControlFilePath(const std::string& baseDir, const TDirectionProfile& profile);

// True when a regular file (through links) exists at ControlFilePath; a directory of
// that name or a dangling link counts as missing. An empty baseDir stands for a start
// directory the system could not tell, where no control file can be found. A file that
// cannot be told for lack of rights on a folder on the way (a start folder that lost
// its search permission) is no missing file: raises "File access denied" naming
// baseDir, located at the control file's opening.
bool ControlFileExists(const std::string& baseDir, const TDirectionProfile& profile);

// Opens the control file for reading only; raises TFileError when it cannot be opened.
TSystemFile OpenControlFile(const std::string& baseDir, const TDirectionProfile& profile);

// Fills table from the file's current position to its end, in file order: the first
// ControlCapacity records are kept, further records and the bytes of an incomplete last
// record are ignored. A file of fewer than ControlCapacity whole records (cut short, or
// a copy still being made) raises "Read beyond end of file" with RecordsFound() set,
// since its corrections would be off everywhere; a read failure raises its TFileError.
// The values are not judged here: whether they can be the direction's control points
// at all (finite, coordinates, of the right system, plausible corrections) is the
// check's classification (check/control_classification.h), which a run applies to the
// table before its first point.
void LoadControlTable(TSystemFile& file, TControlTable& table);

}  // namespace transformacja

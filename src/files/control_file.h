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
std::string ControlFilePath(const std::string& baseDir, const TDirectionProfile& profile);

// True when a regular file (through links) exists at ControlFilePath; a directory of
// that name or a dangling link counts as missing. An empty baseDir stands for a start
// directory the system could not tell, where no control file can be found.
bool ControlFileExists(const std::string& baseDir, const TDirectionProfile& profile);

// Opens the control file for reading only; raises TFileError when it cannot be opened.
TSystemFile OpenControlFile(const std::string& baseDir, const TDirectionProfile& profile);

// Fills table from the file's current position to its end, in file order: at most
// ControlCapacity records are kept, further records and the bytes of an incomplete last
// record are ignored. A file with no complete record raises "Read beyond end of file",
// since no correction can be computed from it; a record holding a NaN or an infinity (a
// damaged file) raises "Invalid numeric input", since every point would come out
// non-finite; a read failure raises its TFileError.
void LoadControlTable(TSystemFile& file, TControlTable& table);

}  // namespace transformacja

#pragma once
// A path as the Win32 file calls take it: UTF-16, and once it is long in the \\?\ form
// (\\?\UNC\ for a share), which opens a path of any length the file system holds,
// whether or not the system's long paths are enabled. Windows' own, for the system
// layer's Windows files.

#include <optional>
#include <string>

namespace transformacja {

// path for a Win32 call; nothing for a path that is no valid name: not UTF-8, holding
// a NUL, naming a file's stream (NamesFileStream) or longer than the system takes
// (PathLengthFault). A path shorter than MAX_PATH goes as it is, so that the system reads
// it as it always has (its devices, its separators).
std::optional<std::wstring> SystemPath(const std::string& path);

// The same, raising TFileError "Invalid filename" naming path where there is none
// (with the length's fault as its reason).
std::wstring SystemPathOrFail(const std::string& path);

}  // namespace transformacja

#pragma once
// Paths as the program holds them: UTF-8 bytes, with the system's separators. The parts
// of a path are plain text (paths.cpp); the rest asks the system (posix/paths.cpp,
// windows/paths.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace transformacja {

// Whose rules split a path: the system's own, or (for tests on any system) the other's.
enum class TPathRules { Posix, Windows };

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr TPathRules SystemPathRules = TPathRules::Windows;
#else
inline constexpr char PathSeparator = '/';
inline constexpr TPathRules SystemPathRules = TPathRules::Posix;
#endif

// True for a character that may end a directory part: '/' on POSIX; '\\', '/' and the
// drive colon on Windows (a colon ends one only after a drive letter; see FileNamePart).
bool IsPathSeparator(char c);

// The characters after the last directory separator of path: '/' on POSIX; '\\', '/'
// and the colon of a drive ("C:punkty.txt") on Windows. Any other colon belongs to the
// name it stands in ("punkty.txt:ukryty" is one name, a file's stream, which
// NamesFileStream tells).
std::string FileNamePart(const std::string& path, TPathRules rules = SystemPathRules);

// path up to and including its last directory separator; empty when it has none.
std::string DirectoryPart(const std::string& path, TPathRules rules = SystemPathRules);

// True when path by Windows' rules names a stream of a file or folder ("punkty.txt:ukryty",
// "punkty.txt::$DATA", "C:\\dane:x\\punkty.txt"): a colon anywhere but after the drive
// letter at its start (also behind \\?\ or \\.\). Never by POSIX rules, where a colon
// is a letter of the name.
bool NamesFileStream(std::string_view path, TPathRules rules = SystemPathRules);

// Why path is longer than the system opens, in Polish ("ścieżka ma 4200 bajtów, system
// przyjmuje najwyżej 4095"; a name of the path past its limit likewise), or nothing when
// its length is no fault. POSIX counts bytes (PATH_MAX, NAME_MAX of Linux); Windows
// UTF-16 units of the long form (32767 in all, 255 a name).
std::optional<std::string> PathLengthFault(std::string_view path, TPathRules rules = SystemPathRules);

// dir, one separator, name (a root dir gives a doubled separator, which the system
// accepts).
std::string JoinPath(const std::string& dir, std::string_view name);

// The current directory as the system reports it, without a trailing separator except
// for a root; nothing when the system cannot tell (it was removed, say).
std::optional<std::string> CurrentDirectory();

// The folder of the running program's executable (links resolved), without a trailing
// separator; nothing when the system cannot tell.
std::optional<std::string> ProgramDirectory();

// The current directory as the folder the program finds its control files in: its
// path, or "." when its path is so long that a file name after it would pass what the
// system takes as a path (a folder deeper than 4096 bytes on Linux), so that the files
// there are still found, relative to it; nothing when the system cannot tell it. Which
// folder that is stays known, so that FolderPathNow finds it under its new name once it
// has been renamed (the process's current directory stays that folder; nothing is held
// open for it).
std::optional<std::string> StartDirectory();

// path made absolute against the current directory, without resolving links; path
// itself when the current directory cannot be told, or when the absolute path would be
// longer than the system takes while path itself is not.
std::string AbsolutePath(const std::string& path);

// What the system says stands at a path, links followed.
enum class TPathState {
    RegularFile,
    Absent,       // nothing, a folder, a device, a FIFO, a dangling link
    Unreachable,  // a folder on the way may not be searched: the name cannot be told
};

// The state a failed lookup's error code tells: a lack of rights is Unreachable, any
// other failure Absent.
TPathState PathStateOfLookupFailure(unsigned long systemCode);

// What stands at path (through links).
TPathState PathStateOf(const std::string& path);

// True when a regular file exists at path (through links); a directory, a dangling link
// or a name that cannot be told counts as missing.
bool RegularFileExists(const std::string& path);

// dir itself, unless dir is the path StartDirectory last gave and no longer names that
// folder (renamed or moved while the program runs): then the path the folder has now.
std::string FolderPathNow(const std::string& dir);

// True when a directory exists at path (through links).
bool DirectoryExists(const std::string& path);

// True when path (through links) is a FIFO, whose opening waits for the other end;
// never on Windows, whose pipes are not in its folders.
bool IsFifo(const std::string& path);

}  // namespace transformacja

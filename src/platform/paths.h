#pragma once
// Paths as the program holds them: UTF-8 bytes, with the system's separators. The parts
// of a path are plain text (paths.cpp); the rest asks the system (posix/paths.cpp,
// windows/paths.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace transformacja {

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// True for a character that ends a directory part: '/' on POSIX; '\\', '/' and the
// drive colon on Windows.
bool IsPathSeparator(char c);

// The characters after the last directory separator of path.
std::string FileNamePart(const std::string& path);

// path up to and including its last directory separator; empty when it has none.
std::string DirectoryPart(const std::string& path);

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
// there are still found, relative to it; nothing when the system cannot tell it.
std::optional<std::string> StartDirectory();

// path made absolute against the current directory, without resolving links; path
// itself when the current directory cannot be told, or when the absolute path would be
// longer than the system takes while path itself is not.
std::string AbsolutePath(const std::string& path);

// True when a regular file exists at path (through links); a directory or a dangling
// link counts as missing.
bool RegularFileExists(const std::string& path);

// True when a directory exists at path (through links).
bool DirectoryExists(const std::string& path);

// True when path (through links) is a FIFO, whose opening waits for the other end;
// never on Windows, whose pipes are not in its folders.
bool IsFifo(const std::string& path);

}  // namespace transformacja

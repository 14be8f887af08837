#pragma once
// The command line and the standard streams of a console program, alike on every
// system: the arguments arrive as UTF-8, and text written to a console shows as its
// characters while text written anywhere else (a file, a pipe) is the bytes given.
// One implementation per system: posix/console.cpp, windows/console.cpp.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace transformacja {

class TConsole {
public:
    // Takes main's arguments. On Windows they are read again from the system as UTF-16,
    // so that a file name in any letters arrives whole, and standard output and error
    // are switched to write their bytes unchanged (no CR before LF), as on Linux.
    TConsole(int argc, char** argv);
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // The arguments in main's shape, program name first, valid while this object lives.
    int ArgumentCount() const { return static_cast<int>(arguments_.size()); }
    char** Arguments() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;  // into arguments_, ended by nullptr
};

// Writes UTF-8 text to stream (stdout or stderr). On a Windows console it is shown as
// characters, decoded as Windows-1250 where it is not UTF-8 (point numbers from older
// lists); everywhere else the bytes are written unchanged.
void WriteConsoleText(std::FILE* stream, std::string_view text);

// Forgets the failure of the C library's last stream write, before writes whose failure
// is to be told.
void ClearStreamWriteFailure() noexcept;

// The system's code of the failure of a write to a C stream (fwrite, fflush) since
// ClearStreamWriteFailure: errno on POSIX. On Windows the system's own code of the failed
// write, which the C library keeps beside errno (errno alone holds no Windows code, and
// a closed pipe leaves it at EINVAL), or, where the library found the failure itself
// (a write of no bytes on a full disk), errno's meaning as a system code. A failure
// nothing recorded is a device's write fault (EIO).
TSystemErrorCode StreamWriteFailure() noexcept;

}  // namespace transformacja

// The console on Windows: the arguments read from the system as UTF-16 and held as
// UTF-8; text shown on a console through its wide-character call, so that Polish
// letters show whatever the console's code page, and written as bytes elsewhere.

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/windows/wide_text.h"

namespace transformacja {

namespace {

// The console the stream writes to, or nullptr when it writes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle == -1) return nullptr;
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) ? reinterpret_cast<HANDLE>(handle) : nullptr;
}

}  // namespace

TConsole::TConsole(int argc, char** argv) {
    // Split here rather than by CommandLineToArgvW, whose library (SHELL32, with the
    // window libraries it loads) would double the program's start-up time.
    (void)argc;
    (void)argv;
    for (const std::wstring& wide : SplitCommandLine(::GetCommandLineW())) arguments_.push_back(Utf8FromWide(wide));
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

void WriteConsoleText(std::FILE* stream, std::string_view text) {
    HANDLE console = ConsoleOf(stream);
    if (console == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // What the stream holds goes first, so that the order of the lines stays.
    std::fflush(stream);
    const std::wstring wide = WideForDisplay(text);
    DWORD written = 0;
    (void)::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

void ClearStreamWriteFailure() noexcept {
    errno = 0;
    _doserrno = 0;
}

TSystemErrorCode StreamWriteFailure() noexcept {
    if (_doserrno != 0) return TSystemErrorCode(_doserrno);
    switch (errno) {
        case ENOSPC: return TSystemErrorCode(ERROR_DISK_FULL);
        case EPIPE: return TSystemErrorCode(ERROR_BROKEN_PIPE);
        case EBADF: return TSystemErrorCode(ERROR_INVALID_HANDLE);
        case EACCES: return TSystemErrorCode(ERROR_ACCESS_DENIED);
        default: return TSystemErrorCode(ERROR_WRITE_FAULT);
    }
}

}  // namespace transformacja

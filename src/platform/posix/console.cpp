// The console on POSIX systems: arguments and output are bytes, which are UTF-8 on
// the systems the program runs on.

#include "platform/console.h"

#include <cerrno>

namespace transformacja {

TConsole::TConsole(int argc, char** argv) : arguments_(argv, argv + argc) {
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

void WriteConsoleText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void ClearStreamWriteFailure() noexcept { errno = 0; }

TSystemErrorCode StreamWriteFailure() noexcept {
    return TSystemErrorCode(static_cast<unsigned long>(errno != 0 ? errno : EIO));
}

}  // namespace transformacja

#pragma once
// Which locale the user reads messages in, as gettext asks it of the system.

#include <string>

namespace transformacja {

// The name of the locale of messages ("pl_PL.UTF-8", "pl-PL", "C"), after
// setlocale(LC_ALL, ""). POSIX: the locale of LC_MESSAGES that the system set from
// LC_ALL, LC_MESSAGES or LANG ("C" when it has no such locale). Windows: LC_ALL,
// LC_MESSAGES or LANG of the environment, the first not empty, else the user's
// language of the interface.
std::string MessageLocaleName();

}  // namespace transformacja

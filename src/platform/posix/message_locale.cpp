// The locale of messages on POSIX systems.

#include <clocale>

#include "platform/message_locale.h"

namespace transformacja {

std::string MessageLocaleName() {
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    return name != nullptr ? name : "C";
}

}  // namespace transformacja

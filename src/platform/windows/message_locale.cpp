// The locale of messages on Windows: the variables gettext reads, then the user's
// language of the interface, as GNU libintl takes it on Windows.

#include <windows.h>

#include <cstdlib>

#include "platform/message_locale.h"
#include "platform/windows/wide_text.h"

namespace transformacja {

std::string MessageLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID language = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (::LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return "C";
    return Utf8FromWide(name);
}

}  // namespace transformacja

#include "cli/message_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/message_locale.h"

namespace transformacja {

namespace {

constexpr std::uint32_t kMoMagic = 0x950412de;

// The 32-bit word at offset of a .mo file, in the file's byte order.
std::uint32_t Word(std::string_view bytes, std::size_t offset, bool bigEndian) {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[offset + (bigEndian ? i : 3 - i)]);
        w = (w << 8) | byte;
    }
    return w;
}

// The text that the table entry at tableOffset + 8 * index describes (its length, then
// its offset); false when it or its closing NUL lies outside the file.
bool TableText(std::string_view bytes, std::size_t tableOffset, std::size_t index, bool bigEndian,
               std::string_view& text) {
    const std::size_t entry = tableOffset + 8 * index;
    if (entry > bytes.size() || bytes.size() - entry < 8) return false;
    const std::size_t length = Word(bytes, entry, bigEndian);
    const std::size_t offset = Word(bytes, entry + 4, bigEndian);
    // Each text is followed by a NUL, which its length does not count.
    if (offset > bytes.size() || bytes.size() - offset <= length || bytes[offset + length] != '\0') return false;
    text = bytes.substr(offset, length);
    return true;
}

// "pl" of "pl_PL.UTF-8", "pl-PL" or "pl@euro".
std::string_view LanguageOf(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_-.@"));
}

bool HasCatalogue(std::string_view language, std::span<const TEmbeddedCatalogue> catalogues) {
    return std::any_of(catalogues.begin(), catalogues.end(),
                       [&](const TEmbeddedCatalogue& c) { return c.Language == language; });
}

const TMessageCatalogue& UserCatalogue() {
    static const TMessageCatalogue catalogue = [] {
        const char* list = std::getenv("LANGUAGE");
        const std::string language =
            CatalogueLanguage(MessageLocaleName(), list != nullptr ? list : "", EmbeddedCatalogues());
        for (const TEmbeddedCatalogue& c : EmbeddedCatalogues())
            if (c.Language == language) return TMessageCatalogue::FromMoFile(c.MoFile);
        return TMessageCatalogue();
    }();
    return catalogue;
}

}  // namespace

TMessageCatalogue TMessageCatalogue::FromMoFile(std::string_view bytes) {
    TMessageCatalogue catalogue;
    if (bytes.size() < 20) return catalogue;
    const bool bigEndian = Word(bytes, 0, false) != kMoMagic;
    if (Word(bytes, 0, bigEndian) != kMoMagic) return catalogue;
    const std::size_t count = Word(bytes, 8, bigEndian);
    const std::size_t originals = Word(bytes, 12, bigEndian);
    const std::size_t translations = Word(bytes, 16, bigEndian);
    if (count > bytes.size() / 8) return catalogue;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view english, translation;
        if (!TableText(bytes, originals, i, bigEndian, english) ||
            !TableText(bytes, translations, i, bigEndian, translation))
            return TMessageCatalogue();
        // The header (an empty key) and texts with plural forms or a context are of no
        // use here; an empty translation means none.
        if (english.empty() || translation.empty() || english.find('\0') != std::string_view::npos ||
            english.find('\x04') != std::string_view::npos)
            continue;
        catalogue.entries_.emplace_back(english, translation);
    }
    std::sort(catalogue.entries_.begin(), catalogue.entries_.end());
    return catalogue;
}

std::string_view TMessageCatalogue::Translate(std::string_view english) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), english,
                                        [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found == entries_.end() || found->first != english) return english;
    return found->second;
}

std::string CatalogueLanguage(std::string_view localeName, std::string_view languageList,
                              std::span<const TEmbeddedCatalogue> catalogues) {
    const std::string_view localeLanguage = LanguageOf(localeName);
    if (localeLanguage.empty() || localeLanguage == "C" || localeLanguage == "POSIX") return {};
    // LANGUAGE, when set, is the whole list; the locale's language is not added to it.
    if (languageList.empty()) languageList = localeLanguage;
    while (!languageList.empty()) {
        const std::size_t colon = languageList.find(':');
        const std::string_view language = LanguageOf(languageList.substr(0, colon));
        if (HasCatalogue(language, catalogues)) return std::string(language);
        languageList = colon == std::string_view::npos ? std::string_view() : languageList.substr(colon + 1);
    }
    return {};
}

std::string Translated(std::string_view english) { return std::string(UserCatalogue().Translate(english)); }

std::string Translated(std::string_view english, std::initializer_list<std::string_view> values) {
    const std::string_view pattern = UserCatalogue().Translate(english);
    std::string text;
    const std::string_view* value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%s") == 0 && value != values.end()) {
            text += *value++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace transformacja

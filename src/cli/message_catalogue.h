#pragma once
// The command-line program's own texts in the user's language, by GNU gettext's rules:
// the English texts of the source are the keys, po/LANGUAGE.po holds their
// translations, and msgfmt compiles it at build time into a catalogue (.mo) that the
// program carries in itself (cli_catalogues.cpp, generated). The profile's texts and
// the error table's are never translated: they do not pass through here.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace transformacja {

// One compiled catalogue, read from the bytes of a .mo file.
class TMessageCatalogue {
public:
    TMessageCatalogue() = default;

    // The catalogue in bytes (a .mo file of either byte order); an empty one when the
    // bytes are not a catalogue or not whole. The texts stay in bytes, which must
    // outlive the catalogue.
    static TMessageCatalogue FromMoFile(std::string_view bytes);

    // The translation of english, or english itself when the catalogue has none.
    std::string_view Translate(std::string_view english) const;

    std::size_t Size() const { return entries_.size(); }

private:
    std::vector<std::pair<std::string_view, std::string_view>> entries_;  // sorted by the English text
};

// A catalogue the program carries: its language ("pl") and its .mo bytes.
struct TEmbeddedCatalogue {
    std::string_view Language;
    std::string_view MoFile;
};

// The catalogues built from po/ (cli_catalogues.cpp).
std::span<const TEmbeddedCatalogue> EmbeddedCatalogues();

// The language whose catalogue gettext would take: none ("") under the C or POSIX
// locale; else the first of languageList (LANGUAGE, "pl:en", colon-separated) that has
// a catalogue, or, when languageList is empty, the language of localeName ("pl" of
// "pl_PL.UTF-8" or "pl-PL") when it has one; else none (the English texts).
std::string CatalogueLanguage(std::string_view localeName, std::string_view languageList,
                              std::span<const TEmbeddedCatalogue> catalogues);

// Marks english for translation where it is only named, in a table, and translated
// where it is used (gettext's N_).
constexpr std::string_view TranslatedLater(std::string_view english) { return english; }

// english in the user's language, chosen once from the locale (call setlocale first)
// and LANGUAGE.
std::string Translated(std::string_view english);

// english translated, each "%s" in it replaced by the next of values in order.
std::string Translated(std::string_view english, std::initializer_list<std::string_view> values);

}  // namespace transformacja

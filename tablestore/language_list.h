#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

// A table's language id and sort id are Windows language and sort identifiers;
// language 0, "ANSI Standard", means plain byte order without a locale.
constexpr std::uint32_t MakeLCID(std::uint16_t languageId, std::uint16_t sortId) {
    return static_cast<std::uint32_t>(sortId) * 65536u + languageId;
}
constexpr std::uint16_t MakeLangID(std::uint16_t primary, std::uint16_t sub) {
    return static_cast<std::uint16_t>(sub * 1024u + primary);
}
constexpr std::uint16_t PrimaryLanguage(std::uint16_t languageId) {
    return languageId & 0x3FF;
}

inline constexpr std::uint16_t kLanguageUsEnglish = 1033;
inline constexpr std::uint16_t kPrimaryGerman = 7;
// The sort id of "German Phone Book Order": the system's identifier of that order.
inline constexpr std::uint16_t kSortGermanPhoneBook = 1;

// One entry of the language list: its name, id, and the single-byte code page
// its table strings are stored in.
struct LanguageEntry {
    std::string_view name;
    std::uint16_t id;
    int codePage;
};

// The 99 languages a table can have, "ANSI Standard" at position 0 and the five
// German languages at positions 48 to 52.
std::span<const LanguageEntry> LanguageList();

bool IsValidLanguageName(std::string_view name);
// The language id of a name (case-insensitive); 0 when absent.
std::uint16_t LanguageNameToId(std::string_view name);
// Position of the id in the list; -1 when absent.
int LanguageIndexOfId(std::uint16_t languageId);
// Code page of a language's table strings; 0 for a language not in the list.
int CodePageOfLanguage(std::uint16_t languageId);

// "Default Order", and "German Phone Book Order" for the German languages.
std::vector<std::string> GetSortNames(int position);
bool IsValidSortName(std::uint16_t languageId, std::string_view name);
// The sort id of a sort order name of the language; 0 for "Default Order" and
// for a name the language does not have.
std::uint16_t SortNameToId(std::uint16_t languageId, std::string_view name);

}  // namespace lks::tablestore

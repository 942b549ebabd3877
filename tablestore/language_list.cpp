/*
 * Holds the fixed table of languages and answers lookups on it by name, id or position. The
 * lookups are linear scans of kLanguages, and names are compared without regard to ASCII case.
 * Sort orders are not stored per entry: they follow from an entry's position, so the sort
 * functions first turn an id into a position with LanguageIndexOfId. The table is constant, so
 * calls share no changing state and need no order.
 */
#include "tablestore/language_list.h"

#include "platform/text_case.h"

#include <algorithm>
#include <array>

namespace lks::tablestore {
namespace {

// clang-format off
constexpr std::array<LanguageEntry, 99> kLanguages{{
    {"ANSI Standard", MakeLangID(0, 0), 1252},
    {"Afrikaans", MakeLangID(54, 1), 1252},
    {"Albanian", MakeLangID(28, 1), 1250},
    {"Arabic (Saudi Arabia)", MakeLangID(1, 1), 1256},
    {"Arabic (Iraq)", MakeLangID(1, 2), 1256},
    {"Arabic (Egypt)", MakeLangID(1, 3), 1256},
    {"Arabic (Libya)", MakeLangID(1, 4), 1256},
    {"Arabic (Algeria)", MakeLangID(1, 5), 1256},
    {"Arabic (Morocco)", MakeLangID(1, 6), 1256},
    {"Arabic (Tunisia)", MakeLangID(1, 7), 1256},
    {"Arabic (Oman)", MakeLangID(1, 8), 1256},
    {"Arabic (Yemen)", MakeLangID(1, 9), 1256},
    {"Arabic (Syria)", MakeLangID(1, 10), 1256},
    {"Arabic (Jordan)", MakeLangID(1, 11), 1256},
    {"Arabic (Lebanon)", MakeLangID(1, 12), 1256},
    {"Arabic (Kuwait)", MakeLangID(1, 13), 1256},
    {"Arabic (U.A.E)", MakeLangID(1, 14), 1256},
    {"Arabic (Bahrain)", MakeLangID(1, 15), 1256},
    {"Arabic (Qatar)", MakeLangID(1, 16), 1256},
    {"Basque", MakeLangID(45, 1), 1252},
    {"Belarusian", MakeLangID(35, 1), 1251},
    {"Bulgarian", MakeLangID(2, 1), 1251},
    {"Catalan", MakeLangID(3, 1), 1252},
    {"Croatian", MakeLangID(26, 1), 1250},
    {"Czech", MakeLangID(5, 1), 1250},
    {"Danish", MakeLangID(6, 1), 1252},
    {"Dutch (Standard)", MakeLangID(19, 1), 1252},
    {"Dutch (Belgian)", MakeLangID(19, 2), 1252},
    {"English (USA)", MakeLangID(9, 1), 1252},
    {"English (UK)", MakeLangID(9, 2), 1252},
    {"English (Australian)", MakeLangID(9, 3), 1252},
    {"English (Canadian)", MakeLangID(9, 4), 1252},
    {"English (New Zealand)", MakeLangID(9, 5), 1252},
    {"English (Irish)", MakeLangID(9, 6), 1252},
    {"English (South Africa)", MakeLangID(9, 7), 1252},
    {"English (Jamaica)", MakeLangID(9, 8), 1252},
    {"English (Caribbean)", MakeLangID(9, 9), 1252},
    {"English (Belize)", MakeLangID(9, 10), 1252},
    {"English (Trinidad)", MakeLangID(9, 11), 1252},
    {"Estonian", MakeLangID(37, 1), 1257},
    {"Faeroese", MakeLangID(56, 1), 1252},
    {"Farsi", MakeLangID(41, 1), 1256},
    {"Finnish", MakeLangID(11, 1), 1252},
    {"French (Standard)", MakeLangID(12, 1), 1252},
    {"French (Belgian)", MakeLangID(12, 2), 1252},
    {"French (Canadian)", MakeLangID(12, 3), 1252},
    {"French (Swiss)", MakeLangID(12, 4), 1252},
    {"French (Luxembourg)", MakeLangID(12, 5), 1252},
    {"German (Standard)", MakeLangID(7, 1), 1252},
    {"German (Swiss)", MakeLangID(7, 2), 1252},
    {"German (Austrian)", MakeLangID(7, 3), 1252},
    {"German (Luxembourg)", MakeLangID(7, 4), 1252},
    {"German (Liechtenstein)", MakeLangID(7, 5), 1252},
    {"Greek", MakeLangID(8, 1), 1253},
    {"Hebrew", MakeLangID(13, 1), 1255},
    {"Hungarian", MakeLangID(14, 1), 1250},
    {"Icelandic", MakeLangID(15, 1), 1252},
    {"Indonesian", MakeLangID(33, 1), 1252},
    {"Italian (Standard)", MakeLangID(16, 1), 1252},
    {"Italian (Swiss)", MakeLangID(16, 2), 1252},
    {"Latvian", MakeLangID(38, 1), 1257},
    {"Lithuanian", MakeLangID(39, 1), 1257},
    {"Norwegian (Bokmal)", MakeLangID(20, 1), 1252},
    {"Norwegian (Nynorsk)", MakeLangID(20, 2), 1252},
    {"Polish", MakeLangID(21, 1), 1250},
    {"Portuguese (Standard)", MakeLangID(22, 2), 1252},
    {"Portuguese (Brazilian)", MakeLangID(22, 1), 1252},
    {"Romanian", MakeLangID(24, 1), 1250},
    {"Russian", MakeLangID(25, 1), 1251},
    {"Serbian (Latin)", MakeLangID(26, 2), 1250},
    {"Serbian (Cyrillic)", MakeLangID(26, 3), 1251},
    {"Slovak", MakeLangID(27, 1), 1250},
    {"Slovenian", MakeLangID(36, 1), 1250},
    {"Spanish (Castilian)", MakeLangID(10, 1), 1252},
    {"Spanish (Mexican)", MakeLangID(10, 2), 1252},
    {"Spanish (Modern)", MakeLangID(10, 3), 1252},
    {"Spanish (Guatemala)", MakeLangID(10, 4), 1252},
    {"Spanish (Costa Rica)", MakeLangID(10, 5), 1252},
    {"Spanish (Panama)", MakeLangID(10, 6), 1252},
    {"Spanish (Dominican Republic)", MakeLangID(10, 7), 1252},
    {"Spanish (Venezuela)", MakeLangID(10, 8), 1252},
    {"Spanish (Colombia)", MakeLangID(10, 9), 1252},
    {"Spanish (Peru)", MakeLangID(10, 10), 1252},
    {"Spanish (Argentina)", MakeLangID(10, 11), 1252},
    {"Spanish (Ecuador)", MakeLangID(10, 12), 1252},
    {"Spanish (Chile)", MakeLangID(10, 13), 1252},
    {"Spanish (Uruguay)", MakeLangID(10, 14), 1252},
    {"Spanish (Paraguay)", MakeLangID(10, 15), 1252},
    {"Spanish (Bolivia)", MakeLangID(10, 16), 1252},
    {"Spanish (El Salvador)", MakeLangID(10, 17), 1252},
    {"Spanish (Honduras)", MakeLangID(10, 18), 1252},
    {"Spanish (Nicaragua)", MakeLangID(10, 19), 1252},
    {"Spanish (Puerto Rico)", MakeLangID(10, 20), 1252},
    {"Swedish (Standard)", MakeLangID(29, 1), 1252},
    {"Swedish (Finland)", MakeLangID(29, 2), 1252},
    {"Thai", MakeLangID(30, 1), 874},
    {"Turkish", MakeLangID(31, 1), 1254},
    {"Ukranian", MakeLangID(34, 1), 1251},
    {"Vietnamese", MakeLangID(42, 1), 1258},
}};
// clang-format on

constexpr int kFirstGermanPosition = 48;
// Both bounds are inclusive indexes into kLanguages. Adding, removing or moving an entry ahead of
// the German block shifts it, and these two constants must then change with it, or the phone book
// order is offered for the wrong languages.
constexpr int kLastGermanPosition = 52;
constexpr std::string_view kDefaultOrder = "Default Order";
// This text is both what GetSortNames returns and what SortNameToId recognizes, so the two stay in
// step through this one constant.
constexpr std::string_view kGermanPhoneBookOrder = "German Phone Book Order";

}  // namespace

// The span views a constant with static lifetime, so it stays valid for the whole run. An index
// from LanguageIndexOfId can be used in it directly, once -1 has been ruled out.
std::span<const LanguageEntry> LanguageList() {
    return kLanguages;
}

// Needed beside LanguageNameToId, whose result 0 can mean either "ANSI Standard" or an unknown
// name; this function tells the two apart.
bool IsValidLanguageName(std::string_view name) {
    return std::any_of(kLanguages.begin(), kLanguages.end(), [&](const LanguageEntry& e) {
        return platform::EqualsIgnoringAsciiCase(e.name, name);
    });
}

std::uint16_t LanguageNameToId(std::string_view name) {
    // For example, "polish" matches the entry "Polish" and gives 1 * 1024 + 21 = 1045.
    for (const LanguageEntry& e : kLanguages)
        if (platform::EqualsIgnoringAsciiCase(e.name, name)) return e.id;
    return 0;
}

// Ids are unique in the table, so the first match is the only one. For 1031, which is
// MakeLangID(7, 1), the result is 48.
int LanguageIndexOfId(std::uint16_t languageId) {
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        if (kLanguages[i].id == languageId) return static_cast<int>(i);
    // -1 also lies outside the German range, so GetSortNames accepts it and returns just the
    // default order.
    return -1;
}

int CodePageOfLanguage(std::uint16_t languageId) {
    const int index = LanguageIndexOfId(languageId);
    // Test for 0 to detect an unknown id. Language 0 itself is in the table and gives 1252.
    return index < 0 ? 0 : kLanguages[index].codePage;
}

// Takes a position in the list, not a language id. Position 50 gives two names; position 28,
// English (USA), gives one. No range check is needed, because the position is only compared and
// never used as an index.
std::vector<std::string> GetSortNames(int position) {
    std::vector<std::string> names{std::string(kDefaultOrder)};
    if (position >= kFirstGermanPosition && position <= kLastGermanPosition)
        names.emplace_back(kGermanPhoneBookOrder);
    return names;
}

// An id that is not in the list still accepts "Default Order", because its position -1 yields that
// single name.
bool IsValidSortName(std::uint16_t languageId, std::string_view name) {
    const std::vector<std::string> names = GetSortNames(LanguageIndexOfId(languageId));
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return platform::EqualsIgnoringAsciiCase(n, name);
    });
}

std::uint16_t SortNameToId(std::uint16_t languageId, std::string_view name) {
    // The name alone is not enough, as the language must offer the order as well. With the phone
    // book name, 1031 is at position 48 and gives 1, while 1033 is at position 28 and gives 0. A
    // caller that must tell a wrong name from "Default Order" has to ask IsValidSortName.
    if (platform::EqualsIgnoringAsciiCase(name, kGermanPhoneBookOrder) &&
        IsValidSortName(languageId, name))
        return kSortGermanPhoneBook;
    return 0;
}

}  // namespace lks::tablestore

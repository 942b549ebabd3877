#pragma once

// Which of the table languages suits a set of characters: the ones whose code page holds them,
// ordered by how much of them their alphabet holds.

#include <cstdint>
#include <string_view>
#include <vector>

namespace lks::tablestore {

// The languages of the list (language 0 aside) whose table strings use the code page and that
// tables can have here, best first: a language whose alphabet (its locale's exemplar
// characters, either case) holds more of the characters comes first; the list's order breaks
// ties. Empty when no language uses the code page.
std::vector<std::uint16_t> LanguagesOfCodePage(int codePage, std::u32string_view characters);

// The name of a language of the list ("Polish"); "ANSI Standard" for language 0 and for an id
// not in the list.
std::string_view LanguageName(std::uint16_t languageId);

}  // namespace lks::tablestore

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lks::tablestore {

// The ICU locale name of a table language and sort id: "de_DE@collation=phonebook"
// for German (Standard) in phone-book order. Empty for language 0, for a language
// not in the language list, and for a sort id the language does not have.
std::optional<std::string> IcuLocaleName(std::uint16_t languageId, std::uint16_t sortId);

// The same locale with the keywords that fix its calendar to the Gregorian
// one and its digits to 0-9, for reading format data.
std::string IcuFormatLocaleName(const std::string& localeName);

}  // namespace lks::tablestore

#pragma once

// What the table's language makes of an import's texts. A table stores its strings in the code
// page of its language, which cannot hold every character: before a record is written, every
// value of the source that is not plain ASCII is tried against the code page of each of the
// engine's languages, so that a new table can take a language that holds them, and the user
// hears which values the table cannot keep before any is lost.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transfer/import_sources.h"

namespace lks::transfer {

// The values a list names one by one; the rest are counted.
inline constexpr std::size_t kListedUnkeptValues = 20;

// A value of the source that a code page cannot hold.
struct UnkeptValue {
    // "line 3" in a text file (the line its record starts on), else "record 2".
    std::string where;
    // The column as the file names it.
    std::string column;
    std::string text;
};

// What one code page makes of the source's values.
struct CodePageFit {
    int codePage = 0;
    // The values it cannot hold, and the first kListedUnkeptValues of them.
    int unkept = 0;
    std::vector<UnkeptValue> listed;
};

struct ImportTextScan {
    // Each code page of the engine's languages.
    std::vector<CodePageFit> codePages;
    // Every character beyond ASCII met, each once, in order.
    std::u32string characters;

    // The fit of the code page; one with every value unkept (none listed) for a code page not
    // scanned.
    CodePageFit Fit(int codePage) const;
    // The fit of the code page of a table language (1252 for language 0).
    CodePageFit LanguageFit(std::uint16_t language) const;
};

// Reads every record of the source; `fields` names the field of each column as MatchColumns
// gives it (empty: the column is not imported). Dates are not texts and are left out. A record
// the source cannot read ends the scan there (the import then says what is wrong with it).
ImportTextScan ScanImportTexts(RecordSource& source, const std::vector<std::string>& fields);

// The language to offer a new table of the language `current`: none when the current code page
// holds every value or no code page holds more of them. Otherwise a language of the code page
// that holds the most values, its alphabet fitting the characters best.
std::optional<std::uint16_t> LanguageToOffer(const ImportTextScan& scan, std::uint16_t current);

// The question before a new table takes the offered language.
std::string LanguageOfferText(const std::string& file, const ImportTextScan& scan,
                              std::uint16_t current, std::uint16_t offered);

// The question before an import into a table of the language whose code page cannot hold some
// values: each listed one as "line L, field F: value", then how many more there are.
std::string UnkeptValuesText(const std::string& file, const CodePageFit& fit,
                             std::uint16_t language);

}  // namespace lks::transfer

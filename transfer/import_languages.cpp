/*
 * Measures how well each distinct code page of the engine's languages holds a source's non-ASCII
 * texts, and words the questions that follow. ScanImportTexts consumes the source and fills an
 * ImportTextScan; LanguageToOffer and LanguageOfferText then work from that result alone, without
 * reading the source again. Languages are turned into code pages by CodePageOf before a lookup in
 * the scan, so the choice and its wording compare the same entries.
 */
#include "transfer/import_languages.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

#include "platform/text_codec.h"
#include "tablestore/language_fit.h"
#include "tablestore/language_list.h"

namespace lks::transfer {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code pages of the engine's languages, each once, in the list's order.
std::vector<int> LanguageCodePages() {
    std::vector<int> pages;
    for (const tablestore::LanguageEntry& entry : tablestore::LanguageList())
        if (std::find(pages.begin(), pages.end(), entry.codePage) == pages.end())
            pages.push_back(entry.codePage);
    return pages;
}

// A language whose lookup gives 0 counts as 1252, so callers get a page number they can look up in
// the scan.
int CodePageOf(std::uint16_t language) {
    const int page = tablestore::CodePageOfLanguage(language);
    return page == 0 ? 1252 : page;
}

void AddCharacters(std::string_view utf8, std::set<char32_t>& characters) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past the whole sequence, which is why the loop has no increment of its
        // own. An ill-formed sequence gives a negative c, so the test below drops it along with
        // ASCII.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0x80) characters.insert(static_cast<char32_t>(c));
    }
}

std::string LanguageNameOf(std::uint16_t language) {
    return std::string(tablestore::LanguageName(language));
}

}  // namespace

CodePageFit ImportTextScan::Fit(int codePage) const {
    for (const CodePageFit& fit : codePages)
        if (fit.codePage == codePage) return fit;
    // The largest int makes an unscanned page lose to a scanned one when LanguageToOffer compares
    // counts.
    return {codePage, std::numeric_limits<int>::max(), {}};
}

CodePageFit ImportTextScan::LanguageFit(std::uint16_t language) const {
    return Fit(CodePageOf(language));
}

ImportTextScan ScanImportTexts(RecordSource& source, const std::vector<std::string>& fields) {
    ImportTextScan scan;
    // Runs parallel to scan.codePages: index p must mean the same page in both, so the two are
    // filled together.
    std::vector<platform::TextCodec> codecs;
    for (const int page : LanguageCodePages()) {
        scan.codePages.push_back({page, 0, {}});
        codecs.emplace_back(page);
    }
    std::set<char32_t> characters;
    const std::vector<std::string>& columns = source.Columns();
    std::vector<SourceValue> row;
    std::string bytes;
    std::string refused;
    const auto next = [&] {
        try {
            return source.Next(row);
        } catch (const std::exception&) {
            // The import meets the same record again and says what is wrong with it.
            return false;
        }
    };
    for (int record = 1; next(); ++record) {
        // A row may be shorter or longer than the field list; only columns present in both are
        // tried.
        for (std::size_t c = 0; c < fields.size() && c < row.size(); ++c) {
            const SourceValue& value = row[c];
            if (fields[c].empty() || value.isDate || IsAscii(value.text)) continue;
            AddCharacters(value.text, characters);
            for (std::size_t p = 0; p < codecs.size(); ++p) {
                // A value counts once per page however many of its characters fail. Only the
                // result matters here; the two output strings are reused buffers.
                if (codecs[p].Encode(value.text, bytes, refused)) continue;
                CodePageFit& fit = scan.codePages[p];
                // Counted before the cap is tested, so unkept stays the full total: 25 failing
                // values give unkept 25 and 20 listed.
                ++fit.unkept;
                if (fit.listed.size() == kListedUnkeptValues) continue;
                const int line = source.RecordLine();
                fit.listed.push_back(
                    {line > 0 ? "line " + std::to_string(line) : "record " + std::to_string(record),
                     c < columns.size() ? columns[c] : fields[c], value.text});
            }
        }
    }
    // The set iterates in ascending order without repeats, which gives the order the header
    // promises.
    scan.characters.assign(characters.begin(), characters.end());
    return scan;
}

std::optional<std::uint16_t> LanguageToOffer(const ImportTextScan& scan, std::uint16_t current) {
    const int held = CodePageOf(current);
    const CodePageFit* best = nullptr;
    // The strict comparison lets the earliest page win a tie: counts of 3, 1 and 1 pick the second
    // page.
    for (const CodePageFit& fit : scan.codePages)
        if (best == nullptr || fit.unkept < best->unkept) best = &fit;
    // An equal count is no gain, so the current language stays. This also covers a current page
    // with nothing unkept, since no count is below 0.
    if (best == nullptr || best->unkept >= scan.Fit(held).unkept) return std::nullopt;
    const std::vector<std::uint16_t> languages =
        tablestore::LanguagesOfCodePage(best->codePage, scan.characters);
    if (languages.empty()) return std::nullopt;
    return languages.front();
}

std::string LanguageOfferText(const std::string& file, const ImportTextScan& scan,
                              std::uint16_t current, std::uint16_t offered) {
    const bool all = scan.Fit(CodePageOf(offered)).unkept == 0;
    return file + " holds names that the new table's language, " + LanguageNameOf(current) +
           ", cannot hold; the language " + LanguageNameOf(offered) + " holds " +
           (all ? "them all" : "more of them") + ".\r\n\r\nMake " + LanguageNameOf(offered) +
           " the new table's language?";
}

std::string UnkeptValuesText(const std::string& file, const CodePageFit& fit,
                             std::uint16_t language) {
    std::string text = "The table's language, " + LanguageNameOf(language) +
                       ", cannot hold these values of " + file + ":";
    for (const UnkeptValue& value : fit.listed)
        text += "\r\n  " + value.where + ", field " + value.column + ": " + value.text;
    // The listed values are part of unkept, so the difference is what the cap left out: 23 unkept
    // with 20 listed ends in "and 3 more values".
    const int more = fit.unkept - static_cast<int>(fit.listed.size());
    if (more > 0)
        text += "\r\n  and " + std::to_string(more) + (more == 1 ? " more value" : " more values");
    text += "\r\n\r\nImport the records without these values?";
    return text;
}

}  // namespace lks::transfer

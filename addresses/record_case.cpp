/*
 * Changes the letter case of the text fields in a table's current record. Both record functions
 * hand a per-field rule to ChangeTextFields, which does the editing and posting. SetRecordCase
 * changes ASCII letters only, while CapitalizeWords works on Unicode code points.
 */
#include "addresses/record_case.h"

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "platform/text_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace lks::addresses {

namespace {

constexpr std::string_view kTagField = "TAG";
constexpr std::string_view kZipField = "ZIP";

void AppendCodePoint(std::string& out, UChar32 c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, c, error);
    if (!error) out.append(bytes, static_cast<std::size_t>(length));
}

// Calls `change` for string fields only and stores just the texts that differ. The record is
// posted even if none did; an exception on the way skips Post.
template <typename Change>
void ChangeTextFields(dataset::TDataSet& table, Change change) {
    table.Edit();
    for (int i = 0; i < table.FieldCount(); ++i) {
        dataset::TField& field = table.Fields(i);
        if (field.DataType() != dataset::FieldType::String) continue;
        const std::string text = field.AsString();
        const std::string changed = change(field, text);
        if (changed != text) field.SetAsString(changed);
    }
    table.Post();
}

}  // namespace

std::string CapitalizeWords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    bool inRun = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Malformed UTF-8 becomes "?" and ends the run, so a letter after it is capitalized.
        if (c < 0) {
            out += '?';
            inRun = false;
            continue;
        }
        const bool alnum = u_isalnum(c);
        const UChar32 lower = u_tolower(c);
        // Only the first character of a run is raised: in "3RD" the digit opens the run, so the
        // result is "3rd".
        AppendCodePoint(out, alnum && !inRun ? u_toupper(lower) : lower);
        inRun = alnum;
    }
    return out;
}

void SetRecordCase(dataset::TDataSet& table, RecordCase letterCase) {
    ChangeTextFields(table, [&](const dataset::TField& field, const std::string& text) {
        // Tested before the switch so that ZIP is raised under every setting: "k1a 0b1" becomes
        // "K1A 0B1" even with Kept.
        if (field.FieldName() == kZipField) return platform::AsciiUpperCase(text);
        if (field.FieldName() == kTagField) return text;
        switch (letterCase) {
            case RecordCase::Upper:
                return platform::AsciiUpperCase(text);
            case RecordCase::Lower:
                return platform::AsciiLowerCase(text);
            case RecordCase::Kept:
                break;
        }
        return text;
    });
}

void MixedCaseRecord(dataset::TDataSet& table) {
    // No text field is exempt here: a ZIP of "K1A 0B1" becomes "K1a 0b1".
    ChangeTextFields(table, [](const dataset::TField&, const std::string& text) {
        return CapitalizeWords(text);
    });
}

}  // namespace lks::addresses

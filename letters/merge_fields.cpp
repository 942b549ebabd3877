/*
 * Turns the current address record into the text that replaces a merge field, and supplies the
 * names the field picker offers. A request goes through GetMergeFieldText, which builds the two
 * composite fields here and passes other names to the record. The picker's entries are display
 * names, which MergeFieldNameOf maps back to field names before insertion.
 */
#include "letters/merge_fields.h"

#include <algorithm>
#include <cctype>

#include "addresses/field_names.h"
#include "richtext/document/mail_merge.h"

namespace lks::letters {

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // For " Ann " the first non-blank is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters are
    // kept. Only blanks are cut, not tabs or line ends.
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Upper(std::string_view text) {
    std::string out(text);
    // The characters go through unsigned char because toupper is undefined for negative values.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::vector<std::string> DisplayNames(const addresses::TFldObj& names,
                                      std::initializer_list<const char*> fields) {
    std::vector<std::string> out;
    for (const char* field : fields) out.push_back(names.GetDisplayName(field));
    return out;
}

}  // namespace

std::string BuildWholeName(MergeRecord& record) {
    std::string name;
    for (const char* field : {"FIRST", "INIT", "LAST"}) {
        // Trimming comes before the empty test, so a field of blanks counts as empty. "Ann ", ""
        // and "Lee" give "Ann Lee".
        const std::string part = Trimmed(record.FieldText(field));
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    return name;
}

std::string BuildWholeAddress(MergeRecord& record) {
    std::string address;
    for (const std::string& line : record.AddressLines()) address += line + '\r';
    return address;
}

std::string GetMergeFieldText(MergeRecord& record, std::string_view fieldName) {
    const std::string upper = Upper(fieldName);
    if (upper == kWholeNameField) return BuildWholeName(record);
    if (upper == kWholeAddressField) return BuildWholeAddress(record);
    // The record gets the name as it was written, not the upper-case copy used for the
    // comparisons.
    return record.FieldText(fieldName);
}

void AnswerMergeRequest(MergeRecord& record, richtext::TRtMMInsertTextContents& request) {
    std::string value = GetMergeFieldText(record, request.FieldName);
    // The flag is cleared as well as set, so a request that arrives with it on is corrected. The
    // test has to come before the value is moved away.
    if (value.empty())
        request.Options |= richtext::mmValueEmpty;
    else
        request.Options &= static_cast<uint16_t>(~richtext::mmValueEmpty);
    request.Value = std::move(value);
}

std::string MergeFieldDisplayText(std::string_view displayName) {
    std::string text(displayName);
    std::ranges::replace(text, ' ', '_');
    return "<<" + text + ">>";
}

MergeFieldLists MakeMergeFieldLists(const addresses::TFldObj& names) {
    MergeFieldLists lists{
        DisplayNames(names, {"PREFIX", "FIRST", "INIT", "LAST", "TITLE", "ORG"}),
        DisplayNames(names, {"ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP", "COUNTRY"}),
        DisplayNames(names,
                     {"PHONE1", "PHONE2", "FAX", "EMAIL", "DATA1", "DATA2", "DATA3", "LASTUSED"}),
    };
    // The composite entry goes last, after the six plain person fields.
    lists.person.emplace_back(kWholeNameEntry);
    lists.address.emplace_back(kWholeAddressEntry);
    return lists;
}

std::string MergeFieldNameOf(const addresses::TFldObj& names, std::string_view entry) {
    // Entries are matched exactly, letter case included, and the composites are handled before the
    // lookup in the names.
    if (entry == kWholeNameEntry) return std::string(kWholeNameField);
    if (entry == kWholeAddressEntry) return std::string(kWholeAddressField);
    return names.GetFieldName(entry);
}

}  // namespace lks::letters

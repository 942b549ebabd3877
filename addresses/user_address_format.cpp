/*
 * Translates between the display names the dialog shows and the internal field names a format
 * stores. The first two functions turn fields into display names, UserFormatPreviewLine joins such
 * names into one line, and StoreUserFormat maps the boxes back to internal names.
 */
#include "addresses/user_address_format.h"

#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"

namespace lks::addresses {

namespace {

constexpr const char* kAddressFields[] = {"PREFIX",   "FIRST", "INIT",  "LAST",     "SUFFIX",
                                          "TITLE",    "DEPT",  "ORG",   "ADDRESS1", "ADDRESS2",
                                          "ADDRESS3", "CITY",  "STATE", "ZIP",      "COUNTRY"};
constexpr const char* kOtherFields[] = {"PHONE1",   "PHONE2", "PHONE3",  "FAX",
                                        "FAX2",     "EMAIL",  "WEBSITE", "KEYWORDS",
                                        "CATEGORY", "DATA1",  "DATA2",   "DATA3"};
constexpr std::size_t kPreviewChars = 50;

}  // namespace

std::vector<std::string> UserFormatFieldList(const TFldObj& fieldNames, bool showAll) {
    std::vector<std::string> names;
    for (const char* field : kAddressFields) names.push_back(fieldNames.GetDisplayName(field));
    if (showAll)
        for (const char* field : kOtherFields) names.push_back(fieldNames.GetDisplayName(field));
    return names;
}

std::vector<std::string> UserFormatLineItems(const TFldObj& fieldNames,
                                             const TAddressFormatLine& line) {
    std::vector<std::string> items;
    for (const std::string& field : line)
        if (!field.empty()) items.push_back(fieldNames.GetDisplayName(field));
    return items;
}

std::string UserFormatPreviewLine(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        // Cut after each item, so later items cannot lengthen a full line: two items of 30
        // characters give 32 with the blanks, then 64 cut to 50, which leaves 18 characters of the
        // second.
        text += item + "  ";
        if (CharCount(text) > kPreviewChars) text = FirstChars(text, kPreviewChars);
    }
    const std::size_t first = text.find_first_not_of(' ');
    // No items, or nothing but blanks, gives an empty line.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

AddressFormat StoreUserFormat(const AddressFormat& edited,
                              const std::vector<std::vector<std::string>>& boxes, int lineCount,
                              const TFldObj& fieldNames) {
    // Works on a copy, so settings not touched below carry over from the edited format.
    AddressFormat format = edited;
    for (std::size_t k = 0; k < format.Lines.size(); ++k) {
        // Cleared before the check, so a line without a box of its own does not keep its old
        // fields.
        format.Lines[k] = {};
        if (static_cast<int>(k) >= lineCount || k >= boxes.size()) continue;
        for (std::size_t slot = 0; slot < format.Lines[k].size() && slot < boxes[k].size(); ++slot)
            format.Lines[k][slot] = FirstChars(fieldNames.GetFieldName(boxes[k][slot]), 10);
    }
    format.SampleLineCount = lineCount;
    if (format.MaxLineLength < TAddrFrmtObj::kMinLineLength ||
        format.MaxLineLength > TAddrFrmtObj::kMaxLineLength)
        format.MaxLineLength = 40;
    return format;
}

}  // namespace lks::addresses

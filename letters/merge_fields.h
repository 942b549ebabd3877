#pragma once

// The letter's side of the mail merge: the value of a merge field for the current address
// record, the composite fields WHOLE_NAME and WHOLE_ADDRESS, and the fields the merge-field
// picker offers.

#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {
class TFldObj;
}
namespace lks::richtext {
struct TRtMMInsertTextContents;
}

namespace lks::letters {

inline constexpr std::string_view kWholeNameField = "WHOLE_NAME";
inline constexpr std::string_view kWholeAddressField = "WHOLE_ADDRESS";
inline constexpr std::string_view kWholeNameEntry = "Whole Name";
inline constexpr std::string_view kWholeAddressEntry = "Whole Address";
// The marker character a merge field is inserted with.
inline constexpr char16_t kMergeFieldMarker = u'%';

// The current address record as a letter reads it.
class MergeRecord {
  public:
    virtual ~MergeRecord() = default;
    // The field's text; empty when the field does not exist or cannot be read.
    virtual std::string FieldText(std::string_view field) = 0;
    // The record's address lines in the current address format, blank ones dropped unless
    // the settings keep them.
    virtual std::vector<std::string> AddressLines() = 0;
};

// FIRST, INIT and LAST joined by single blanks; empty parts are left out, so no blank leads,
// trails or doubles.
std::string BuildWholeName(MergeRecord& record);
// Every address line followed by a carriage return; empty without lines.
std::string BuildWholeAddress(MergeRecord& record);
// WHOLE_NAME and WHOLE_ADDRESS in any letter case, else the record's field of that name.
std::string GetMergeFieldText(MergeRecord& record, std::string_view fieldName);
// Answers the merge's request for one field: the value, and the empty flag when it has none.
void AnswerMergeRequest(MergeRecord& record, richtext::TRtMMInsertTextContents& request);

// "<<" + the display name with every blank as "_" + ">>".
std::string MergeFieldDisplayText(std::string_view displayName);

// The picker's three lists of display names, in the order they are offered.
struct MergeFieldLists {
    std::vector<std::string> person;
    std::vector<std::string> address;
    std::vector<std::string> phone;
};
MergeFieldLists MakeMergeFieldLists(const addresses::TFldObj& names);
// The field a picker entry stands for: WHOLE_NAME, WHOLE_ADDRESS, or the internal name whose
// display name is exactly the entry (empty when none is).
std::string MergeFieldNameOf(const addresses::TFldObj& names, std::string_view entry);

}  // namespace lks::letters

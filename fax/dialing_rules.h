#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

// The user's dialling settings (section "PHONE NUMBERS").
struct DialingRules {
    bool dialOne = false;             // "Dial 1": "1" before numbers of exactly ten digits
    bool stripLocalAreaCode = false;  // "Strip Local Area Code"
    std::string localAreaCode;        // "Local Area Code", digits only
};

// The digits of a typed number: the first "+" becomes "00", every other character that is not a
// digit goes.
std::string DialDigits(std::string_view typed);

// The number dialled for a typed one (or for its digits): the digits of DialDigits, a leading local
// area code (when stripping is on and the code is digits only) is removed by exactly its length,
// and "1" goes before a number of ten digits when "Dial 1" is on.
std::string ApplyDialingRules(std::string_view typed, const DialingRules& rules);

// A local area code the rules can strip: one or more digits and nothing else.
bool IsLocalAreaCode(std::string_view code);

// What the "Strip Local Area Code" dialog shows first: the stored code when it has three
// characters, else the first three digits of the sender's phone number when it has them.
std::string InitialLocalAreaCode(std::string_view localAreaCode, std::string_view senderPhone);

// The caption of the menu item that edits the code: "Edit Local Area Code " followed by
// "(" code ")" when the code has three characters.
std::string EditLocalAreaCodeCaption(std::string_view localAreaCode);

// What the fax printer's installation was started with: quiet only through the explicit
// option "--quiet", whatever else the arguments hold.
struct FaxInstallOptions {
    bool quiet = false;
};
FaxInstallOptions ParseFaxInstallOptions(const std::vector<std::string>& arguments);

}  // namespace lks::fax

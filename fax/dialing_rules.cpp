/*
 * Reduces a typed phone number to the digits to dial, then applies the local area code and leading
 * "1" rules. The remaining functions supply the area code setting's initial value and caption, and
 * read the install arguments.
 */
#include "fax/dialing_rules.h"

#include <algorithm>

namespace lks::fax {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool IsLocalAreaCode(std::string_view code) {
    // The empty test is needed because all_of is true for an empty range.
    return !code.empty() && std::all_of(code.begin(), code.end(), IsDigit);
}

std::string DialDigits(std::string_view typed) {
    std::string number;
    bool plusSeen = false;
    for (const char c : typed) {
        // Only the first plus becomes "00"; later ones are dropped like other punctuation. "+49
        // (30) 12" gives "00493012".
        if (c == '+' && !plusSeen) {
            number += "00";
            plusSeen = true;
        } else if (IsDigit(c)) {
            number += c;
        }
    }
    return number;
}

std::string ApplyDialingRules(std::string_view typed, const DialingRules& rules) {
    std::string number = DialDigits(typed);
    if (rules.stripLocalAreaCode && IsLocalAreaCode(rules.localAreaCode) &&
        number.starts_with(rules.localAreaCode))
        number.erase(0, rules.localAreaCode.size());
    // Tested after stripping: with both rules on and code "212", "212-555-0100" becomes "5550100"
    // and gets no "1", while "646-555-0100" becomes "16465550100".
    if (rules.dialOne && number.size() == 10) number.insert(0, "1");
    return number;
}

std::string InitialLocalAreaCode(std::string_view localAreaCode, std::string_view senderPhone) {
    if (localAreaCode.size() == 3) return std::string(localAreaCode);
    std::string digits;
    for (const char c : senderPhone)
        if (IsDigit(c)) digits += c;
    return digits.size() >= 3 ? digits.substr(0, 3) : std::string();
}

std::string EditLocalAreaCodeCaption(std::string_view localAreaCode) {
    std::string caption = "Edit Local Area Code ";
    if (localAreaCode.size() == 3) caption += "(" + std::string(localAreaCode) + ")";
    return caption;
}

FaxInstallOptions ParseFaxInstallOptions(const std::vector<std::string>& arguments) {
    FaxInstallOptions options;
    options.quiet = std::find(arguments.begin(), arguments.end(), "--quiet") != arguments.end();
    return options;
}

}  // namespace lks::fax

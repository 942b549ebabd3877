#pragma once

// Contacts read from vCard files (RFC 6350 4.0, RFC 2426 3.0 and the older 2.1 form).
//
// A vCard file is text:
// OFFSET | SIZE     | MEANING
// 0      | variable | BEGIN:VCARD, then content lines [group.]NAME[;param...]:value, END:VCARD
// lines  | -        | a line end followed by a blank or tab continues the line (folding);
//        |          | a quoted-printable value ending in "=" continues on the next line
// value  | -        | components separated by ";", list items by ","; "\n", "\,", "\;" and
//        |          | "\\" are escapes (3.0 and 4.0)

#include <string>
#include <string_view>
#include <vector>

namespace lks::transfer {

struct VCardAddress {
    std::vector<std::string> types;  // lower case: "home", "work", "pref", ...
    std::string street;              // the street lines, joined by CR LF
    std::string city;
    std::string state;
    std::string postalCode;
    std::string country;
};

struct VCardPhone {
    std::vector<std::string> types;
    std::string number;
};

struct VCardContact {
    std::string fullName;                                         // FN
    std::string lastName, firstName, middleName, prefix, suffix;  // N
    std::string organization;                                     // ORG, first unit
    std::string jobTitle;                                         // TITLE
    std::string note;
    std::vector<VCardAddress> addresses;
    std::vector<VCardPhone> phones;
    std::vector<std::string> emails;

    bool HasType(const std::vector<std::string>& types, std::string_view type) const;
};

// Every vCard of the text, in order; a property it cannot read is skipped.
std::vector<VCardContact> ReadVCards(std::string_view text);

}  // namespace lks::transfer

#pragma once

// A contact as the contact import sees it, and its import into the address table.

#include <span>
#include <string>
#include <vector>

#include "transfer/vcard_reader.h"

namespace lks::addresses {
class TBookList;
class TDBIDM;
}  // namespace lks::addresses

namespace lks::transfer {

// The contact's texts, each at most 60 bytes (whole UTF-8 characters).
struct ContactRecord {
    std::string FirstName, LastName, MiddleName, FullName, Suffix, Title, JobTitle,
        LastNameAndFirstName, MailingAddressStreet, MailingAddressCity, MailingAddressState,
        MailingAddressPostalCode, MailingAddressCountry, HomeTelephoneNumber, Home2TelephoneNumber,
        HomeFaxNumber, BusinessTelephoneNumber, Business2TelephoneNumber, BusinessFaxNumber,
        HomeAddressStreet, HomeAddressCity, HomeAddressState, HomeAddressCountry,
        HomeAddressPostalCode, CompanyName, BusinessAddressStreet, BusinessAddressCity,
        BusinessAddressState, BusinessAddressPostalCode, BusinessAddressCountry, Email1Address,
        Email2Address, Email3Address;
};

// The mailing address is the preferred one, else the first; home and business addresses are
// the first of each type. Phones typed fax go to the fax numbers; untyped ones fill the home
// numbers.
ContactRecord ContactRecordOf(const VCardContact& contact);

// The name the contact list shows: last and first name, else the company, else the full name.
std::string ContactListName(const ContactRecord& contact);

struct ContactLines {
    std::string street1, street2, phone1, phone2, fax, email;
};
// The street's two lines and the phone, fax and e-mail choices the imports share.
ContactLines SharedContactLines(const ContactRecord& contact);

// Appends the contact to the open address table (Import All).
void ImportContactToTable(const ContactRecord& contact, addresses::TDBIDM& module);

// The country for the book and the table preview: "USA" for "United States of America".
std::string BookCountry(const std::string& country);

// The contact's 33 texts as the data list shows them, each after a 28-character label made of
// "[", the text's name padded with dots to 25 characters, and "] ".
std::vector<std::string> ContactDataLines(const ContactRecord& contact);

// The values a preview window offers to drag: the text after each data line's label, a text
// of several lines as its lines, empty ones left out, each value once (compared without
// regard to case); "USA" follows "United States of America".
std::vector<std::string> PreviewValues(std::span<const std::string> dataLines);

// The lines of the contact's book entry: the full name and the company when not empty, the
// street's lines when not empty, the city line (city, state and postal code, blank
// separated) and the country line.
std::vector<std::string> ContactBookLines(const ContactRecord& contact);

// Adds the contact to the book (not saved): its book lines, the first as the description,
// the shared phone, fax and e-mail choices. Raises when the book cannot hold a character.
void ImportContactToBook(const ContactRecord& contact, addresses::TBookList& book);

}  // namespace lks::transfer

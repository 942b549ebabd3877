#pragma once

// A contact as the contact import sees it, and its import into the address table.

#include <string>

#include "transfer/vcard_reader.h"

namespace lks::addresses {
class TDBIDM;
}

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

}  // namespace lks::transfer

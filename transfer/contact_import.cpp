/*
 * Turns a parsed vCard into a flat contact record and puts that record into the address table, the
 * address book or a preview. ContactRecordOf comes first and cuts the texts to size; the other
 * functions work on its result. SharedContactLines makes the street, phone, fax and e-mail choices
 * once, so the table and the book receive the same ones. For the preview, ContactDataLines writes
 * labelled lines and PreviewValues takes them apart again, so the label format must change in both
 * together.
 */
#include "transfer/contact_import.h"

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "platform/text_case.h"

#include <algorithm>

namespace lks::transfer {

namespace {

constexpr std::size_t kContactTextSize = 60;

// The byte at end is the first one dropped. While it is a UTF-8 continuation byte the cut would
// split a character, so end moves back to that character's lead byte. Example: 59 letters and a
// two-byte character make 61 bytes; byte 60 is a continuation byte, byte 59 is the lead, and 59
// bytes remain.
std::string Cut(std::string text) {
    if (text.size() <= kContactTextSize) return text;
    std::size_t end = kContactTextSize;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The comparison is exact, so a type is found only in the lower-case spelling used by the callers
// here.
bool Has(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The pointer leads into the contact's own list and is valid only as long as that list is
// unchanged; null when no address has the type.
const VCardAddress* FirstOf(const VCardContact& contact, std::string_view type) {
    for (const VCardAddress& address : contact.addresses)
        if (Has(address.types, type)) return &address;
    return nullptr;
}

}  // namespace

ContactRecord ContactRecordOf(const VCardContact& c) {
    ContactRecord r;
    r.FirstName = Cut(c.firstName);
    r.LastName = Cut(c.lastName);
    r.MiddleName = Cut(c.middleName);
    r.FullName = Cut(c.fullName);
    r.Suffix = Cut(c.suffix);
    r.Title = Cut(c.prefix);
    r.JobTitle = Cut(c.jobTitle);
    r.CompanyName = Cut(c.organization);
    // The comma appears only when both names exist; otherwise the one present stands alone. The
    // joined text is cut as a whole: names of 40 and 30 bytes make 72 with the comma and blank, of
    // which 60 stay.
    if (!c.lastName.empty() && !c.firstName.empty())
        r.LastNameAndFirstName = Cut(c.lastName + ", " + c.firstName);
    else
        r.LastNameAndFirstName = Cut(c.lastName.empty() ? c.firstName : c.lastName);
    // The same address may also serve as the home or business address below, since each choice
    // searches the full list.
    const VCardAddress* mailing = FirstOf(c, "pref");
    if (mailing == nullptr && !c.addresses.empty()) mailing = &c.addresses.front();
    if (mailing != nullptr) {
        r.MailingAddressStreet = Cut(mailing->street);
        r.MailingAddressCity = Cut(mailing->city);
        r.MailingAddressState = Cut(mailing->state);
        r.MailingAddressPostalCode = Cut(mailing->postalCode);
        r.MailingAddressCountry = Cut(mailing->country);
    }
    if (const VCardAddress* home = FirstOf(c, "home")) {
        r.HomeAddressStreet = Cut(home->street);
        r.HomeAddressCity = Cut(home->city);
        r.HomeAddressState = Cut(home->state);
        r.HomeAddressPostalCode = Cut(home->postalCode);
        r.HomeAddressCountry = Cut(home->country);
    }
    if (const VCardAddress* work = FirstOf(c, "work")) {
        r.BusinessAddressStreet = Cut(work->street);
        r.BusinessAddressCity = Cut(work->city);
        r.BusinessAddressState = Cut(work->state);
        r.BusinessAddressPostalCode = Cut(work->postalCode);
        r.BusinessAddressCountry = Cut(work->country);
    }
    // Fills the first free slot of the two and drops the number when both are taken. An empty
    // number leaves its slot free for the next one.
    const auto fill = [](std::string& first, std::string& second, const std::string& number) {
        if (first.empty())
            first = Cut(number);
        else if (second.empty())
            second = Cut(number);
    };
    // Takes the second fax number of either kind, because the record has one slot for each; its
    // content is not read.
    std::string unusedFax;
    for (const VCardPhone& phone : c.phones) {
        const bool fax = Has(phone.types, "fax");
        // The work type is tested first, so a phone typed both work and home counts as a business
        // number.
        if (Has(phone.types, "work")) {
            if (fax)
                fill(r.BusinessFaxNumber, unusedFax, phone.number);
            else
                fill(r.BusinessTelephoneNumber, r.Business2TelephoneNumber, phone.number);
        } else if (fax) {
            fill(r.HomeFaxNumber, unusedFax, phone.number);
        } else {
            fill(r.HomeTelephoneNumber, r.Home2TelephoneNumber, phone.number);
        }
    }
    std::string* emails[] = {&r.Email1Address, &r.Email2Address, &r.Email3Address};
    // Addresses keep their position, and those after the third are left out.
    for (std::size_t i = 0; i < c.emails.size() && i < 3; ++i) *emails[i] = Cut(c.emails[i]);
    return r;
}

std::string ContactListName(const ContactRecord& contact) {
    if (!contact.LastNameAndFirstName.empty()) return contact.LastNameAndFirstName;
    if (!contact.CompanyName.empty()) return contact.CompanyName;
    return contact.FullName;
}

ContactLines SharedContactLines(const ContactRecord& c) {
    ContactLines lines;
    const std::string& street = c.MailingAddressStreet;
    const auto cr = street.find('\r');
    // Without a line break cr is npos, and substr then returns the whole street.
    lines.street1 = street.substr(0, cr);
    // Skips the CR LF pair. The size test matters because the cut to 60 bytes can fall between the
    // two: a street ending in CR at index 59 has size 60, and substr(61) would throw.
    if (cr != std::string::npos && cr + 2 <= street.size()) lines.street2 = street.substr(cr + 2);
    // With a business number, the home number comes second; without one, the two home numbers are
    // used.
    const bool business = !c.BusinessTelephoneNumber.empty();
    lines.phone1 = business ? c.BusinessTelephoneNumber : c.HomeTelephoneNumber;
    lines.phone2 = business ? c.HomeTelephoneNumber : c.Home2TelephoneNumber;
    lines.fax = !c.BusinessFaxNumber.empty() ? c.BusinessFaxNumber : c.HomeFaxNumber;
    lines.email = c.Email1Address;
    return lines;
}

void ImportContactToTable(const ContactRecord& c, addresses::TDBIDM& module) {
    addresses::tAddDbi& dbi = module.AddDbi();
    const ContactLines shared = SharedContactLines(c);
    dbi.AppendRecord();
    dbi.SetFieldText("LAST", c.LastName);
    dbi.SetFieldText("FIRST", c.FirstName);
    dbi.SetFieldText("INIT", c.MiddleName.substr(0, c.MiddleName.empty() ? 0 : 1));
    dbi.SetFieldText("PREFIX", c.Title);
    dbi.SetFieldText("TITLE", c.JobTitle);
    dbi.SetFieldText("ORG", c.CompanyName);
    if (!shared.street1.empty()) dbi.SetFieldText("ADDRESS1", shared.street1);
    if (!shared.street2.empty()) dbi.SetFieldText("ADDRESS2", shared.street2);
    dbi.SetFieldText("CITY", c.MailingAddressCity);
    dbi.SetFieldText("STATE", c.MailingAddressState);
    dbi.SetFieldText("ZIP", c.MailingAddressPostalCode);
    dbi.SetFieldText("COUNTRY", c.MailingAddressCountry);
    dbi.SetFieldText("PHONE1", shared.phone1);
    dbi.SetFieldText("PHONE2", shared.phone2);
    dbi.SetFieldText("FAX", shared.fax);
    dbi.SetFieldText("EMAIL", shared.email);
    dbi.SetFieldInteger("ID", 0);
    dbi.SetFieldText("SUFFIX", c.Suffix);
    // Read once, so both dates of the record carry the same moment.
    const dataset::TDateTime today = dbi.Now();
    dbi.SetFieldDate("ENTDATE", today);
    dbi.SetFieldDate("LASTUSED", today);
    dbi.PostRecord();
}

std::string BookCountry(const std::string& country) {
    return country == "United States of America" ? "USA" : country;
}

std::vector<std::string> ContactDataLines(const ContactRecord& c) {
    // Holds pointers into c, so no text is copied before the lines are built. The order here is
    // also the order in which PreviewValues offers the values.
    const std::pair<const char*, const std::string*> shown[] = {
        {"FirstName", &c.FirstName},
        {"LastName", &c.LastName},
        {"FullName", &c.FullName},
        {"MiddleName", &c.MiddleName},
        {"Title", &c.Title},
        {"Suffix", &c.Suffix},
        {"JobTitle", &c.JobTitle},
        {"LastNameAndFirstName", &c.LastNameAndFirstName},
        {"CompanyName", &c.CompanyName},
        {"MailingAddressStreet", &c.MailingAddressStreet},
        {"MailingAddressCity", &c.MailingAddressCity},
        {"MailingAddressState", &c.MailingAddressState},
        {"MailingAddressPostalCode", &c.MailingAddressPostalCode},
        {"MailingAddressCountry", &c.MailingAddressCountry},
        {"Email1Address", &c.Email1Address},
        {"Email2Address", &c.Email2Address},
        {"Email3Address", &c.Email3Address},
        {"HomeTelephoneNumber", &c.HomeTelephoneNumber},
        {"Home2TelephoneNumber", &c.Home2TelephoneNumber},
        {"HomeFaxNumber", &c.HomeFaxNumber},
        {"BusinessTelephoneNumber", &c.BusinessTelephoneNumber},
        {"Business2TelephoneNumber", &c.Business2TelephoneNumber},
        {"BusinessFaxNumber", &c.BusinessFaxNumber},
        {"HomeAddressStreet", &c.HomeAddressStreet},
        {"HomeAddressCity", &c.HomeAddressCity},
        {"HomeAddressState", &c.HomeAddressState},
        {"HomeAddressPostalCode", &c.HomeAddressPostalCode},
        {"HomeAddressCountry", &c.HomeAddressCountry},
        {"BusinessAddressStreet", &c.BusinessAddressStreet},
        {"BusinessAddressCity", &c.BusinessAddressCity},
        {"BusinessAddressState", &c.BusinessAddressState},
        {"BusinessAddressPostalCode", &c.BusinessAddressPostalCode},
        {"BusinessAddressCountry", &c.BusinessAddressCountry},
    };
    std::vector<std::string> lines;
    lines.reserve(std::size(shown));
    for (const auto& [name, value] : shown) {
        std::string label = "[" + std::string(name);
        // Pads "[" and the name to 26 characters: "[Title" gets 20 dots. The longest name,
        // BusinessAddressPostalCode, has 25 characters and just fits; a longer one would lose its
        // end, as resize also shortens.
        label.resize(26, '.');
        lines.push_back(label + "] " + *value);
    }
    return lines;
}

std::vector<std::string> PreviewValues(std::span<const std::string> dataLines) {
    std::vector<std::string> values;
    // Keeps the first spelling met and the order of arrival; a later value that differs only in
    // case is dropped.
    const auto add = [&values](const std::string& value) {
        if (value.empty()) return;
        const std::string key = platform::AsciiUpperCase(value);
        for (const std::string& known : values)
            if (platform::AsciiUpperCase(known) == key) return;
        values.push_back(value);
    };
    for (const std::string& line : dataLines) {
        // The first bracket closes the label, since no field name contains one, so brackets inside
        // the value do no harm. Lines without a bracket are skipped.
        const auto close = line.find(']');
        if (close == std::string::npos) continue;
        const std::string text = line.size() > close + 2 ? line.substr(close + 2) : std::string();
        std::size_t start = 0;
        // Splits at CR and steps over a following LF. For "a", CR, LF, "b" the start goes from 0
        // to 3, giving "a" and "b". A CR at the very end leaves start equal to the size, and the
        // empty rest is ignored by add.
        while (start <= text.size()) {
            const auto cr = text.find('\r', start);
            add(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
            if (cr == std::string::npos) break;
            start = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
        }
        if (text == "United States of America") add("USA");
    }
    return values;
}

std::vector<std::string> ContactBookLines(const ContactRecord& c) {
    const ContactLines shared = SharedContactLines(c);
    std::vector<std::string> lines;
    for (const std::string* text : {&c.FullName, &c.CompanyName, &shared.street1, &shared.street2})
        if (!text->empty()) lines.push_back(*text);
    // This line and the country line are added even when their parts are empty, so the list always
    // has at least two lines and ImportContactToBook can take the first. An empty state leaves two
    // blanks between city and postal code.
    lines.push_back(c.MailingAddressCity + " " + c.MailingAddressState + " " +
                    c.MailingAddressPostalCode);
    lines.push_back(BookCountry(c.MailingAddressCountry));
    return lines;
}

void ImportContactToBook(const ContactRecord& contact, addresses::TBookList& book) {
    const ContactLines shared = SharedContactLines(contact);
    const std::vector<std::string> lines = ContactBookLines(contact);
    // No check for an address already in the book is made here, unlike SaveRecordToBook. The
    // extras follow the same order as there: phone, fax, e-mail, second phone and an empty last
    // one.
    book.AddEntry(lines, lines.front(), 0, "",
                  {shared.phone1, shared.fax, shared.email, shared.phone2, ""});
}

}  // namespace lks::transfer

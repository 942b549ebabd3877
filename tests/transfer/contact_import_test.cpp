/*
 * Follows one vCard from its text to everything the contact import makes of it. ReadVCards parses
 * the text and ContactRecordOf turns a card into named fields; that record then feeds the address
 * table, the address book, the labelled data lines and the preview values. Several tests share
 * kCard, so a change to that text moves expectations in more than one of them. Cases the card does
 * not cover start from a record filled by hand or a small card of its own.
 */
#include "transfer/contact_import.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "address_module_support.h"
#include "addresses/address_book.h"
#include "tabledb/table.h"

namespace lks::transfer {
namespace {

// The double backslash puts a literal \n into the card, which is the vCard escape for a line break
// inside a value. The home address comes first but the work address is marked pref, and no phone
// is marked as work, so both choices have something to decide.
const char* kCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;Marie;Ms.;Jr.\r\nFN:Ann Lee\r\nORG:Acme\r\n"
    "TITLE:Buyer\r\nADR;TYPE=home:;;1 Home Rd;Bath;;BA1;United States of America\r\n"
    "ADR;TYPE=work,pref:;;2 Work St\\nFloor 3\\nRoom 9;York;NY;10001;United States of America\r\n"
    "TEL;TYPE=home:111\r\nTEL;TYPE=home:222\r\nTEL;TYPE=home,fax:333\r\n"
    "EMAIL:ann@example.com\r\nEMAIL:lee@example.com\r\nEND:VCARD\r\n";

TEST(ContactRecordOf, MapsTheCardOntoTheContactFields) {
    const ContactRecord r = ContactRecordOf(ReadVCards(kCard).at(0));
    EXPECT_EQ(r.LastNameAndFirstName, "Lee, Ann");
    EXPECT_EQ(r.Title, "Ms.");
    EXPECT_EQ(r.JobTitle, "Buyer");
    // The address marked pref becomes the mailing address, although the home address stands before
    // it.
    EXPECT_EQ(r.MailingAddressCity, "York");
    EXPECT_EQ(r.HomeAddressCity, "Bath");
    EXPECT_EQ(r.BusinessAddressPostalCode, "10001");
    EXPECT_EQ(r.HomeTelephoneNumber, "111");
    EXPECT_EQ(r.Home2TelephoneNumber, "222");
    // A number typed home and fax goes to the fax field and takes neither of the two home phone
    // places.
    EXPECT_EQ(r.HomeFaxNumber, "333");
    EXPECT_EQ(r.Email2Address, "lee@example.com");
    // No business phone: home, then second home.
    const ContactLines lines = SharedContactLines(r);
    EXPECT_EQ(lines.phone1, "111");
    EXPECT_EQ(lines.phone2, "222");
    EXPECT_EQ(lines.fax, "333");
    // Three street lines: the second and third stay together in the second.
    EXPECT_EQ(lines.street1, "2 Work St");
    EXPECT_EQ(lines.street2, "Floor 3\r\nRoom 9");
}

TEST(ContactListName, FallsBackToCompanyThenFullName) {
    ContactRecord r;
    r.FullName = "Full";
    EXPECT_EQ(ContactListName(r), "Full");
    r.CompanyName = "Co";
    EXPECT_EQ(ContactListName(r), "Co");
    r.LastNameAndFirstName = "Lee, Ann";
    EXPECT_EQ(ContactListName(r), "Lee, Ann");
    r = ContactRecordOf(
        ReadVCards("BEGIN:VCARD\nFN:" + std::string(80, 'x') + "\nEND:VCARD").at(0));
    // The full name is cut to 60 characters: 80 go in, 60 remain.
    EXPECT_EQ(r.FullName.size(), 60u);
}

TEST(ImportContactToTable, AppendsTheContactWithTheCountryUnchanged) {
    addresses::testing::ModuleFixture f;
    f.MakeTable(f.File("c.dat"), {});
    f.Dbi().OpenAddressTable(f.File("c.dat"), false);
    ImportContactToTable(ContactRecordOf(ReadVCards(kCard).at(0)), f.Module());
    tabledb::TLksTable& table = f.Table();
    table.First();
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("LAST").AsString(), "Lee");
    // The initial is the first letter of the card's additional name, Marie.
    EXPECT_EQ(table.FieldByName("INIT").AsString(), "M");
    EXPECT_EQ(table.FieldByName("ADDRESS2").AsString(), "Floor 3\r\nRoom 9");
    EXPECT_EQ(table.FieldByName("COUNTRY").AsString(), "United States of America");
    EXPECT_EQ(table.FieldByName("SUFFIX").AsString(), "Jr.");
    EXPECT_EQ(table.FieldByName("EMAIL").AsString(), "ann@example.com");
}

TEST(ContactDataLines, LabelsArePaddedWithDotsToTwentyEightCharacters) {
    const ContactRecord r = ContactRecordOf(ReadVCards(kCard).at(0));
    const std::vector<std::string> lines = ContactDataLines(r);
    ASSERT_EQ(lines.size(), 33u);
    // Bracket, name, dots, bracket and blank make 28: here 1 + 9 + 16 + 1 + 1. The 24 letters of
    // Business2TelephoneNumber leave room for one dot.
    EXPECT_EQ(lines[0], "[FirstName................] Ann");
    EXPECT_EQ(lines[9], "[MailingAddressStreet.....] 2 Work St\r\nFloor 3\r\nRoom 9");
    EXPECT_EQ(lines[21].substr(0, 28), "[Business2TelephoneNumber.] ");
}

TEST(PreviewValues, SplitsLinesDropsRepeatsAndEmptiesAndOffersUSA) {
    const ContactRecord r = ContactRecordOf(ReadVCards(kCard).at(0));
    const std::vector<std::string> values = PreviewValues(ContactDataLines(r));
    EXPECT_EQ(std::count(values.begin(), values.end(), "Floor 3"), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), "Room 9"), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), "Lee"), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), ""), 0);
    const auto usa = std::find(values.begin(), values.end(), "USA");
    ASSERT_NE(usa, values.end());
    EXPECT_EQ(*(usa - 1), "United States of America");
}

TEST(ImportContactToBook, LinesCityLineOfTwoBlanksAndTheSharedPhones) {
    addresses::TBookList book;
    ContactRecord bare;
    bare.FullName = "Bo Brown";
    bare.HomeTelephoneNumber = "111";
    bare.Home2TelephoneNumber = "222";
    ImportContactToBook(bare, book);
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.GetDescription(0), "Bo Brown");
    EXPECT_EQ(book.GetLine(0, 1), "  ");
    EXPECT_EQ(book.GetFieldValue("Phone", 0), "111");
    EXPECT_EQ(book.GetFieldValue("Phone2", 0), "222");

    const ContactRecord r = ContactRecordOf(ReadVCards(kCard).at(0));
    const std::vector<std::string> lines = ContactBookLines(r);
    EXPECT_EQ(lines, (std::vector<std::string>{"Ann Lee", "Acme", "2 Work St", "Floor 3\r\nRoom 9",
                                               "York NY 10001", "USA"}));
}

}  // namespace
}  // namespace lks::transfer

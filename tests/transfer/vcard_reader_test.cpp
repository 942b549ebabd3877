/*
 * Feeds vCard text held in string literals to ReadVCards and compares the contacts that come back.
 * The cards cover versions 2.1, 3.0 and 4.0, folded lines, quoted-printable soft breaks, charsets
 * and stray lines. Each test builds its own text and shares no state with the others, so they can
 * run in any order. Counts are checked with ASSERT_EQ before an element is indexed, so a wrong
 * count ends the test instead of reading past the vector.
 */
#include "transfer/vcard_reader.h"

#include <gtest/gtest.h>

namespace lks::transfer {
namespace {

TEST(ReadVCards, Version4WithFoldedLinesAndSeveralAddresses) {
    const auto contacts = ReadVCards(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dr. Zoë Müller\r\nN:Müller;Zoë;Anna;Dr.;PhD\r\n"
        "ORG:Acme\\, Inc.;Sales\r\nTITLE:Head of Sa\r\n les\r\n"
        "ADR;TYPE=home:;;12 Elm St\\nFlat 3;Springfield;IL;62701;USA\r\n"
        "ADR;TYPE=work,pref:;Suite 5;1 Main St;Chicago;IL;60601;\r\n"
        "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+1-555-0100\r\nTEL;TYPE=home:555-0199\r\n"
        "EMAIL:zoe@example.com\r\nEND:VCARD\r\n");
    ASSERT_EQ(contacts.size(), 1u);
    const VCardContact& c = contacts[0];
    EXPECT_EQ(c.fullName, "Dr. Zoë Müller");
    EXPECT_EQ(c.lastName, "Müller");
    EXPECT_EQ(c.firstName, "Zoë");
    EXPECT_EQ(c.suffix, "PhD");
    // The escaped comma belongs to the name, while the bare semicolon ends it, so "Sales" is not
    // part of the organization.
    EXPECT_EQ(c.organization, "Acme, Inc.");
    EXPECT_EQ(c.jobTitle, "Head of Sales");
    ASSERT_EQ(c.addresses.size(), 2u);
    EXPECT_EQ(c.addresses[0].street, "12 Elm St\r\nFlat 3");
    EXPECT_EQ(c.addresses[0].postalCode, "62701");
    EXPECT_TRUE(c.HasType(c.addresses[1].types, "pref"));
    // The part before the street goes on a line of its own. The first address has that part empty
    // and gets no blank line for it.
    EXPECT_EQ(c.addresses[1].street, "Suite 5\r\n1 Main St");
    ASSERT_EQ(c.phones.size(), 2u);
    EXPECT_EQ(c.phones[0].number, "+1-555-0100");
    EXPECT_TRUE(c.HasType(c.phones[0].types, "work"));
    EXPECT_EQ(c.emails, std::vector<std::string>{"zoe@example.com"});
}

TEST(ReadVCards, Version21QuotedPrintableAndCharsets) {
    // The real soft break is the "=" before the line end in ADR: =0D=0A gives the line break and
    // the last "=" joins "Hinterhaus". The split inside J=C3=BCrgen is only C++ joining two
    // literals.
    const auto contacts = ReadVCards(
        "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Sch=C3=B6n;J=C3="
        "BCrgen\n"
        "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe "
        "1=0D=0A=\nHinterhaus;Berlin;;10115;Germany\n"
        "TEL;WORK;FAX:030-1234\nNOTE;CHARSET=WINDOWS-1252:Caf\xE9\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nitem1.EMAIL;TYPE=INTERNET:a@b.example\nFN:Second\nEND:VCARD\n");
    ASSERT_EQ(contacts.size(), 2u);
    const VCardContact& c = contacts[0];
    EXPECT_EQ(c.lastName, "Schön");
    EXPECT_EQ(c.firstName, "Jürgen");
    ASSERT_EQ(c.addresses.size(), 1u);
    EXPECT_EQ(c.addresses[0].street, "Hauptstraße 1\r\nHinterhaus");
    EXPECT_EQ(c.addresses[0].city, "Berlin");
    EXPECT_TRUE(c.HasType(c.addresses[0].types, "home"));
    ASSERT_EQ(c.phones.size(), 1u);
    EXPECT_TRUE(c.HasType(c.phones[0].types, "fax"));
    EXPECT_EQ(c.note, "Café");
    EXPECT_EQ(contacts[1].fullName, "Second");
    EXPECT_EQ(contacts[1].emails, std::vector<std::string>{"a@b.example"});
}

TEST(ReadVCards, TextOutsideCardsAndBrokenLinesAreSkipped) {
    EXPECT_TRUE(ReadVCards("").empty());
    const auto contacts =
        ReadVCards("FN:stray\r\nBEGIN:VCARD\r\nno colon here\r\nFN:Ok\r\nEND:VCARD");
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].fullName, "Ok");
}

// Soft breaks join lines only after a head (the name and parameters before the first colon)
// that names quoted-printable, however that head was split over folded or joined lines.
TEST(ReadVCards, SoftBreaksFollowTheEncodingNamedBeforeTheColon) {
    struct Case {
        const char* lines;
        const char* note;
    };
    // In the second case the fold is undone first, which completes the encoding's name; then
    // "x=41=" and "B" give "xAB", as =41 is "A". In the third the head itself is broken by a "=".
    // The last two name no encoding before the colon, so their "=" stays as text.
    const Case cases[] = {
        {"NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb=\r\nc", "abc"},
        {"NOTE;ENCODING=QUOTED-PRI\r\n NTABLE:x=41=\r\nB", "xAB"},
        {"NOTE;QUOTED-PRINTABLE=\r\n;X-A=1:v=\r\nw", "vw"},
        {"NOTE:quoted-printable=", "quoted-printable="},
        {"NOTE;X-A=1:v=\r\nFN:Ann", "v="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The FN line after the case shows a join too many: it would be swallowed by the note and
        // the name would be lost.
        const auto contacts =
            ReadVCards("BEGIN:VCARD\r\n" + std::string(c.lines) + "\r\nFN:Ann\r\nEND:VCARD\r\n");
        ASSERT_EQ(contacts.size(), 1u);
        EXPECT_EQ(contacts[0].note, c.note);
        EXPECT_EQ(contacts[0].fullName, "Ann");
    }
}

}  // namespace
}  // namespace lks::transfer

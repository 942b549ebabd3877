/*
 * Checks how sample addresses are made, from choosing the places to filling a table. Places are
 * taken from the ZIP files of a folder, with built-in ones filling any gap up to the fixed count;
 * addresses are then made from the places, and seeding writes them to an existing table. The tests
 * write their own small ZIP files so that an installed place can be told from a built-in one.
 */
#include "addresses/sample_addresses.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "addresses/address_table_files.h"
#include "addresses/zip_module.h"
#include "tabledb/table.h"
#include "tests/platform/scratch_folder.h"

namespace lks::addresses {
namespace {

using lks::testing::ScratchFolder;

// Six fit places for each first digit, and some that are not fit for a sample.
std::vector<TZipDataRow> InstalledRows() {
    std::vector<TZipDataRow> rows;
    // Sixty rows, such as 30002, TOWN 32, KC for digit 3 and n 2. City and state follow from the
    // numbers, so a place put together from two rows would not be found again.
    for (int digit = 0; digit < 10; ++digit)
        for (int n = 0; n < 6; ++n)
            rows.push_back({std::to_string(digit) + "000" + std::to_string(n),
                            "TOWN " + std::to_string(digit * 10 + n),
                            "K" + std::string(1, 'A' + n)});
    // Each of these has one flaw: a military state code, no city, or a state of one letter.
    rows.push_back({"09001", "APO", "AE"});
    rows.push_back({"09002", "", "NY"});
    rows.push_back({"09003", "FPO", "N"});
    return rows;
}

bool IsInstalled(const TZipDataRow& place, const std::vector<TZipDataRow>& rows) {
    // All three fields must agree. Comparing the ZIP alone would also accept a built-in place with
    // the same code.
    for (const TZipDataRow& row : rows)
        if (row.Zip == place.Zip && row.City == place.City && row.State == place.State) return true;
    return false;
}

TEST(SampleAddresses, PlacesSpreadOverTheInstalledZipTables) {
    ScratchFolder folder;
    const std::vector<TZipDataRow> rows = InstalledRows();
    WriteZipDataFiles(folder.path(), rows);
    const std::vector<TZipDataRow> places = SamplePlaces(folder.path(), kSampleAddressCount);
    ASSERT_EQ(places.size(), kSampleAddressCount);
    std::set<std::string> zips;
    std::set<char> digits;
    for (const TZipDataRow& place : places) {
        EXPECT_TRUE(IsInstalled(place, rows)) << place.Zip;
        EXPECT_NE(place.State, "AE");
        EXPECT_FALSE(place.City.empty());
        zips.insert(place.Zip);
        digits.insert(place.Zip.front());
    }
    // A set drops duplicates, so equal sizes mean that no ZIP was used twice.
    EXPECT_EQ(zips.size(), places.size());
    // Each first digit from 0 to 9 must occur, which a choice of the first rows in order would not
    // give.
    EXPECT_EQ(digits.size(), 10u);
}

TEST(SampleAddresses, TheBuiltInPlacesFillInWhatTheTablesLack) {
    ScratchFolder folder;
    // The folder is still empty here, so the built-in places must be able to supply the full count
    // alone.
    EXPECT_EQ(SamplePlaces(folder.path(), kSampleAddressCount).size(), kSampleAddressCount);
    // The unusual city names are deliberate: with the same ZIP in the built-in places, the city
    // shows which of the two was taken.
    const std::vector<TZipDataRow> few = {
        {"10001", "NEW YORK CITY", "NY"}, {"19103", "PHILLY", "PA"}, {"60601", "CHI", "IL"}};
    WriteZipDataFiles(folder.path(), few);
    const std::vector<TZipDataRow> places = SamplePlaces(folder.path(), kSampleAddressCount);
    ASSERT_EQ(places.size(), kSampleAddressCount);
    std::set<std::string> zips;
    for (const TZipDataRow& place : places) zips.insert(place.Zip);
    EXPECT_EQ(zips.size(), places.size());
    // Every installed place is taken, and wins over the built-in one of the same ZIP.
    int installed = 0;
    for (const TZipDataRow& place : places) installed += IsInstalled(place, few) ? 1 : 0;
    EXPECT_EQ(installed, 3);
}

TEST(SampleAddresses, EveryFieldIsValidAndFictional) {
    const std::vector<SampleAddress> addresses =
        SampleAddresses(SamplePlaces("/no/such/folder", kSampleAddressCount));
    ASSERT_EQ(addresses.size(), kSampleAddressCount);
    // The numbers 555-0100 to 555-0199 are set apart for fiction, and example.com below is
    // reserved for examples, so no sample can reach a real person.
    const std::regex phone("555-01[0-9][0-9]");
    const std::regex email("[a-z]+\\.[a-z]+@example\\.com");
    const std::regex street("[1-9][0-9]* [A-Z][a-z]+ [A-Z][a-z]+");
    std::set<std::string> names, phones, emails;
    int firms = 0;
    for (const SampleAddress& a : addresses) {
        SCOPED_TRACE(a.First + " " + a.Last);
        EXPECT_FALSE(a.First.empty());
        EXPECT_FALSE(a.Last.empty());
        EXPECT_TRUE(std::regex_match(a.Phone1, phone)) << a.Phone1;
        EXPECT_TRUE(std::regex_match(a.Email, email)) << a.Email;
        EXPECT_TRUE(std::regex_match(a.Address1, street)) << a.Address1;
        // Normalizing must change nothing, so the ZIP is already in its normal form.
        EXPECT_EQ(TZipModule::NormalizeZip(a.Zip), a.Zip);
        EXPECT_EQ(a.State.size(), 2u);
        EXPECT_FALSE(a.City.empty());
        EXPECT_FALSE(a.Category.empty());
        names.insert(a.First + " " + a.Last);
        phones.insert(a.Phone1);
        emails.insert(a.Email);
        if (!a.Org.empty()) ++firms;
    }
    // Names, phones and emails must each be unique, so that two samples are not taken for the same
    // person.
    EXPECT_EQ(names.size(), addresses.size());
    EXPECT_EQ(phones.size(), addresses.size());
    EXPECT_EQ(emails.size(), addresses.size());
    // Just ten samples belong to a firm; the others leave the field empty, so both kinds of
    // address appear.
    EXPECT_EQ(firms, 10);
}

TEST(SampleAddresses, SeedingFillsTheTable) {
    ScratchFolder folder;
    const auto file = folder / "SampleLKS.dat";
    // Seeding fills a table that already exists, so it has to be made first. The LocData folder is
    // not created by this test.
    MakeAddressTable(file);
    SeedSampleTable(file, folder / "LocData");
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    EXPECT_EQ(table.RecordCount(), static_cast<int>(kSampleAddressCount));
    // Walks through the stored records, since the right count alone would not show that the fields
    // were filled.
    for (table.First(); !table.Eof(); table.Next()) {
        EXPECT_FALSE(table.FieldByName("LAST").AsString().empty());
        EXPECT_FALSE(table.FieldByName("ZIP").AsString().empty());
        EXPECT_FALSE(table.FieldByName("ENTDATE").IsNull());
    }
    table.Close();
}

}  // namespace
}  // namespace lks::addresses

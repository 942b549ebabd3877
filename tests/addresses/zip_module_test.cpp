/*
 * Tests the ZIP lookup and the data files behind it. A lookup normalizes the text, loads the table
 * of its first digit on first use while a notice is shown, and then searches that table. The tests
 * write small tables into a scratch folder and watch two records: the notice events, which tell
 * whether a load took place, and the dialog texts. A failed load must leave the digit unloaded, so
 * that a later lookup tries again.
 */
#include "addresses/zip_module.h"

#include "dataset/dataset_error.h"
#include "platform/scripted_dialogs.h"
#include "zip_fixture_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lks::addresses {
namespace {

using ::testing::ElementsAre;
using testing::RecordingNotice;
using testing::ZipFixtureFolder;

TEST(ZipModule, NormalizeZip) {
    struct Case {
        const char* text;
        const char* normal;
    };
    // The first five characters must be digits, or the result is empty. What follows is not
    // checked, only cut so that ten characters remain: "12345abc" passes as it is and
    // "123456789012" becomes "1234567890".
    const Case cases[] = {
        {"", ""},
        {"1234", ""},
        {"12a45", ""},
        {"a2345", ""},
        {"1234 ", ""},
        {"12345", "12345"},
        {"12345-6789", "12345-6789"},
        {"123456789012", "1234567890"},
        {"12345abc", "12345abc"},
        {"00501", "00501"},
    };
    for (const Case& c : cases) EXPECT_EQ(TZipModule::NormalizeZip(c.text), c.normal) << c.text;
}

TEST(ZipModule, FileNamesAndRanges) {
    EXPECT_EQ(TZipModule::ZipDataFileName(0), "0-1.mem");
    EXPECT_EQ(TZipModule::ZipDataFileName(9), "9-10.mem");
    EXPECT_EQ(TZipModule::ZipRangeText("0-1.mem"), "00000..10000");
    EXPECT_EQ(TZipModule::ZipRangeText("4-5.mem"), "40000..50000");
    EXPECT_EQ(TZipModule::ZipRangeText("9-10.mem"), "90000..100000");
}

TEST(ZipModule, LooksUpAndLoadsEachDigitOnce) {
    ZipFixtureFolder folder;
    EXPECT_TRUE(TZipModule::ZipDataPresent(folder.Path()));
    platform::ScriptedDialogs dialogs;
    TZipModule zips(folder.Path(), dialogs);
    RecordingNotice notice;

    auto place = zips.LookupZip("10001", notice);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->City, "NEW YORK");
    EXPECT_EQ(place->State, "NY");
    EXPECT_THAT(notice.Events, ElementsAre("show Loading Zips for: 10000..20000", "hide"));

    // Cleared so that the next check sees only the events of the second lookup.
    notice.Events.clear();
    place = zips.LookupZip("12345-0001", notice);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->City, "SCHENECTADY");
    EXPECT_TRUE(notice.Events.empty());  // the table of digit 1 is already loaded

    place = zips.LookupZip("90210", notice);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->City, "BEVERLY HILLS");
    EXPECT_THAT(notice.Events, ElementsAre("show Loading Zips for: 90000..100000", "hide"));
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST(ZipModule, MessagesForInvalidAndMissingZips) {
    ZipFixtureFolder folder;
    // One answer for each of the three message boxes expected below.
    platform::ScriptedDialogs dialogs{"OK", "OK", "OK"};
    TZipModule zips(folder.Path(), dialogs);
    RecordingNotice notice;
    EXPECT_FALSE(zips.LookupZip("1234", notice));
    // Invalid text is turned away before a table is loaded, so no notice appears.
    EXPECT_TRUE(notice.Events.empty());
    EXPECT_FALSE(zips.LookupZip("10002", notice));
    // A ZIP+4 is found only as that exact text; twelve digits are looked up as ten.
    EXPECT_FALSE(zips.LookupZip("100011234567", notice));
    EXPECT_THAT(dialogs.Texts(),
                ElementsAre("invalid zip code", "Zip 10002 not found", "Zip 1000112345 not found"));
}

TEST(ZipModule, MissingFileRaisesAfterHidingAndIsTriedAgain) {
    ZipFixtureFolder folder;
    platform::ScriptedDialogs dialogs;
    TZipModule zips(folder.Path(), dialogs);
    RecordingNotice notice;
    // The fixture has no file for digit 5.
    EXPECT_THROW(zips.LookupZip("55555", notice), EMemFileError);
    // The notice is hidden even though the load throws; otherwise it would stay on the screen.
    EXPECT_THAT(notice.Events, ElementsAre("show Loading Zips for: 50000..60000", "hide"));
    EXPECT_EQ(zips.MemDataSet(5).StoredRecordCount(), 0);

    // With the file now in place the same module object must succeed, which shows that the failure
    // was not remembered.
    folder.Write(5, {{"55555", "SOMEWHERE", "MN"}});
    notice.Events.clear();
    auto place = zips.LookupZip("55555", notice);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->City, "SOMEWHERE");
    EXPECT_EQ(notice.Events.size(), 2u);
}

TEST(ZipModule, DamagedFileIsDroppedAndTriedAgain) {
    ZipFixtureFolder folder;
    {
        // The block closes the stream, so the bytes are on disk before the lookup reads them.
        std::ofstream damaged(folder.Path() / "6-7.mem", std::ios::binary);
        damaged << "[INFO]\rVersion=x\r";
    }
    platform::ScriptedDialogs dialogs;
    TZipModule zips(folder.Path(), dialogs);
    RecordingNotice notice;
    EXPECT_THROW(zips.LookupZip("66666", notice), dataset::EConvertError);
    // The half-read table is closed again. If it stayed active, the next lookup could take it for
    // loaded and not read the repaired file.
    EXPECT_FALSE(zips.MemDataSet(6).Active());
    folder.Write(6, {{"66666", "SIXES", "MO"}});
    EXPECT_TRUE(zips.LookupZip("66666", notice).has_value());
}

TEST(ZipModule, DataFilesSplitByDigitSortedAndIndexed) {
    ZipFixtureFolder folder;
    const std::vector<TZipDataRow> rows = {{"19104", "PHILADELPHIA", "PA"},
                                           {"10001", "NEW YORK", "NY"},
                                           {"X1234", "NOWHERE", "XX"},
                                           {"15213", "PITTSBURGH", "PA"}};
    // Three of the four rows are counted: X1234 does not start with a digit and goes into no file.
    EXPECT_EQ(WriteZipDataFiles(folder.Path(), rows), 3u);
    TMemDataSet table;
    table.LoadFromFile(folder.Path() / "1-2.mem");
    // The rows were given out of order, so this shows that the writer sorts them.
    EXPECT_THAT(testing::ZipColumn(table), ElementsAre("10001", "15213", "19104"));
    ASSERT_EQ(table.IndexDefinitions().Count(), 1);
    EXPECT_EQ(table.IndexDefinitions()[0].Fields(), "ZIP");
    TMemDataSet empty;
    // A digit without rows still gets a file, a valid table with no records.
    empty.LoadFromFile(folder.Path() / "5-6.mem");
    EXPECT_EQ(empty.RecordCount(), 0);
}

}  // namespace
}  // namespace lks::addresses

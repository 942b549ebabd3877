/*
 * Reads a zip code table out of JavaScript source text as data, writes it as ten files split by
 * first digit, and looks a place up in them through the zip module. One small sample feeds both
 * tests, and the second runs the whole path from source text to found city in a scratch folder.
 */
#include "addresses/tools/zip_codes_source.h"
#include "addresses/mem_dataset.h"
#include "addresses/zip_module.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace lks::addresses {
namespace {

// The shape of the package's lib/codes.js, cut down.
constexpr std::string_view kCodes =
    R"(exports.codes = {"10001":{"zip":"10001","latitude":40.7,"longitude":-73.9,)"
    R"("city":"New York","state":"NY","country":"US"},)"
    R"("90210":{"zip":"90210","city":"Beverly Hills","state":"CA","country":"US"},)"
    R"("00501":{"zip":"00501","city":"Holtsville","state":"NY","country":"US"},)"
    R"("A1A1A1":{"zip":"A1A1A1","city":"St. John's \"}\"","state":"NL","country":"Canada"},)"
    R"("1234":{"zip":"1234","city":"Short","state":"XX","country":"US"}};)"
    "\nexports.stateMap = {\"NY\":[\"10001\"]};\n";

TEST(ZipCodesSource, ReadsUnitedStatesCodesAsData) {
    // Three of the five entries survive: the Canadian one and the four-digit one are left out. The
    // Canadian city also holds escaped quotes and a brace, which must not end its string or object
    // early.
    const auto rows = ReadZipCodesSource(kCodes);
    std::vector<std::string> zips;
    for (const TZipDataRow& row : rows) zips.push_back(row.Zip + " " + row.City + " " + row.State);
    EXPECT_THAT(zips, ::testing::UnorderedElementsAre("10001 New York NY", "90210 Beverly Hills CA",
                                                      "00501 Holtsville NY"));
    // Truncated text, a missing codes table and an empty one raise an error instead of returning
    // no rows.
    EXPECT_THROW(ReadZipCodesSource("exports.codes = {\"1\": "), ZipCodesSourceError);
    EXPECT_THROW(ReadZipCodesSource("module.exports = 1;"), ZipCodesSourceError);
    EXPECT_THROW(ReadZipCodesSource("exports.codes = {};"), ZipCodesSourceError);
}

TEST(ZipCodesSource, WritesTenFilesTheLookupFinds) {
    lks::testing::ScratchFolder folder;
    // The returned count is of rows, three here, not of the ten files.
    EXPECT_EQ(WriteZipDataFiles(folder.path(), ReadZipCodesSource(kCodes)), 3u);
    // The sample has zips beginning with 0, 1 and 9 only, so the other seven digits must still get
    // a file.
    for (int d = 0; d <= 9; ++d)
        EXPECT_TRUE(std::filesystem::exists(folder.path() / TZipModule::ZipDataFileName(d))) << d;
    EXPECT_TRUE(TZipModule::ZipDataPresent(folder.path()));

    TMemDataSet table;
    // The file for digit 0, whose single row is 00501.
    table.LoadFromFile(folder.path() / "0-1.mem");
    ASSERT_EQ(table.IndexDefinitions().Count(), 1);
    EXPECT_EQ(table.IndexDefinitions()[0].Name(), "@ORDERBY_ZIP");
    EXPECT_EQ(table.FieldByName("CITY").AsString(), "Holtsville");

    platform::ScriptedDialogs dialogs;
    TZipModule zips(folder.path(), dialogs);
    class NoNotice : public TZipNotice {
        void ShowNotice(std::string_view) override {}
        void HideNotice() override {}
    } notice;
    const auto place = zips.LookupZip("90210", notice);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->City, "Beverly Hills");
    EXPECT_EQ(place->State, "CA");
}

}  // namespace
}  // namespace lks::addresses

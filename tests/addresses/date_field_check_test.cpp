// Putting the date fields of address records in order, value by value and over a real table.
#include "addresses/date_field_check.h"

#include "addresses/table_operations.h"
#include "dataset/field.h"
#include "table_ops_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using dataset::EncodeDate;
using dataset::TDateTime;
using testing::Column;
using testing::Row;

// One stored value and the date it should be read as; an empty expected value means that no date
// can be made of it.
struct DateCase {
    const char* name;
    TDateTime stored;
    std::optional<TDateTime> expected;
};

class CheckedDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(CheckedDateCases, GiveTheDateTheValueStandsFor) {
    const DateCase& c = GetParam();
    const std::optional<TDateTime> checked = CheckedDate(c.stored);
    // Stops the test when only one side has a value. Past this point both are present or both are
    // empty, and an empty pair needs no further comparison.
    ASSERT_EQ(checked.has_value(), c.expected.has_value());
    if (checked && c.expected) {
        EXPECT_EQ(checked->Value, c.expected->Value);
    }
}

// The cases sit on both sides of each limit. Years below 50 move to the two thousands and 50 to 99
// to the nineteen hundreds, so 49 gives 2049 and 50 gives 1950, while year 100 stays as it is. One
// day past the end of 9999 already gives no date, as do values too large for a day number and NaN.
INSTANTIATE_TEST_SUITE_P(
    Dates, CheckedDateCases,
    ::testing::Values(
        DateCase{"LeapDay", EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 29)},
        DateCase{"DayZero", TDateTime{0}, TDateTime{0}},
        DateCase{"LastDay", EncodeDate(9999, 12, 31), EncodeDate(9999, 12, 31)},
        DateCase{"FirstFourDigitYear", EncodeDate(100, 1, 1), EncodeDate(100, 1, 1)},
        DateCase{"TwoDigitNinetyEight", EncodeDate(98, 1, 5), EncodeDate(1998, 1, 5)},
        DateCase{"OneDigitSeven", EncodeDate(7, 3, 4), EncodeDate(2007, 3, 4)},
        DateCase{"LastOfTheTwoThousands", EncodeDate(49, 12, 31), EncodeDate(2049, 12, 31)},
        DateCase{"FirstOfTheNineteenHundreds", EncodeDate(50, 1, 1), EncodeDate(1950, 1, 1)},
        DateCase{"TwoDigitLeapDay", EncodeDate(96, 2, 29), EncodeDate(1996, 2, 29)},
        DateCase{"FirstDay", EncodeDate(1, 1, 1), EncodeDate(2001, 1, 1)},
        DateCase{"DayNumberZero", TDateTime{-693594}, std::nullopt},
        DateCase{"FarBefore", TDateTime{-5e6}, std::nullopt},
        DateCase{"AfterTheLastDay", TDateTime{EncodeDate(9999, 12, 31).Value + 1}, std::nullopt},
        DateCase{"FarAfter", TDateTime{1e9}, std::nullopt},
        DateCase{"BeyondEveryDayNumber", TDateTime{1e12}, std::nullopt},
        DateCase{"NotANumber", TDateTime{std::numeric_limits<double>::quiet_NaN()}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class ScanDateFieldsTest : public testing::AddressTableTest {
  protected:
    // Writes the stored value of a date field of the record whose LAST is given, as a table
    // from elsewhere may hold it.
    void Store(const std::string& last, const char* field, TDateTime value) {
        // The walk ends as soon as the record is posted. When the table is ordered by the field
        // being changed, the record may move, and going on from its new place could miss or repeat
        // others.
        for (address_.First(); !address_.Eof(); address_.Next()) {
            if (address_.FieldByName("LAST").AsString() != last) continue;
            address_.Edit();
            address_.FieldByName(field).SetAsDateTime(value);
            address_.Post();
            return;
        }
        FAIL() << "no record " << last;
    }
    // The field of every record in the order of LAST.
    std::vector<std::string> ByLast(const char* field) {
        // Reads through a second table ordered by LAST, so the results do not depend on the order,
        // position or filter of the table under test.
        auto table = testing::OpenAddressTable(File("Addresses.dat"), "LAST");
        return Column(*table, field);
    }
};

// Mixes dates that need widening, such as 0098 and 0007, with full years that must stay, including
// 1750. Davis starts without dates so that a test can store values there directly.
const std::vector<Row> kDated{
    {{"LAST", "Adams"}, {"ENTDATE", "03/15/2021"}, {"LASTUSED", "12/31/1999"}},
    {{"LAST", "Baker"}, {"ENTDATE", "01/05/0098"}, {"MISCDATE", "07/04/0007"}},
    {{"LAST", "Clark"}, {"LASTUSED", "02/29/0096"}, {"MISCDATE2", "06/01/1750"}},
    {{"LAST", "Davis"}},
    {{"LAST", "Evans"}, {"ENTDATE", "10/10/0049"}, {"MISCDATE2", "10/10/0050"}},
};

TEST_F(ScanDateFieldsTest, EveryRecordsDatesAreReadAsTheRecordFormKeepsThem) {
    Open(kDated, "ENTDATE");
    // Neither value stands for a date, as the DayNumberZero and FarAfter cases above show, so both
    // are stored as numbers. The scan has to empty these fields.
    Store("Davis", "ENTDATE", TDateTime{-693594});
    Store("Davis", "MISCDATE", TDateTime{1e9});
    TableOperations(Context()).ScanDateFields();

    EXPECT_EQ(ByLast("ENTDATE"),
              (std::vector<std::string>{"03/15/2021", "01/05/1998", "", "", "10/10/2049"}));
    EXPECT_EQ(ByLast("LASTUSED"),
              (std::vector<std::string>{"12/31/1999", "", "02/29/1996", "", ""}));
    EXPECT_EQ(ByLast("MISCDATE"), (std::vector<std::string>{"", "07/04/2007", "", "", ""}));
    EXPECT_EQ(ByLast("MISCDATE2"),
              (std::vector<std::string>{"", "", "06/01/1750", "", "10/10/1950"}));
    // Every other field as it was.
    EXPECT_EQ(ByLast("LAST"),
              (std::vector<std::string>{"Adams", "Baker", "Clark", "Davis", "Evans"}));
    EXPECT_EQ(progress_.Texts, std::vector<std::string>{"Scanning Date Fields.."});
    EXPECT_FALSE(state_.Busy());
    // Back in its own order, on its first record.
    EXPECT_EQ(address_.IndexName(), "ENTDATE");
    EXPECT_EQ(address_.State(), dataset::DataSetState::Browse);
    // The name is read before First() is called. If First() then lands on the same name, the scan
    // had already left the table on its first record.
    const std::string first = address_.FieldByName("LAST").AsString();
    address_.First();
    EXPECT_EQ(address_.FieldByName("LAST").AsString(), first);
}

TEST_F(ScanDateFieldsTest, DatesThatMoveInTheIndexOrderAreAllPutInOrder) {
    // In the order of ENTDATE every widened year moves its record behind the walk.
    std::vector<Row> rows;
    // Even rows get year 0088 and odd rows 1988, so row 0 is 01/10/0088 and row 1 is 01/11/1988.
    // By date all the 0088 records come first, and widening one sends it in among the 1988 ones. A
    // scan that simply went on from there would skip the 0088 records still waiting at the front.
    for (int i = 0; i < 60; ++i) {
        const std::string year = i % 2 == 0 ? "0088" : "1988";
        rows.push_back({{"LAST", "Name" + std::to_string(100 + i)},
                        {"ENTDATE", "01/" + std::to_string(10 + i % 18) + "/" + year}});
    }
    Open(rows, "ENTDATE");
    TableOperations(Context()).ScanDateFields();
    // The text is month/day/year with two-digit months and days, so the year starts at offset 6.
    for (const std::string& date : ByLast("ENTDATE")) EXPECT_EQ(date.substr(6), "1988") << date;
}

TEST_F(ScanDateFieldsTest, OnAFilteredViewOnlyTheVisibleRecordsChange) {
    Open(kDated, "LAST");
    // Hides Baker alone. Baker's 0098 must stay, while Evans, who is visible, still goes from 0049
    // to 2049.
    address_.SetOnFilterRecord([](dataset::TDataSet& data, bool& accept) {
        accept = data.FieldByName("LAST").AsString() != "Baker";
    });
    address_.SetFiltered(true);
    TableOperations(Context()).ScanDateFields();
    address_.SetFiltered(false);
    EXPECT_EQ(ByLast("ENTDATE"),
              (std::vector<std::string>{"03/15/2021", "01/05/0098", "", "", "10/10/2049"}));
}

TEST_F(ScanDateFieldsTest, IsRefusedWhileAnotherBulkOperationRuns) {
    Open(kDated);
    testing::RecordingProgress other;
    // The named object keeps the shared state busy until the end of the test; a temporary would
    // release it before the scan is tried.
    BulkRun running(state_, other, {});
    EXPECT_THROW(TableOperations(Context()).ScanDateFields(), BulkOperationBusy);
    // Element 1 in the order of LAST is Baker, whose unchanged 0098 shows that the refusal came
    // before any record was written.
    EXPECT_EQ(ByLast("ENTDATE")[1], "01/05/0098");
}

}  // namespace
}  // namespace lks::addresses

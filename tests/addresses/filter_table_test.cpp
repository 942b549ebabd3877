/*
 * Runs the address filters, tagging, field filling and quick search against one small table. The
 * filters work through the table's filter callback: a test installs a handler, switches filtering
 * on and reads the rows that remain with fixture.Column. Tagging and filling instead go through
 * the records themselves and change them, and the tests also check that index, position and edit
 * state come back as they were. Names of fields and their order come from a TFldObj holding the
 * defaults.
 */
#include "address_table_support.h"
#include "addresses/address_filter.h"
#include "addresses/address_search.h"
#include "addresses/field_fill.h"
#include "addresses/field_names.h"
#include "addresses/filter_commands.h"
#include "addresses/mem_table_file.h"
#include "addresses/quick_filter.h"
#include "addresses/table_walk.h"
#include "platform/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using testing::AddressTableFixture;

class FilterTableTest : public ::testing::Test {
  protected:
    FilterTableTest() {
        names.SetDefaults();
        // The expected lists follow this storage order. Three spellings of Smith test case,
        // Smithson tests whole text against beginning, and the first, third and fifth records are
        // tagged. By ZIP the order is 02134, 10001, 90210, 94110, 95245.
        fixture.Add({{"LAST", "Smith"}, {"ZIP", "95245"}, {"ENTDATE", "03/04/2000"}, {"TAG", "T"}});
        fixture.Add({{"LAST", "SMITH"}, {"ZIP", "10001"}, {"STATE", "CA"}});
        fixture.Add(
            {{"LAST", "Smithson"}, {"ZIP", "94110"}, {"ENTDATE", "12/31/2000"}, {"TAG", "T"}});
        fixture.Add({{"LAST", "Adams"}, {"ZIP", "02134"}, {"ENTDATE", "01/01/2001"}});
        fixture.Add({{"LAST", "smith"}, {"ZIP", "90210"}, {"TAG", "T"}});
    }
    tabledb::TLksTable& Table() { return fixture.Table(); }

    AddressTableFixture fixture;
    platform::ScriptedDialogs dialogs;
    TFldObj names{dialogs};
};

TEST_F(FilterTableTest, TheFiltersDecideWhatTheTableShows) {
    TFilterObj filter(names, dialogs);
    // With false, one fitting criterion is enough: SMITH has no entry date but passes on its
    // state. With true, as in the tests below, a record must meet them all.
    filter.Reset(false);
    FilterCriterion& date = filter.Criterion(filter.IndexOfField("ENTDATE"));
    // Both ends of the range belong to it: Smithson, dated 12/31/2000, passes, while Adams, one
    // day later, does not.
    date = {"ENTDATE", "01/01/2000", "12/31/2000", true, false, 0};
    FilterCriterion& state = filter.Criterion(filter.IndexOfField("STATE"));
    state = {"STATE", "CA", "CA", true, false, 0};
    Table().SetOnFilterRecord(
        [&](dataset::TDataSet& ds, bool& accept) { accept = filter.MatchesCurrentRecord(ds); });
    Table().SetFiltered(true);
    EXPECT_EQ(fixture.Column("LAST"), (std::vector<std::string>{"Smith", "SMITH", "Smithson"}));

    TQuickFilterObj quick(names);
    // The final true reverses the match. Mode 0 compares the whole text without regard to case, so
    // the three Smiths drop out and Smithson stays along with Adams.
    quick.Activate("LAST", {"smith"}, 0, true);
    Table().SetOnFilterRecord(
        [&](dataset::TDataSet& ds, bool& accept) { accept = quick.Matches(ds); });
    EXPECT_EQ(fixture.Column("LAST"), (std::vector<std::string>{"Smithson", "Adams"}));
}

TEST_F(FilterTableTest, NotesAreFilteredByTheirText) {
    fixture.Add({{"LAST", "Noted"}, {"NOTE", "call back in May"}});
    TFilterObj filter(names, dialogs);
    filter.Reset(true);
    // Mode 2 finds the text anywhere in the field, ignoring case, so "may" matches "call back in
    // May".
    filter.Criterion(filter.IndexOfField("NOTE")) = {"NOTE", "may", "may", true, false, 2};
    Table().SetOnFilterRecord(
        [&](dataset::TDataSet& ds, bool& accept) { accept = filter.MatchesCurrentRecord(ds); });
    Table().SetFiltered(true);
    EXPECT_EQ(fixture.Column("LAST"), std::vector<std::string>{"Noted"});
}

TEST_F(FilterTableTest, TheHandlerAsksTheQuickFilterWhileItIsActive) {
    TFilterObj filter(names, dialogs);
    filter.Reset(true);
    filter.Criterion(0) = {"LAST", "Adams", "Adams", true, false, 0};
    TQuickFilterObj quick(names);
    // Mode 1 compares beginnings: the ZIPs 95245, 94110 and 90210 start with 9.
    quick.Activate("ZIP", {"9"}, 1, false);
    bool quickActive = false;
    Table().SetOnFilterRecord(AddressFilterRecord(filter, &quick, quickActive));
    Table().SetFiltered(true);
    EXPECT_EQ(fixture.Column("LAST"), std::vector<std::string>{"Adams"});
    quickActive = true;
    // The handler reads the flag at each call, but the table cannot notice that it changed, so a
    // refresh must make it ask again.
    Table().Refresh();
    EXPECT_EQ(fixture.Column("LAST"), (std::vector<std::string>{"Smith", "Smithson", "smith"}));
    // Without a quick filter the main filter decides, even though the flag is still true.
    Table().SetOnFilterRecord(AddressFilterRecord(filter, nullptr, quickActive));
    EXPECT_EQ(fixture.Column("LAST"), std::vector<std::string>{"Adams"});
}

TEST_F(FilterTableTest, TaggingThePassingRecords) {
    TFilterObj filter(names, dialogs);
    filter.Reset(true);
    dialogs.Answer("OK");
    EXPECT_EQ(TagFilteredRecords(Table(), filter, true, dialogs), 0);
    EXPECT_EQ(dialogs.Texts().back(), "No Filter criteria set.");

    // The beginning "SMITH" also takes in Smithson, so four records pass. Answering "No" keeps the
    // tags already there.
    filter.Criterion(0) = {"LAST", "SMITH", "SMITH", true, false, 1};
    dialogs.Answer("No");
    EXPECT_EQ(TagFilteredRecords(Table(), filter, false, dialogs), 4);
    EXPECT_EQ(dialogs.Texts().back(), "Do you want to remove all existing tags first?\r\n");
    EXPECT_EQ(fixture.Column("TAG"), (std::vector<std::string>{"T", "T", "T", "", "T"}));
    // Tagging uses up the filter: the criteria are gone and so is the match-all setting, so the
    // next run has to set its criterion again.
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_FALSE(filter.MatchAll());

    // Only the beginnings are compared with the range from "0" to "1", so 02134 and 10001 pass.
    // "Yes" clears the old tags first, which leaves just these two tagged.
    filter.Criterion(12) = {"ZIP", "0", "1", true, false, 1};
    dialogs.Answer("Yes");
    EXPECT_EQ(TagFilteredRecords(Table(), filter, true, dialogs), 2);
    EXPECT_EQ(fixture.Column("TAG"), (std::vector<std::string>{"", "T", "", "T", ""}));
}

TEST_F(FilterTableTest, AFailedWalkLeavesTheTableAsItWas) {
    // A chosen index and a position at the end give the walk a state it must change and then
    // restore.
    Table().SetIndexName("ZIP");
    Table().Last();
    EXPECT_THROW(WalkInStorageOrder(Table(), nullptr,
                                    [](tabledb::TLksTable& t) {
                                        // The step throws while its record is in edit state, so
                                        // the walk has to cancel the edit as well as restore the
                                        // index and the controls.
                                        t.Edit();
                                        t.FieldByName("LAST").SetAsString("Changed");
                                        throw std::runtime_error("disk full");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    EXPECT_FALSE(Table().ControlsDisabled());
    EXPECT_EQ(Table().IndexName(), "ZIP");
    Table().SetIndexName("");
    // The change was cancelled, not posted: the first record in storage order still has its old
    // name.
    EXPECT_EQ(fixture.Column("LAST")[0], "Smith");
}

TEST_F(FilterTableTest, FillingTakesEqualTextsWithoutRegardToCase) {
    Table().SetIndexName("ZIP");
    Table().First();
    Table().Next();  // 10001, SMITH
    // The old value must equal the whole field, so Smithson is left alone. The index and the
    // current record, 10001, are as before the fill.
    const int changed = ReplaceFieldValue(Table(), {"LAST", "smith", false, "Smythe"});
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(Table().IndexName(), "ZIP");
    EXPECT_EQ(Table().FieldByName("ZIP").AsString(), "10001");
    Table().SetIndexName("");
    EXPECT_EQ(fixture.Column("LAST"),
              (std::vector<std::string>{"Smythe", "Smythe", "Smithson", "Adams", "Smythe"}));
}

TEST_F(FilterTableTest, FillingEveryTaggedRecordAndBlanking) {
    // "*" stands for whatever the field holds, even nothing, and true limits the fill to tagged
    // records. That gives the 3 tagged ones, whose category was blank.
    EXPECT_EQ(ReplaceFieldValue(Table(), {"CATEGORY", "*", true, "Club"}), 3);
    EXPECT_EQ(fixture.Column("CATEGORY"),
              (std::vector<std::string>{"Club", "", "Club", "", "Club"}));
    EXPECT_EQ(ReplaceFieldValue(Table(), {"CATEGORY", "CLUB", false, ""}), 3);
    EXPECT_EQ(fixture.Column("CATEGORY"), (std::vector<std::string>(5, "")));
    EXPECT_THROW(ReplaceFieldValue(Table(), {"NOSUCH", "*", false, "x"}), std::exception);
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
}

// Takes the place of the progress panel and keeps what a fill reports, so a test can count the
// messages and read the last one.
class CountingProgress : public TMemLoadProgress {
  public:
    bool PanelVisible() const override { return true; }
    void ShowText(std::string_view text) override { texts.emplace_back(text); }
    void ProcessMessages() override { ++pumps; }
    std::vector<std::string> texts;
    int pumps = 0;
};

TEST_F(FilterTableTest, FillingShowsHowFarItIs) {
    CountingProgress progress;
    ReplaceFieldValue(Table(), {"DATA1", "*", false, "x"}, &progress);
    // The fill reports once per record, so the five records give five texts and five rounds of
    // message handling.
    EXPECT_EQ(progress.pumps, 5);
    ASSERT_EQ(progress.texts.size(), 5u);
    EXPECT_EQ(progress.texts.back(), MemLoadProgressText(5, 5));
}

TEST_F(FilterTableTest, QuickSearchFindsTheFirstBeginningOnTheCurrentIndex) {
    ASSERT_TRUE(SelectIndexIfPresent(Table(), "zip"));
    EXPECT_EQ(Table().IndexName(), "ZIP");
    Table().First();
    // In ZIP order the first value beginning with 9 is 90210. The failed search for "7" below
    // leaves the table on that record.
    ASSERT_TRUE(FindOnIndex(Table(), "9"));
    EXPECT_EQ(Table().FieldByName("ZIP").AsString(), "90210");
    EXPECT_FALSE(FindOnIndex(Table(), "7"));
    EXPECT_EQ(Table().FieldByName("ZIP").AsString(), "90210");
    EXPECT_FALSE(SelectIndexIfPresent(Table(), "NOSUCH"));
    EXPECT_EQ(Table().IndexName(), "ZIP");

    ASSERT_TRUE(SelectIndexIfPresent(Table(), "LAST"));
    // "smiths" is longer than the plain Smith entries, so the search passes them and stops at
    // Smithson.
    ASSERT_TRUE(FindOnIndex(Table(), "smiths"));
    EXPECT_EQ(Table().FieldByName("LAST").AsString(), "Smithson");
    ASSERT_TRUE(SelectIndexIfPresent(Table(), "LASTZIP"));
    EXPECT_FALSE(FindOnIndex(Table(), "S"));  // no field of the index's name
}

TEST_F(FilterTableTest, QuickSearchOffersTheIndexedFields) {
    const std::vector<FieldChoice> fields = IndexedFields(names, Table().GetIndexNames());
    std::vector<std::string> internal;
    for (const FieldChoice& f : fields) internal.push_back(f.FieldName);
    // The choices come in the order of the field names, not of the indexes. An index such as
    // LASTZIP, which is not named after a field, adds none.
    EXPECT_EQ(internal, (std::vector<std::string>{
                            "LAST",   "FIRST",  "TITLE", "DEPT",    "ORG",      "ADDRESS1",
                            "CITY",   "STATE",  "ZIP",   "COUNTRY", "ENTDATE",  "LASTUSED",
                            "PHONE1", "PHONE2", "FAX",   "EMAIL",   "KEYWORDS", "CATEGORY",
                            "TAG",    "DATA1",  "DATA2", "DATA3"}));
    EXPECT_EQ(fields[8].DisplayName, "Postal Code");
    EXPECT_EQ(IndexOfChoice(fields, "zip"), 8);
    EXPECT_EQ(SortableFields(names).size(), 34u);
}

TEST(FillConfirmationTest, NamesTheFieldAndBothValues) {
    // The text is compared to the letter, including the two spaces after "all" and the line end.
    // "*" and an empty new value are shown as they are.
    EXPECT_EQ(FillConfirmationText("Last Name", {"LAST", "smith", true, "Jones"}),
              "Fill the Last Name field of all  tagged records That have  \"smith\" in them with "
              "\"Jones\"?\r\n");
    EXPECT_EQ(FillConfirmationText("City", {"CITY", "*", false, ""}),
              "Fill the City field of all  records That have  \"*\" in them with \"\"?\r\n");
}

}  // namespace
}  // namespace lks::addresses

/*
 * Checks how TMemDataSet orders, narrows and searches its records through sort orders, named
 * indexes, ranges, filters, Locate and Lookup. A typical test fills a dataset with MakePeople,
 * changes a setting and reads the outcome with Column, which walks the current order and so moves
 * the cursor. With no index selected, the rows come back in the order they were added; an index,
 * range or filter lays another order over them. The expected ids and names follow by hand from the
 * literal rows, so changing a row means working them out again.
 */
#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "mem_dataset_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

using namespace dataset;
using testing::AddPerson;
using testing::Column;
using ::testing::ElementsAre;
using testing::MakePeople;

// Reads the live definitions, not the saved ones, in the order the dataset holds them; tests use
// it to see which indexes were created, kept or dropped.
std::vector<std::string> IndexNames(const TMemDataSet& ds) {
    std::vector<std::string> names;
    for (int i = 0; i < ds.IndexDefinitions().Count(); ++i)
        names.push_back(ds.IndexDefinitions()[i].Name());
    return names;
}

// Checks both the numeric code and the exact text. An exception of another type is not caught here
// and leaves the helper, which GoogleTest then reports as a failure of the test.
template <class F>
void ExpectMemError(F&& f, int code, const char* text) {
    try {
        f();
        // ADD_FAILURE records the failure without throwing, so control does not enter the catch
        // block below.
        ADD_FAILURE() << "expected code " << code;
    } catch (const EMemDatasetError& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_STREQ(e.what(), text);
    }
}

// The counterpart of ExpectMemError for errors that are identified by their text alone.
template <class F>
void ExpectDbError(F&& f, const char* text) {
    try {
        f();
        ADD_FAILURE() << "expected " << text;
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

// The index name is a prefix plus the field list with ";" turned into "_". LAST compares without
// case, so "adams" and "Adams" tie and FIRST decides: Ab before Cy, then Al before Bo.
TEST(MemOrderBy, TwoFieldsMakeOneNamedIndex) {
    auto ds = MakePeople({"Smith,Bo,,", "Adams,Cy,,", "Smith,Al,,", "adams,Ab,,"});
    ds->SetOrderBy("LAST;FIRST");
    EXPECT_EQ(ds->IndexName(), "@ORDERBY_LAST_FIRST");
    EXPECT_THAT(IndexNames(*ds), ElementsAre("@ORDERBY_LAST_FIRST"));
    EXPECT_THAT(Column(*ds, "FIRST"), ElementsAre("Ab", "Cy", "Al", "Bo"));
    ds->SetOrderBy("LAST;FIRST");  // the same text: nothing happens
    EXPECT_EQ(ds->IndexDefinitions().Count(), 1);
    // An empty order text deselects the index and brings back the order in which the rows were
    // added.
    ds->SetOrderBy("");
    EXPECT_EQ(ds->IndexName(), "");
    EXPECT_THAT(Column(*ds, "FIRST"), ElementsAre("Bo", "Cy", "Al", "Ab"));
    EXPECT_EQ(ds->IndexDefinitions().Count(), 1);  // the index stays
}

// The good first field must not take effect by itself: the whole list is refused, and order text,
// index name and record order stay as they were. The "People" prefix in the message is the name
// MakePeople gives the dataset.
TEST(MemOrderBy, UnknownFieldKeepsTheOldOrder) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    ds->SetOrderBy("LAST");
    ExpectDbError([&] { ds->SetOrderBy("LAST;NOPE"); }, "People: Field 'NOPE' not found");
    EXPECT_EQ(ds->OrderBy(), "LAST");
    EXPECT_EQ(ds->IndexName(), "@ORDERBY_LAST");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("A", "B"));
}

// By default an index made by SetOrderBy stays after another order is chosen. With this option the
// switch from LAST to FIRST drops the LAST index, although it was created before the option was
// set.
TEST(MemOrderBy, ReleaseAutoIndexesKeepsOnlyTheSelectedOne) {
    auto ds = MakePeople({"B,y,,", "A,z,,"});
    ds->SetOrderBy("LAST");
    ds->SetOptions({TMemDatasetOption::ReleaseAutoIndexes});
    ds->SetOrderBy("FIRST");
    EXPECT_THAT(IndexNames(*ds), ElementsAre("@ORDERBY_FIRST"));
}

// The option is set before SetOrderBy, since the index is created there. The order is C, B, A, so
// a search on it has to follow the reversed direction; "b" is then found at position 2.
TEST(MemOrderBy, DescendingIndexesListBBeforeAAndStillLocate) {
    auto ds = MakePeople({"A,,,1", "C,,,2", "B,,,3"});
    ds->SetOptions({TMemDatasetOption::SetOrderByDescending});
    ds->SetOrderBy("LAST");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("C", "B", "A"));
    ASSERT_TRUE(ds->Locate("LAST", Variant("b"), {}));
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(ds->RecNo(), 2);
}

// Equal keys are placed behind the ones already there, both when the index is built over existing
// rows and when rows are added later: 1 and 3 come from the build, 4 and 5 from the additions.
TEST(MemOrderBy, EqualKeysKeepTheirInsertionOrder) {
    auto ds = MakePeople({"S,,,1", "A,,,2", "S,,,3"});
    ds->SetOrderBy("LAST");
    AddPerson(*ds, "S,,,4");
    AddPerson(*ds, "S,,,5");
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("2", "1", "3", "4", "5"));
}

// Raising the key from 256 to 512 carries the record past 300 and 400. The cursor goes with it, so
// RecNo reads 3 straight after Post.
TEST(MemOrderBy, AnEditedKeyMovesItsRecord) {
    auto ds = MakePeople({"A,,,256", "B,,,300", "C,,,400"});
    ds->SetOrderBy("ID");
    ds->First();
    ds->Edit();
    ds->FieldByName("ID").SetAsInteger(512);
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("B", "C", "A"));
    // An edit of another field leaves the order alone.
    ds->First();
    ds->Edit();
    ds->FieldByName("LAST").SetAsString("Z");
    ds->Post();
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("300", "400", "512"));
}

TEST(MemOrderBy, NumbersSortAsNumbersAndTextIgnoresAtoZCase) {
    auto ds = MakePeople({"b,,,10", "B,,,-2", "a,,,9", "[,,,0"});
    ds->SetOrderBy("ID");
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("-2", "0", "9", "10"));
    // Folding to lower case instead would put "[" (0x5B) before "a" (0x61) and make record 0 the
    // first one. "b" and "B" are equal, so 10 stays ahead of -2 as added.
    ds->SetOrderBy("LAST");
    // a-z fold to A-Z, so "[" (after "Z") sorts last; equal texts keep storage order.
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("9", "10", "-2", "0"));
}

// The refusal has to come before the current index is given up; compare the unknown name in the
// next test, which does lose the order.
TEST(MemIndexName, SystemNamesAreRefusedAndChangeNothing) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    ds->SetOrderBy("LAST");
    ExpectMemError([&] { ds->SetIndexName("@FILTER_INDEX"); }, 9,
                   "System index: Internal use only");
    ExpectMemError([&] { ds->SetIndexName("@RANGE_INDEX"); }, 9, "System index: Internal use only");
    EXPECT_EQ(ds->IndexName(), "@ORDERBY_LAST");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("A", "B"));
}

// The current index is dropped before the new name is looked up, so a caller that catches code 10
// is left with the rows as added, B before A, and has to select its order again.
TEST(MemIndexName, AnUnknownNameSelectsStorageOrderThenFails) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    ds->SetOrderBy("LAST");
    ExpectMemError([&] { ds->SetIndexName("NoSuchIndex"); }, 10, "Index does not exist");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("B", "A"));
}

// Names are compared without case when adding, selecting and deleting, so "byfirst" collides with
// "ByFirst".
TEST(MemIndexName, NamedIndexesAndDuplicates) {
    auto ds = MakePeople({"B,x,,", "A,y,,"});
    ds->AddIndex("ByFirst", "FIRST");
    ExpectDbError([&] { ds->AddIndex("byfirst", "LAST"); }, "Duplicate index name 'byfirst'");
    // IndexName afterwards returns the spelling used in this call, while OrderBy reports the field
    // list of the index found.
    ds->SetIndexName("BYFIRST");  // names match without regard to case
    EXPECT_EQ(ds->OrderBy(), "FIRST");
    EXPECT_EQ(ds->IndexName(), "BYFIRST");
    EXPECT_THAT(Column(*ds, "FIRST"), ElementsAre("x", "y"));
    // Deleting the selected index also clears the selection, so no name is left that points to a
    // missing index.
    ds->DeleteIndex("ByFirst");
    EXPECT_EQ(ds->IndexName(), "");
    EXPECT_THAT(IndexNames(*ds), ElementsAre());
    ds->DeleteIndex("Nothing");  // nothing to do
}

// A failed AddIndex must not leave a definition behind. The error is a coded one here, whereas
// SetOrderBy reports an unknown field as a database error with the field's name.
TEST(MemIndexName, IndexOnAMissingFieldFailsWithCode3) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    ExpectMemError([&] { ds->AddIndex("Bad", "CITY"); }, 3, "Field to index not found");
    EXPECT_THAT(IndexNames(*ds), ElementsAre());
}

// Both the selection and its sorted order have to be there again after reopening, without another
// SetOrderBy.
TEST(MemIndexName, SurvivesClosing) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    ds->SetOrderBy("LAST");
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->IndexName(), "@ORDERBY_LAST");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("A", "B"));
}

// Opening turns a saved definition into a live index but does not select it: the index is listed,
// yet IndexName stays empty.
TEST(MemIndexName, SavedDefinitionsBecomeLiveOnOpening) {
    TMemDataSet ds;
    ds.FieldsDefinition().Add("LAST", FieldType::String, 20);
    ds.SavedIndexDefinitions().Add("@ORDERBY_LAST", "LAST", {});
    ds.Open();
    EXPECT_THAT(IndexNames(ds), ElementsAre("@ORDERBY_LAST"));
    EXPECT_EQ(ds.IndexName(), "");
}

// Five people of whom 1, 3 and 5 are tagged, ordered by TAG. Blank tags sort first, so the full
// order is 2, 4, 1, 3, 5 and the tagged records form one unbroken run, which a range needs.
class MemRanges : public ::testing::Test {
  protected:
    void SetUp() override {
        ds = MakePeople({"Ames,,T,1", "Bell,,,2", "Cole,,T,3", "Dunn,,,4", "Eton,,T,5"});
        ds->SetOrderBy("TAG");
    }
    std::unique_ptr<TMemDataSet> ds;
};

TEST_F(MemRanges, TaggedRangeCountsAndDeletes) {
    ds->SetRange({Variant("T")}, {Variant("T")});
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("1", "3", "5"));
    // Delete makes the following record current, so the loop has no Next; adding one would skip
    // records. Deleting the last record of the range empties it, which sets Eof and ends the loop.
    ds->First();
    while (!ds->Eof()) ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_TRUE(ds->IsEmpty());
    // Cancelling restores the full TAG order, from which the deleted records are gone for good.
    ds->CancelRange();
    EXPECT_EQ(ds->IndexName(), "@ORDERBY_TAG");
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("2", "4"));
}

// The bounds need not exist as keys. "Zz" lies behind Eton and "A" to "Aa" lies before Ames, so
// both ranges are empty instead of failing.
TEST_F(MemRanges, KeysBeyondTheRecordsGiveEmptyRanges) {
    ds->SetOrderBy("LAST");
    ds->SetRange({Variant("Zz")}, {Variant("Zzz")});
    EXPECT_EQ(ds->RecordCount(), 0);
    ds->SetRange({Variant("A")}, {Variant("Aa")});
    EXPECT_EQ(ds->RecordCount(), 0);
    // Both ends are inclusive when they match a key, so Bell and Dunn are part of the result.
    ds->SetRange({Variant("Bell")}, {Variant("Dunn")});
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("Bell", "Cole", "Dunn"));
    // "Dunn" sorts after "D", so it falls outside, while "Bell" sorts after "B" and is the first
    // one in.
    ds->SetRange({Variant("B")}, {Variant("D")});  // between keys
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("Bell", "Cole"));
}

// A range is not tested again for a new record: it is placed by its key and counted even though
// its blank TAG lies outside T to T. It sorts before the tagged ones, so 6 comes first, and it
// stays the current record after Post.
TEST_F(MemRanges, InsertedRecordsJoinTheRange) {
    ds->SetRange({Variant("T")}, {Variant("T")});
    AddPerson(*ds, "Fay,,,6");  // untagged, yet it enters the range order at its key
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 6);
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("6", "1", "3", "5"));
}

// A range is measured along the selected index, so without one it is refused. With one, the values
// must not outnumber its fields: two values against the single field TAG fail.
TEST_F(MemRanges, NeedAnIndexAndFittingValues) {
    ds->SetOrderBy("");
    ExpectDbError([&] { ds->SetRange({Variant("T")}, {Variant("T")}); },
                  "No index currently active");
    ds->SetOrderBy("TAG");
    ExpectDbError(
        [&] {
            ds->SetRange({Variant("T"), Variant(1)}, {Variant("T")});
        },
        "Field index out of range");
}

// Setting a range under an active filter fails with code 7 and leaves the filter as it was, still
// accepting ids 2 to 5. The opposite sequence, filter after range, is allowed.
TEST_F(MemRanges, RefusedWhileAFilterOrderExists) {
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() > 1; });
    ds->SetFiltered(true);
    ExpectMemError([&] { ds->SetRange({Variant("T")}, {Variant("T")}); }, 7, "Active filter");
    EXPECT_EQ(ds->RecordCount(), 4);
}

// The filter first works inside the range, giving 1 and 5 of 1, 3 and 5. Once the range is
// cancelled it also lets 2 and 4 through, ahead of the others in TAG order.
TEST_F(MemRanges, FilterOverARangeAndBack) {
    ds->SetRange({Variant("T")}, {Variant("T")});
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() != 3; });
    ds->SetFiltered(true);
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("1", "5"));
    ds->CancelRange();  // the filter is rebuilt over the whole order
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("2", "4", "1", "5"));
    // The range was cancelled above, so switching the filter off shows the full five records.
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 5);
}

// Unlike a range, a filter is asked again on each Post here: the edited record drops out at once,
// D with its tag joins, and E without one stays hidden.
TEST(MemFilter, EditedRecordsAreTestedAgain) {
    auto ds = MakePeople({"A,,T,1", "B,,,2", "C,,T,3"});
    ds->SetOrderBy("TAG");
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("TAG").AsString() == "T"; });
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->First();
    ds->Edit();
    ds->FieldByName("TAG").SetAsString("");  // leaves the filter
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 1);
    AddPerson(*ds, "D,,T,4");
    AddPerson(*ds, "E,,,5");
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("3", "4"));
}

// The flag and the handler can be set in either order. Without a handler the flag has no effect,
// and replacing or removing the handler while the flag is on refilters immediately, without a new
// SetFiltered call.
TEST(MemFilter, SwitchingOffAndChangingTheHandler) {
    auto ds = MakePeople({"A,,,1", "B,,,2", "C,,,3"});
    ds->SetFiltered(true);  // no handler: nothing filtered
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() >= 2; });
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() == 1; });
    EXPECT_THAT(Column(*ds, "ID"), ElementsAre("1"));
    ds->SetOnFilterRecord(nullptr);
    EXPECT_EQ(ds->RecordCount(), 3);
}

// Neither setting can act while the dataset is closed, so the filter must be built by Open. Of the
// values 1 to 4, the handler accepts 2 and 4.
TEST(MemFilter, SetBeforeOpeningTakesEffect) {
    TMemDataSet ds;
    ds.FieldsDefinition().Add("N", FieldType::Integer);
    ds.Open();
    for (int i = 1; i <= 4; ++i) ds.AppendRecord({Variant(i)});
    ds.Close();
    ds.SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("N").AsInteger() % 2 == 0; });
    ds.SetFiltered(true);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
}

// Selecting an index has to rebuild the filtered order along the new index: A is still left out,
// and C, B becomes B, C.
TEST(MemFilter, ChangingTheIndexKeepsTheFilter) {
    auto ds = MakePeople({"C,,,1", "A,,,2", "B,,,3"});
    ds->SetOnFilterRecord(
        [](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() != 2; });
    ds->SetFiltered(true);
    ds->SetOrderBy("LAST");
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("B", "C"));
}

// Locate with a partial key on both paths: scanning (no index leads with LAST) and binary
// search (the current order is on LAST).
struct LocateCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Empty for the order in which the rows were added.
    const char* orderBy;
    const char* key;
    // True when the key only has to match the start of the field.
    bool partial;
    int expectedId;  // 0: not found
};

// Runs the same rows through each case, so both search paths are held to the same matching rules.
class MemLocate : public ::testing::TestWithParam<LocateCase> {};

// As added, the rows run 1 to 6; by LAST they run Adams, Jones, Sm, SMALL, smith, Smythe. The
// partial key "sm" therefore finds Smythe (1) when scanning but Sm (5) on the index, since the
// first match depends on the order.
TEST_P(MemLocate, FindsTheFirstMatchInTheCurrentOrder) {
    const LocateCase& c = GetParam();
    auto ds =
        MakePeople({"Smythe,,,1", "Jones,,,2", "SMALL,,,3", "smith,,,4", "Sm,,,5", "Adams,,,6"});
    ds->SetOrderBy(c.orderBy);
    ds->First();
    // Remembered because a failed Locate must leave the cursor on the record it started from.
    const int before = ds->FieldByName("ID").AsInteger();
    const bool found =
        ds->Locate("LAST", Variant(c.key),
                   c.partial ? LocateOptions{LocateOption::PartialKey} : LocateOptions{});
    EXPECT_EQ(found, c.expectedId != 0);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), found ? c.expectedId : before);
}

INSTANTIATE_TEST_SUITE_P(Paths, MemLocate,
                         ::testing::Values(LocateCase{"ScanPartial", "", "sm", true, 1},
                                           LocateCase{"ScanPartialUpper", "", "SMI", true, 4},
                                           LocateCase{"ScanExact", "", "sm", false, 5},
                                           LocateCase{"ScanMissing", "", "smx", true, 0},
                                           LocateCase{"IndexPartial", "LAST", "sm", true, 5},
                                           LocateCase{"IndexPartialLonger", "LAST", "smy", true, 1},
                                           LocateCase{"IndexExact", "LAST", "SMITH", false, 4},
                                           LocateCase{"IndexMissing", "LAST", "Zed", false, 0},
                                           LocateCase{"OtherOrderScans", "ID", "Jo", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ByLast exists but is not selected. The result is the first "A" as added, and RecNo 2 is its
// position in the current order, not its position 1 in ByLast.
TEST(MemLocateMore, ANonSelectedIndexServesExactKeyFields) {
    auto ds = MakePeople({"B,,,1", "A,,,2", "A,,,3"});
    ds->AddIndex("ByLast", "LAST");
    ds->SetOrderBy("ID");
    ds->SetOrderBy("");
    ASSERT_TRUE(ds->Locate("LAST", Variant("a"), {}));
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(ds->RecNo(), 2);
}

// Both keys have to match in the same record: Jones and Ann each occur, but not together.
// BeforeScroll fires for the failed search as well, AfterScroll only after the successful one,
// hence 2 and 1.
TEST(MemLocateMore, SeveralKeyFieldsAndEvents) {
    auto ds = MakePeople({"Smith,Ann,,1", "Smith,Bob,,2", "Jones,Bob,,3"});
    int before = 0;
    int after = 0;
    ds->BeforeScroll = [&](TDataSet&) { ++before; };
    ds->AfterScroll = [&](TDataSet&) { ++after; };
    ASSERT_TRUE(
        ds->Locate("LAST;FIRST", Variant(Variant::Array{Variant("smith"), Variant("bob")}), {}));
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(
        ds->Locate("LAST;FIRST", Variant(Variant::Array{Variant("Jones"), Variant("Ann")}), {}));
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    ExpectDbError([&] { ds->Locate("CITY", Variant("x"), {}); }, "People: Field 'CITY' not found");
}

// The second search uses the index made by the first instead of adding another. Its name keeps the
// ";" of the field list, unlike the "_" that SetOrderBy writes, and it is not selected.
TEST(MemLocateMore, AddIndexOnLocateCreatesTheIndexOnce) {
    auto ds = MakePeople({"B,,,1", "A,,,2"});
    ds->SetOptions({TMemDatasetOption::AddIndexOnLocate});
    ASSERT_TRUE(ds->Locate("LAST;FIRST", Variant(Variant::Array{Variant("A"), Variant("")}), {}));
    ASSERT_TRUE(ds->Locate("LAST;FIRST", Variant(Variant::Array{Variant("B"), Variant("")}), {}));
    EXPECT_THAT(IndexNames(*ds), ElementsAre("@ORDERBY_LAST;FIRST"));
    EXPECT_EQ(ds->IndexName(), "");
}

// One result field gives a plain value, several give an array in the order asked for, and a miss
// gives null.
TEST(MemLookup, ReturnsValuesWithoutMoving) {
    auto ds = MakePeople({"Smith,Ann,T,1", "Jones,Bob,,2"});
    ds->SetOrderBy("LAST");
    ds->Last();
    EXPECT_EQ(ds->Lookup("ID", Variant(2), "FIRST"), Variant("Bob"));
    EXPECT_EQ(ds->Lookup("LAST", Variant("SMITH"), "FIRST;TAG"),
              Variant(Variant::Array{Variant("Ann"), Variant("T")}));
    EXPECT_TRUE(ds->Lookup("LAST", Variant("Smi"), "FIRST").IsNull());  // exact only
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "Smith");
    // The order is Jones, Smith. Stepping back from Smith to Jones shows that the lookups left the
    // real position alone, not just the visible field values.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "Jones");
}

}  // namespace
}  // namespace lks::addresses

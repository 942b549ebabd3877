/*
 * Exercises the record operations reached through Dbi() on table files built in the fixture's
 * folder. Apart from the empty-table test, the tests pass their rows to Open, which writes the
 * file and lets Module() open it. They then act through Dbi() and check the outcome there, or
 * underneath it through Table() and Column(). Dbi() and Table() share one current record, so
 * moving either decides which record the next call reads, edits or deletes. A field edit stays
 * pending until it is posted, which is why PostRecord follows many of the setters.
 */
#include "address_module_support.h"

#include "dataset/field_datetime.h"
#include "platform/clock.h"
#include "tests/doubles/platform/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace lks::addresses::testing {
namespace {

class RecordOperationsTest : public ::testing::Test, public ModuleFixture {
  protected:
    // OpenLastDatabase takes no argument, so the path reaches it through AddressFileName; both the
    // name and the file have to be in place before that call.
    void Open(const std::vector<Row>& rows) {
        AddressFileName = File("Data/Records.dat");
        MakeTable(AddressFileName, rows);
        Module().OpenLastDatabase();
    }
};

TEST_F(RecordOperationsTest, FieldsByNameAndAnUnknownFieldReadsEmpty) {
    Open({{{"LAST", "Smith"}, {"ID", "7"}}});
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Smith");
    EXPECT_EQ(Dbi().GetFieldText("NOSUCH"), "");
    // The argument is a fallback: it is ignored while a record can be read and comes back
    // unchanged once the table is closed, as checked at the end of this test.
    EXPECT_EQ(Dbi().GetLastName("kept"), "Smith");
    Dbi().SetFieldText("CITY", "Paris");
    Dbi().SetFieldInteger("ID", 12);
    EXPECT_EQ(Table().State(), dataset::DataSetState::Edit);
    Dbi().PostRecord();
    EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
    EXPECT_EQ(Column("CITY"), std::vector<std::string>{"Paris"});
    EXPECT_EQ(Column("ID"), std::vector<std::string>{"12"});
    // Writing is stricter than reading: an unknown field throws here, while GetFieldText returned
    // an empty string for the same name.
    EXPECT_THROW(Dbi().SetFieldText("NOSUCH", "x"), dataset::EDatabaseError);
    Dbi().CloseTable();
    EXPECT_EQ(Dbi().GetLastName("kept"), "kept");
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "");
}

TEST_F(RecordOperationsTest, SetRecordCaseLeavesTagAndPutsTheZipInUpperCase) {
    struct Case {
        int mode;
        std::string last, zip, tag;
    };
    // Mode 0 gives lower case, 1 upper and 2 mixed. The ZIP ends in upper case in all three, and
    // TAG must stay "T" even in mode 0, because a lower-case "t" does not count as tagged.
    const std::vector<Case> cases{{0, "o'neil-smith", "K1A 0B1", "T"},
                                  {1, "O'NEIL-SMITH", "K1A 0B1", "T"},
                                  {2, "O'Neil-Smith", "K1A 0B1", "T"}};
    Open({{{"LAST", "O'Neil-Smith"}, {"ZIP", "k1a 0b1"}, {"TAG", "T"}, {"CITY", "Québec"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Dbi().SetRecordCase(c.mode);
        EXPECT_EQ(Dbi().GetFieldText("LAST"), c.last);
        EXPECT_EQ(Dbi().GetFieldText("ZIP"), c.zip);
        EXPECT_EQ(Dbi().GetFieldText("TAG"), c.tag);
        // SetRecordCase posts its own changes, so no edit is left pending for the caller.
        EXPECT_EQ(Table().State(), dataset::DataSetState::Browse);
        if (c.mode == 1) {
            EXPECT_EQ(Dbi().GetFieldText("CITY"), "QUéBEC");  // ASCII letters only
        }
        // Puts the mixed-case name back so that each mode starts from the same LAST. The other
        // fields carry over from one pass to the next.
        Dbi().SetFieldText("LAST", "O'Neil-Smith");
        Dbi().PostRecord();
    }
}

TEST_F(RecordOperationsTest, MixedCaseCapitalizesEveryTextField) {
    Open({{{"LAST", "o'NEIL-smith"}, {"CITY", "NORTH LITTLE ROCK"}, {"ZIP", "k1a 0b1"}}});
    Dbi().MixedCaseRecord();
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "O'Neil-Smith");
    EXPECT_EQ(Dbi().GetFieldText("CITY"), "North Little Rock");
    // Unlike mode 2 of SetRecordCase, this call gives the ZIP no special treatment. A letter
    // following a digit does not start a word, so "k1a 0b1" becomes "K1a 0b1".
    EXPECT_EQ(Dbi().GetFieldText("ZIP"), "K1a 0b1");
}

TEST_F(RecordOperationsTest, TaggedMeansExactlyT) {
    Open({{{"LAST", "A"}, {"TAG", "T"}},
          {{"LAST", "B"}, {"TAG", "t"}},
          {{"LAST", "C"}},
          {{"LAST", "D"}, {"TAG", "T"}},
          {{"LAST", "E"}, {"TAG", "X"}}});
    // Moves off the first record to C, so that a count which failed to restore the position would
    // show.
    Table().Next();
    Table().Next();
    EXPECT_EQ(Dbi().CountTagged(), 2);
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "C");  // back where it started
    EXPECT_FALSE(Dbi().Busy());
    EXPECT_FALSE(Table().ControlsDisabled());
    EXPECT_FALSE(Dbi().NoRecordsTagged());
    // False because C has an empty tag; the test looks for empty tags rather than for "T", which
    // is why "t" and "X" do not matter here.
    EXPECT_FALSE(Dbi().AllRecordsTagged());
    EXPECT_EQ(Table().IndexName(), "LAST");
    // Checked a second time because the two queries above also have to leave the index and the
    // current record as they were.
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "C");

    // Only "t" and "X": nothing is tagged, and no tag is empty.
    for (const char* last : {"A", "C", "D"}) {
        ASSERT_TRUE(Dbi().LocateByField("LAST", last, true, true));
        Dbi().SetFieldText("TAG", "t");
        Dbi().PostRecord();
    }
    EXPECT_EQ(Dbi().CountTagged(), 0);
    EXPECT_TRUE(Dbi().NoRecordsTagged());
    EXPECT_TRUE(Dbi().AllRecordsTagged());
}

// Another copy of the program that shares the folder adds the configuration record when it
// closes the table; the runs over addresses step over it wherever the order puts it.
TEST_F(RecordOperationsTest, TheRunsOverAddressesStepOverTheConfigurationRecord) {
    Open({{{"LAST", "Adams"}, {"CITY", "Oslo"}, {"TAG", "T"}},
          {{"LAST", "Brown"}, {"CITY", "Rome"}, {"TAG", "T"}}});
    // The configuration record is tagged "T" too, so a count that looked at the tag alone would
    // give 3 instead of 2.
    AddConfigRecordAsAnotherCopy(AddressFileName, "T");
    struct Case {
        const char* index;
        std::vector<std::string> all;  // every record the index shows
    };
    // The record's CITY is empty: first by city, last by name.
    const std::vector<Case> cases{{"LAST", {"Adams", "Brown", "~|~Configuration Record"}},
                                  {"CITY", {"~|~Configuration Record", "Adams", "Brown"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Dbi().SelectIndex(c.index);
        ASSERT_EQ(Column("LAST"), c.all);
        std::vector<std::string> walked;
        for (Dbi().FirstAddress(); !Table().Eof(); Dbi().NextAddress())
            walked.push_back(Dbi().GetFieldText("LAST"));
        EXPECT_EQ(walked, (std::vector<std::string>{"Adams", "Brown"}));
        EXPECT_EQ(Dbi().CountTagged(), 2);
    }
    // Alone in the table, the record leaves nothing to walk.
    for (const char* last : {"Adams", "Brown"}) {
        // The CITY index is still selected here, so LocateByField has to find a LAST value without
        // relying on the current order.
        ASSERT_TRUE(Dbi().LocateByField("LAST", last, true, true));
        Dbi().DeleteRecord();
    }
    Dbi().FirstAddress();
    EXPECT_TRUE(Table().Eof());
    EXPECT_EQ(Dbi().CountTagged(), 0);
}

TEST_F(RecordOperationsTest, AnEmptyTableHasNoneAndAllTagged) {
    host.shift = true;
    Module().OpenLastDatabase();
    // Both hold at once on an empty table: no record carries "T", and none has an empty tag.
    EXPECT_TRUE(Dbi().NoRecordsTagged());
    EXPECT_TRUE(Dbi().AllRecordsTagged());
    EXPECT_EQ(Dbi().CountTagged(), 0);
}

TEST_F(RecordOperationsTest, ByIdentifier) {
    Open({{{"LAST", "A"}, {"ID", "1000"}}, {{"LAST", "B"}, {"ID", "1001"}}});
    EXPECT_TRUE(Dbi().TagByID(1001));
    Dbi().PostRecord();
    EXPECT_EQ(Column("TAG"), (std::vector<std::string>{"", "T"}));
    EXPECT_FALSE(Dbi().TagByID(5));
    EXPECT_TRUE(Dbi().DeleteByID(1000));
    // The first call removed the record, so a repeat finds no match and reports false instead of
    // throwing.
    EXPECT_FALSE(Dbi().DeleteByID(1000));
    EXPECT_EQ(Column("LAST"), std::vector<std::string>{"B"});
}

TEST_F(RecordOperationsTest, LocatingOnTheIndexAndByField) {
    Open({{{"LAST", "Smithers"}, {"ZIP", "95245"}}, {{"LAST", "Adams"}, {"ZIP", "10001"}}});
    // Matches the start of the indexed field and ignores case, so "smi" finds "Smithers". The
    // field follows the selected index: after the switch to ZIP, "1" finds 10001.
    EXPECT_TRUE(Dbi().FindOnIndex("smi"));
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Smithers");
    EXPECT_FALSE(Dbi().FindOnIndex("zz"));
    Dbi().SelectIndex("ZIP");
    EXPECT_TRUE(Dbi().FindOnIndex("1"));
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Adams");
    Dbi().SelectIndex("LASTZIP");  // no field of that name
    EXPECT_FALSE(Dbi().FindOnIndex("Adams"));

    struct Case {
        std::string text;
        bool caseSensitive, whole, found;
    };
    // Without whole, part of the field is enough, so "smith" matches "Smithers"; with whole it
    // fails because the field is longer. The second case fails on the capital S alone.
    for (const Case& c : std::vector<Case>{{"smith", false, false, true},
                                           {"smith", true, false, false},
                                           {"Smith", true, false, true},
                                           {"smithers", false, true, true},
                                           {"smith", false, true, false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Dbi().LocateByField("LAST", c.text, c.caseSensitive, c.whole), c.found);
    }
}

TEST_F(RecordOperationsTest, SelectingIndexes) {
    Open({{{"LAST", "B"}, {"CITY", "Zurich"}}, {{"LAST", "A"}, {"CITY", "Bern"}}});
    // An unknown name is ignored and the current index stays selected.
    Dbi().SelectIndexIfPresent("NOSUCH");
    EXPECT_EQ(Dbi().GetIndexName(), "LAST");
    Dbi().SelectIndexIfPresent("CITY");
    EXPECT_EQ(Dbi().GetIndexName(), "CITY");
    EXPECT_EQ(Column("CITY"), (std::vector<std::string>{"Bern", "Zurich"}));
}

TEST_F(RecordOperationsTest, DuplicateCopiesTheRecordAndDatesItNow) {
    Open({{{"LAST", "Smith"}, {"FIRST", "Ann"}, {"NOTE", "a note"}}});
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 is December and the date checked below is 20261212.
    moment.tm_mon = 11;
    moment.tm_mday = 12;
    moment.tm_hour = 9;
    const platform::FakeClock clock(std::chrono::system_clock::from_time_t(std::mktime(&moment)));
    Dbi().SetClock(clock);
    Dbi().DuplicateRecord();
    EXPECT_EQ(Table().RecordCount(), 2);
    EXPECT_EQ(Column("FIRST"), (std::vector<std::string>{"Ann", "Ann"}));
    EXPECT_EQ(Column("NOTE"), (std::vector<std::string>{"a note", "a note"}));
    int dated = 0;
    for (Table().First(); !Table().Eof(); Table().Next()) {
        // The source row was made without an ENTDATE, so a null one marks the original; only the
        // copy is dated, hence the count of 1.
        if (Table().FieldByName("ENTDATE").IsNull()) continue;
        ++dated;
        int year = 0, month = 0, day = 0;
        dataset::DecodeDate(Table().FieldByName("LASTUSED").AsDateTime(), year, month, day);
        EXPECT_EQ(year * 10000 + month * 100 + day, 20261212);
        EXPECT_EQ(Table().FieldByName("ENTDATE").AsDateTime(),
                  Table().FieldByName("LASTUSED").AsDateTime());
    }
    EXPECT_EQ(dated, 1);
}

TEST_F(RecordOperationsTest, TheRecordGoesToTheClipboardOneFieldPerLine) {
    Open({{{"LAST", "Smith"}, {"FIRST", "Ann"}, {"ID", "3"}}});
    Dbi().CopyRecordToClipboard();
    std::string expected = "Smith\r\nAnn\r\n";
    // LAST and FIRST fill positions 0 and 1, positions 2 to 33 are 32 empty fields, and ID follows
    // as the 35th line. Empty fields keep their line, and the last line ends in a break as well.
    for (int i = 2; i < 34; ++i) expected += "\r\n";
    expected += "3\r\n";
    EXPECT_EQ(host.clipboard, expected);
}

TEST_F(RecordOperationsTest, AppendDeleteAndBookmarks) {
    Open({{{"LAST", "A"}}, {{"LAST", "B"}}, {{"LAST", "C"}}});
    Table().Next();
    Dbi().SaveBookmark();
    Table().Last();
    Dbi().RestoreBookmark();
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "B");
    Dbi().DeleteRecord();
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"A", "C"}));
    Dbi().AppendRecord();
    Dbi().SetFieldText("LAST", "D");
    Dbi().AppendRecord();  // posts the pending one first
    // Drops the blank record opened by the second AppendRecord; D was already posted by then and
    // stays.
    Table().Cancel();
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"A", "C", "D"}));
}

TEST_F(RecordOperationsTest, TheSpareTable) {
    Open({{{"LAST", "A"}}});
    const std::string spare = File("Data/Spare.dat");
    MakeTable(spare, {{{"LAST", "S1"}, {"ID", "5"}}, {{"LAST", "S2"}, {"ID", "6"}}});
    // Sets the file and index without opening the table, so the FirstSpare below meets a closed
    // one and must do nothing.
    Module().SetSpareTableFile(spare, "LAST");
    Dbi().FirstSpare();  // closed: nothing
    Module().tblSpare().Open();
    Dbi().FirstSpare();
    EXPECT_EQ(Dbi().GetSpareFieldText("LAST"), "S1");
    EXPECT_EQ(Dbi().GetSpareFieldInteger("ID"), 5);
    Dbi().SetSpareFieldText("CITY", "X");
    Dbi().PostSpare();
    Dbi().NextSpare();
    // With two rows, the first step reaches S2 and the second runs past it, which is what sets
    // SpareAtEnd.
    Dbi().NextSpare();
    EXPECT_TRUE(Dbi().SpareAtEnd());
    // Finds ID 5 although the cursor stands at the end, so the search does not depend on the
    // current position.
    EXPECT_TRUE(Dbi().DeleteSpareByID(5));
    Dbi().CloseSpare();
    EXPECT_FALSE(Module().tblSpare().Active());
    EXPECT_EQ(LastNames(spare), std::vector<std::string>{"S2"});
}

}  // namespace
}  // namespace lks::addresses::testing

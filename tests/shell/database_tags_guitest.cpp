// The Database tab's tag and bulk commands on a real address table of a few hundred records,
// in the program as shipped (its own start-up wiring, in this process).
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_filter.h"
#include "addresses/address_table_files.h"
#include "addresses/forms/edit_tags_form.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/input_dlg.h"
#include "shell/record_tagging.h"
#include "tests/shell/database_program_support.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::MessageKind;

// Records are numbered from 0, with names running from Last000 to Last299. The three-digit padding
// makes text order equal number order, which the filters below rely on. Several tests tag records
// up to 299 by index, so a smaller count would send those indexes out of range.
constexpr int kRecords = 300;

// Records of the numbered table whose LAST numbers are in the list carry the tag.
std::vector<AddressRow> TaggedRows(int count, const std::vector<int>& tagged,
                                   const std::string& mark = "T") {
    // The list holds zero-based positions, not counts, and operator[] does not check them: with a
    // count of 10 the highest usable position is 9.
    std::vector<AddressRow> rows = NumberedRows(count);
    for (int i : tagged) rows[static_cast<size_t>(i)]["TAG"] = mark;
    return rows;
}

// Builds the TAG column a test expects, for comparison with the whole column at once. Untagged
// records are empty strings, so a stray tag fails the comparison just as a lost one does. Marks(5,
// {3}) gives "", "", "", "T", "".
std::vector<std::string> Marks(int count, const std::vector<int>& tagged) {
    std::vector<std::string> marks(static_cast<size_t>(count));
    for (int i : tagged) marks[static_cast<size_t>(i)] = "T";
    return marks;
}

// The names of the files in the folder but those of the open table (its journal comes and
// goes).
std::vector<std::string> OtherFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // The prefix ends in a dot, so Clients.dat and its companions are left out while
    // ClientsBak.dat would still be listed.
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with("Clients."))
            names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no particular order; sorting lets two listings be
    // compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Shows only the records before Last100.
void FilterFirstHundred(addresses::TDBIDM& module) {
    // This is a text comparison: "Last099" sorts before "Last100", so of the 300 records exactly 0
    // to 99 stay in view.
    module.SetFullFilter(
        [](dataset::TDataSet& table) { return table.FieldByName("LAST").AsString() < "Last100"; });
    module.tblAddress().SetFiltered(true);
}

// The field-value forms shown, each closed at once: their titles.
class FieldValueForms {
  public:
    // The watcher's callback holds a pointer to this object, so a watcher still waiting must go
    // with it. If it has already been destroyed the QPointer is null, and deleting null does
    // nothing.
    ~FieldValueForms() { delete watcher_.data(); }
    // Watches for the next one.
    void Watch() {
        // The title is taken before the form is rejected, and rejecting it lets the menu command
        // that opened it return. A later call overwrites the pointer, so the destructor removes
        // just the latest watcher; call again once the earlier one has done its work.
        watcher_ = OnModal<addresses::TEditTagsForm>([this](addresses::TEditTagsForm& form) {
            titles.push_back(form.windowTitle().toStdString());
            form.reject();
        });
    }
    // Stays empty when no form was shown, which is how tests check that a command stopped before
    // reaching it.
    std::vector<std::string> titles;

  private:
    // A QPointer because the watcher may be destroyed elsewhere first; it then reads as null
    // instead of dangling.
    QPointer<QObject> watcher_;
};

// Compared with the whole window title, so the two forms are told apart by the word Tagged alone.
const std::string kAllRecordsForm = "Edit a Field in All records";
const std::string kTaggedRecordsForm = "Edit a Field in All Tagged records";

// The empty fixtures add no state of their own; they give each group of commands its own suite
// name, so that a group can be run by filter.
class TagCommands : public DatabaseProgramTest {};
class RecordCommands : public DatabaseProgramTest {};
class SaveTagged : public DatabaseProgramTest {};
class AppendTagged : public DatabaseProgramTest {};
class OfferBackup : public DatabaseProgramTest {
  protected:
    // As a member of the derived fixture it is destroyed before the base fixture, so a watcher
    // still waiting is gone before the program's own fixture is taken down.
    FieldValueForms forms;
};
class EditTagged : public DatabaseProgramTest {
  protected:
    FieldValueForms forms;
};
class TagRoutines : public DatabaseProgramTest {};
class TagWalks : public DatabaseProgramTest {};

TEST_F(TagCommands, TagAllAndUnTagAllChangeEveryRecordAndKeepThePosition) {
    StartOn(NumberedRows(kRecords));
    // A record in the middle, so that a walk ending at either end of the table without returning
    // would show.
    GoTo("Last150");
    Choose("TagAllRecords1");
    EXPECT_EQ(TaggedCount(), kRecords);
    EXPECT_EQ(Current("LAST"), "Last150");
    // The table's file holds them.
    const std::vector<std::string> tags = TableFileColumn(tableFile, "TAG");
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "T"), kRecords);
    Choose("ClearAllTags1");
    EXPECT_EQ(TaggedCount(), 0);
    EXPECT_EQ(Current("LAST"), "Last150");
    EXPECT_TRUE(Messages().empty());
    const std::vector<std::string> cleared = TableFileColumn(tableFile, "TAG");
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), "T"), 0);
}

TEST_F(TagCommands, OnAFilteredViewTagAllAndUnTagAllTouchOnlyTheVisibleRecords) {
    // One tag lies inside the coming view (10) and one outside it (250), so both commands can be
    // seen to leave the hidden one alone.
    StartOn(TaggedRows(kRecords, {10, 250}));
    FilterFirstHundred(Module());
    Choose("TagAllRecords1");
    // The filter goes off before the column is read, because the expected list covers all 300
    // records, hidden ones included.
    Table().SetFiltered(false);
    std::vector<int> expected;
    // 101 is the 100 visible records, 0 to 99, plus record 250, whose tag was there from the
    // start.
    expected.reserve(101);
    for (int i = 0; i < 100; ++i) expected.push_back(i);
    expected.push_back(250);
    EXPECT_EQ(Column("TAG"), Marks(kRecords, expected));

    FilterFirstHundred(Module());
    Choose("ClearAllTags1");
    Table().SetFiltered(false);
    EXPECT_EQ(Column("TAG"), Marks(kRecords, {250}));
}

// A record the change takes out of the view does not make the walk pass over the next one.
TEST_F(TagCommands, UnTagAllOnAViewOfTheTaggedRecordsUntagsEveryOne) {
    // The neighbours 2, 3, 4 and 7, 8 are the hard cases. Once 2 is untagged it leaves the view
    // and 3 takes its place; a walk that then stepped on would land on 4 and leave 3 tagged.
    // Record 19 covers the end of the table.
    StartOn(TaggedRows(20, {2, 3, 4, 7, 8, 19}));
    Module().SetFullFilter(
        [](dataset::TDataSet& table) { return table.FieldByName("TAG").AsString() == "T"; });
    Table().SetFiltered(true);
    ASSERT_EQ(Table().RecordCount(), 6);
    Choose("ClearAllTags1");
    // The view shows tagged records, so an empty view means that none kept its tag.
    EXPECT_EQ(Table().RecordCount(), 0);
    Table().SetFiltered(false);
    EXPECT_EQ(Column("TAG"), Marks(20, {}));
}

TEST_F(TagCommands, InvertTagsCountsAnyOtherMarkAsNotTagged) {
    std::vector<AddressRow> rows = TaggedRows(6, {1, 4});
    // Gives the test three kinds of record: 1 and 4 hold T and lose it, 2 holds X and becomes T,
    // and the blank 0, 3 and 5 become T.
    rows[2]["TAG"] = "X";
    StartOn(rows);
    Choose("InvertallTags1");
    EXPECT_EQ(Column("TAG"), Marks(6, {0, 2, 3, 5}));
}

TEST_F(TagCommands, TagCurrentRecordTogglesTheCurrentRecordOnly) {
    StartOn(NumberedRows(5));
    GoTo("Last003");
    Choose("TagCurrentRecord1");
    EXPECT_EQ(Column("TAG"), Marks(5, {3}));
    // The second call finds the tag set by the first and removes it, so the table ends as it
    // began.
    Choose("TagCurrentRecord1");
    EXPECT_EQ(TaggedCount(), 0);
}

TEST_F(TagCommands, TagCurrentRecordOnAnEmptyTableAddsNoRecord) {
    StartOn({});
    Choose("TagCurrentRecord1");
    // Setting a field needs a record to edit; with none there, the command must not create one to
    // hold the tag.
    EXPECT_EQ(Table().RecordCount(), 0);
}

// One run of the tag-from-cursor command: where it starts, what is typed, and what must be tagged,
// reported and current afterwards.
struct FromCursorCase {
    const char* name;
    const char* start;
    // The text typed into the input form, not a number, so that entries which are no valid count
    // can be tried as well.
    const char* entry;
    std::vector<int> tagged;
    const char* message;
    const char* after;  // the current record afterwards
};

// TEST_P needs a fixture that also has the parameter interface, so this cannot share TagCommands.
class TagFromCursor : public DatabaseProgramTest,
                      public ::testing::WithParamInterface<FromCursorCase> {};

TEST_P(TagFromCursor, TagsFromTheCurrentRecordAndSaysHowMany) {
    const FromCursorCase& c = GetParam();
    StartOn(NumberedRows(kRecords));
    GoTo(c.start);
    // Filled in while the command runs, so it has to outlive the Choose call.
    InputSeen input;
    AnswerInputForm(true, c.entry, &input);
    // Answers are queued before the command, since the command waits for them and returns when it
    // is finished. One is enough here: the table starts without tags, so there is no question
    // about removing old ones.
    dialogs.Answer("OK");
    Choose("TagFromCursor1");
    EXPECT_EQ(Column("TAG"), Marks(kRecords, c.tagged));
    // Comparing the whole list also proves that no removal question was asked.
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(Current("LAST"), c.after);
    EXPECT_EQ(input.label, "How many records from cursor to tag?");
}

// Five tags 10 to 14 and leaves the cursor on 15, the first record not taken. PastTheEnd finds
// just three records from 297 on, reports 3 rather than the 5 asked for, and stays on the last
// one. "-" and "-4" tag nothing and do not move, but still report 0. The names become part of the
// test names, where googletest accepts letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagFromCursor,
    ::testing::Values(
        FromCursorCase{"Five", "Last010", "5", {10, 11, 12, 13, 14}, "5 records tagged", "Last015"},
        FromCursorCase{
            "PastTheEnd", "Last297", "5", {297, 298, 299}, "3 records tagged", "Last299"},
        FromCursorCase{"NoNumber", "Last010", "-", {}, "0 records tagged", "Last010"},
        FromCursorCase{"Negative", "Last010", "-4", {}, "0 records tagged", "Last010"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagCommands, TagFromCursorCancelledOrEmptyDoesNothing) {
    StartOn(NumberedRows(20));
    // The form is cancelled with a usable 5 in it, so a command that read the entry without
    // looking at how the form was closed would tag records here.
    AnswerInputForm(false, "5");
    Choose("TagFromCursor1");
    // An empty entry ends silently, unlike "-", which is reported as "0 records tagged".
    AnswerInputForm(true, "");
    Choose("TagFromCursor1");
    EXPECT_EQ(TaggedCount(), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TagCommands, TagFromCursorRemovesExistingTagsFirstWhenAskedAndKeepsTheRecord) {
    StartOn(TaggedRows(kRecords, {1, 200}));
    GoTo("Last050");
    AnswerInputForm(true, "3");
    // Dialog answers are used in the order queued: Yes for the removal question, then OK for the
    // report of the count. Yes drops tags 1 and 200, which leaves just 50, 51 and 52.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Choose("TagFromCursor1");
    EXPECT_EQ(Column("TAG"), Marks(kRecords, {50, 51, 52}));
    const auto& question = dialogs.Messages().front();
    EXPECT_EQ(question.text, "Do you want to remove any existing tags first?\r\n");
    EXPECT_EQ(question.buttons, Buttons::YesNo);

    // No keeps them.
    GoTo("Last100");
    // The tags left by the first half now serve as the existing ones: 50 to 52 stay and 100 joins
    // them.
    AnswerInputForm(true, "1");
    dialogs.Answer("No");
    dialogs.Answer("OK");
    Choose("TagFromCursor1");
    EXPECT_EQ(Column("TAG"), Marks(kRecords, {50, 51, 52, 100}));
}

TEST_F(TagCommands, UnTagFromCursorAsksNoRemovalQuestion) {
    // Counting two from record 3 clears 3 and 4; the tagged neighbours 2 and 5 show that the range
    // runs over at neither end.
    StartOn(TaggedRows(10, {2, 3, 4, 5}));
    GoTo("Last003");
    InputSeen input;
    AnswerInputForm(true, "2", &input);
    // A single answer although tags exist: the removal question belongs to tagging, and un-tagging
    // goes straight to its report.
    dialogs.Answer("OK");
    Choose("UnTagFromCursor1");
    EXPECT_EQ(Column("TAG"), Marks(10, {2, 5}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"2 records un-tagged"});
    EXPECT_EQ(input.label, "How many records from cursor to un-tag?");
}

TEST_F(TagCommands, TagFromCursorInTagOrderTagsTheRecordsShownFromTheCursor) {
    // In TAG order a tagged record moves as the walk changes it; the walk still takes the
    // records the view showed from the cursor on.
    StartOn(NumberedRows(50));
    Module().AddDbi().SelectIndex("TAG");
    Table().First();
    AnswerInputForm(true, "10");
    dialogs.Answer("OK");
    Choose("TagFromCursor1");
    // All 50 keys are blank at the start, so the index does not fix which ten records come first.
    // The test therefore checks how many were tagged: a record taken twice would leave fewer than
    // ten.
    EXPECT_EQ(TaggedCount(), 10);
    EXPECT_EQ(Messages(), std::vector<std::string>{"10 records tagged"});
}

TEST_F(TagCommands, FromCursorWithNothingToChangeOnAnUnfilteredTableReportsNothing) {
    // Each record is already tagged, so once the tags are kept there is nothing for the walk to
    // change and no count is reported. That is why no OK is queued for a report.
    StartOn(TaggedRows(3, {0, 1, 2}));
    AnswerInputForm(true, "2");
    dialogs.Answer("No");  // keep the existing tags
    Choose("TagFromCursor1");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Do you want to remove any existing tags first?\r\n"});

    Choose("ClearAllTags1");
    AnswerInputForm(true, "2");
    Choose("UnTagFromCursor1");
    // The messages add up over both commands, so a size of one means the second added nothing to
    // the question asked by the first.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(TaggedCount(), 0);
}

// Tagged positions and the sentence they must produce; the cases cover none, one and several
// because the wording changes with the number.
struct CountCase {
    std::vector<int> tagged;
    const char* message;
};

TEST_F(TagCommands, CountTaggedRecordsSaysRecordOrRecords) {
    for (const CountCase& c :
         {CountCase{{}, "0 Records are Tagged"}, CountCase{{7}, "1 Record is Tagged"},
          CountCase{{1, 2, 299}, "3 Records are Tagged"}}) {
        // Each round starts the program on a fresh table, and the check below expects this round's
        // message alone. Zero takes the plural like three does; just one takes the singular.
        StartOn(TaggedRows(kRecords, c.tagged));
        GoTo("Last020");
        dialogs.Answer("OK");
        Choose("CountTaggedRecords1");
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(Current("LAST"), "Last020");
        // The warning panel must not be left showing once the count is done.
        EXPECT_TRUE(Component<QLabel>(*form, "pnlWarning")->isHidden());
    }
}

TEST_F(TagCommands, AnEmptyTableCountsNoTagsAndHasNothingToDelete) {
    StartOn({});
    dialogs.Answer("OK");
    Choose("CountTaggedRecords1");
    dialogs.Answer("OK");
    Choose("DeleteAllTaggedRecords1");
    // No answer is queued for this one: inverting an empty table neither asks nor reports, and
    // must not add a record.
    Choose("InvertallTags1");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"0 Records are Tagged", "No tagged addresses to delete"}));
    EXPECT_EQ(Table().RecordCount(), 0);
}

TEST_F(TagCommands, DeleteAllTaggedRecordsAsksWithTheWordAndTheTableName) {
    StartOn(TaggedRows(kRecords, {42}));
    // The refusal comes first, while the tagged record still exists, so the same table can then
    // serve for the accepted deletion.
    dialogs.Answer("No");
    Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(Table().RecordCount(), kRecords);
    const auto& question = dialogs.Messages().back();
    // The line ends in this text are \n\r pairs, the reverse of the usual order, and the
    // comparison is exact.
    EXPECT_EQ(question.text, "Permanently delete 1 tagged address from: Clients.dat?\n\r\n\r");
    EXPECT_EQ(question.kind, MessageKind::Warning);
    EXPECT_EQ(question.buttons, Buttons::YesNo);

    dialogs.Answer("Yes");
    Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(Table().RecordCount(), kRecords - 1);
    EXPECT_EQ(TaggedCount(), 0);
    // With record 42 gone, the cursor stands on the first record of the table.
    EXPECT_EQ(Current("LAST"), "Last000");

    // The tagged record has been deleted, so the command now gives its notice instead of asking.
    dialogs.Answer("OK");
    Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(Messages().back(), "No tagged addresses to delete");
}

TEST_F(TagCommands, DeleteAllTaggedRecordsOfSeveralSaysAddresses) {
    // Takes in the first and last records and the neighbours 0 and 1, where a deletion moves the
    // next record into the place of the one removed.
    StartOn(TaggedRows(kRecords, {0, 1, 150, 299}));
    dialogs.Answer("Yes");
    Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(Messages().front(),
              "Permanently delete 4 tagged addresses from: Clients.dat?\n\r\n\r");
    EXPECT_EQ(Table().RecordCount(), kRecords - 4);
}

TEST_F(TagCommands, CaseCommandsChangeOnlyTheTaggedRecords) {
    std::vector<AddressRow> rows = TaggedRows(10, {2, 7});
    // The rows start with CITY in lower case, LAST in mixed case and ZIP in lower case, so each
    // command below has something visible to change.
    StartOn(rows);
    dialogs.Answer("Yes");
    Choose("AllTaggedRecordstoUppercase1");
    EXPECT_EQ(Messages().front(),
              "Change all text in 2 tagged addresses from Clients.dat to Uppercase?\n\r\n\r");
    const std::vector<std::string> cities = Column("CITY");
    for (size_t i = 0; i < cities.size(); ++i)
        EXPECT_EQ(cities[i], i == 2 || i == 7 ? "SPRINGFIELD" : "springfield") << i;
    EXPECT_EQ(Column("LAST")[2], "LAST002");
    // TAG is a text field as well, but the case change must leave the marks as they are, or later
    // commands would find no tagged records.
    EXPECT_EQ(Column("TAG"), Marks(10, {2, 7}));
    EXPECT_EQ(TableFileColumn(tableFile, "CITY")[7], "SPRINGFIELD");  // in the file too

    dialogs.Answer("Yes");
    Choose("AllTaggedRecordstoLowerCase1");
    EXPECT_EQ(Column("CITY")[2], "springfield");
    EXPECT_EQ(Column("LAST")[2], "last002");
    EXPECT_EQ(Column("ZIP")[2], "AB1 2");  // ZIP is always upper-cased
    // Record 3 is untagged and keeps its lower-case ZIP, so the upper case in record 2 comes from
    // the command and not from the table.
    EXPECT_EQ(Column("ZIP")[3], "ab1 3");

    dialogs.Answer("Yes");
    Choose("AllTaggedRecordstoMixedCase1");
    EXPECT_EQ(Column("CITY")[7], "Springfield");
    EXPECT_EQ(Column("CITY")[6], "springfield");
    // The count of 2 also shows that the tags survived the lower-case command: a mark turned into
    // "t" would no longer have been counted.
    EXPECT_EQ(Messages().back(),
              "Change all text in 2 tagged addresses from Clients.dat to Mixed Case?\n\r\n\r");
}

// Under a filter that tells letter case apart, each changed record leaves the view; the
// walk still changes every tagged record it showed.
TEST_F(TagCommands, CaseCommandsChangeEveryTaggedRecordOfAViewTheyEmpty) {
    // Every city matches the filter at first, so all ten records are in view; the five tagged ones
    // drop out as they are changed. Records 2 to 5 are neighbours, where a walk relying on its
    // place in the view would skip one.
    StartOn(TaggedRows(10, {2, 3, 4, 5, 8}));
    Module().SetFullFilter([](dataset::TDataSet& table) {
        return table.FieldByName("CITY").AsString() == "springfield";
    });
    Table().SetFiltered(true);
    dialogs.Answer("Yes");
    Choose("AllTaggedRecordstoUppercase1");
    EXPECT_EQ(Messages().front(),
              "Change all text in 5 tagged addresses from Clients.dat to Uppercase?\n\r\n\r");
    // The changed records no longer match the filter and would be missing from the column.
    Table().SetFiltered(false);
    const std::vector<std::string> cities = Column("CITY");
    for (size_t i = 0; i < cities.size(); ++i) {
        const bool tagged = i == 2 || i == 3 || i == 4 || i == 5 || i == 8;
        EXPECT_EQ(cities[i], tagged ? "SPRINGFIELD" : "springfield") << i;
    }
}

TEST_F(TagCommands, CaseCommandsWithoutTagsOrAnsweredNoChangeNothing) {
    StartOn(TaggedRows(5, {}));
    dialogs.Answer("OK");
    Choose("AllTaggedRecordstoUppercase1");
    EXPECT_EQ(Messages(), std::vector<std::string>{"There are no tagged addresses"});

    StartOn(TaggedRows(5, {1}));
    dialogs.Answer("No");
    Choose("AllTaggedRecordstoLowerCase1");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Change all text in 1 tagged address from Clients.dat to "
                                       "Lowercase?\n\r\n\r"});
    // CITY is in lower case from the start and would look the same either way. ZIP tells: had the
    // command run, it would read "AB1 1".
    EXPECT_EQ(Column("ZIP")[1], "ab1 1");
}

TEST_F(RecordCommands, CurrentRecordCaseChangesTouchOnlyTheCurrentRecord) {
    StartOn(NumberedRows(4));
    GoTo("Last001");
    // No answer is queued for the three commands here; on a single record they act without asking.
    Choose("CurrentRecordtoUppercase1");
    EXPECT_EQ(Column("CITY"), (std::vector<std::string>{"springfield", "SPRINGFIELD", "springfield",
                                                        "springfield"}));
    Choose("CurrentRecordtoMixedCase1");
    EXPECT_EQ(Current("CITY"), "Springfield");
    Choose("CurrectRecordtoLowercase1");
    EXPECT_EQ(Current("CITY"), "springfield");
    // Even the lower-case command leaves ZIP in upper case, while record 0 below still has the
    // value it started with.
    EXPECT_EQ(Current("ZIP"), "AB1 1");
    EXPECT_EQ(Column("ZIP")[0], "ab1 0");
}

TEST_F(RecordCommands, AllFieldsGoToTheClipboardOnePerLine) {
    StartOn(NumberedRows(3));
    GoTo("Last002");
    Choose("CopyAllFieldstoClipboard1");
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("Last002\r\nann\r\n")) << text.toStdString();
    // The number of line breaks equals the number of fields, so empty fields get a line too and
    // the last field is followed by a break.
    EXPECT_EQ(text.count("\r\n"), Table().FieldCount());
}

TEST_F(SaveTagged, SavesTheTaggedRecordsUntaggedToANewTable) {
    StartOn(TaggedRows(kRecords, {3, 30, 299}));
    const fs::path target = DataDir() / "Tagged.dat";
    GoTo("Last100");
    // The first answer accepts the save, the file form then takes the target name, and the OK
    // closes the final report.
    dialogs.Answer("Yes");
    FileDialogSeen file;
    AnswerFileDialog(target, &file);
    dialogs.Answer("OK");
    Choose("SaveTaggedListtonewList1");

    ASSERT_EQ(file.shown, 1);
    EXPECT_EQ(file.title, "Select a Name for new Database");
    EXPECT_TRUE(file.save);
    fs::path saved = target;
    // The name chosen ends in .dat, but the table is written with .DAT, and the report names the
    // file as written. On a file system that tells case apart these are two different paths.
    saved.replace_extension(".DAT");
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Save 3 tagged addresses from Clients.dat to new list?\n\r\n\r",
                              "Tagged Records saved to :" + saved.string()}));
    EXPECT_EQ(TableFileColumn(saved, "LAST"),
              (std::vector<std::string>{"Last003", "Last030", "Last299"}));
    EXPECT_EQ(TableFileColumn(saved, "TAG"), (std::vector<std::string>{"", "", ""}));
    // The tags are cleared in the copies alone; the open table keeps its own, and its current
    // record too.
    EXPECT_EQ(Column("TAG"), Marks(kRecords, {3, 30, 299}));
    EXPECT_EQ(Current("LAST"), "Last100");
    // Saving does not switch tables: the program still has the original one open.
    EXPECT_EQ(G().AddressFileName, tableFile.string());
}

TEST_F(SaveTagged, AnExistingFileIsReplacedOnlyAfterAsking) {
    StartOn(TaggedRows(10, {1}));
    // Named with .DAT because that is the extension a save writes, so the chosen name meets a file
    // that really exists.
    const fs::path existing = DataDir() / "Old.DAT";
    MakeAddressTableFile(existing, NumberedRows(2));
    dialogs.Answer("Yes");
    AnswerFileDialog(existing);
    dialogs.Answer("No");
    Choose("SaveTaggedListtonewList1");
    const auto& question = dialogs.Messages().back();
    EXPECT_EQ(question.title, "File Exists!");
    EXPECT_EQ(question.text, "Do you want to overwrite " + existing.string() + "?");
    // The old table has two records and the save would have written one, so a size of two shows it
    // was left alone.
    EXPECT_EQ(TableFileColumn(existing, "LAST").size(), 2u);
}

TEST_F(SaveTagged, TheOpenTableIsRefusedHoweverItIsNamed) {
    StartOn(TaggedRows(10, {1}));
    const fs::path link = Data() / "link.dat";
    fs::create_symlink(tableFile, link);
    // Four ways to name the open table: its own path, the name in capitals, the name without an
    // extension, and a link from another folder. A plain comparison of paths would catch just the
    // first.
    const std::vector<std::string> names = {tableFile.string(),
                                            (DataDir() / "CLIENTS.DAT").string(),
                                            (DataDir() / "Clients").string(), link.string()};
    for (const std::string& name : names) {
        dialogs.Answer("Yes");
        AnswerFileDialog(name);
        dialogs.Answer("OK");
        Choose("SaveTaggedListtonewList1");
        // The refusal repeats the name as it was chosen, not the path it leads to.
        EXPECT_EQ(Messages().back(),
                  name + " is the current list name, please select another name");
    }
    EXPECT_EQ(Table().RecordCount(), 10);
    // Both the open table and its file are checked. Writing the one tagged record over its own
    // source would have left 1 record instead of 10.
    EXPECT_EQ(TableFileColumn(tableFile, "LAST").size(), 10u);
}

TEST_F(SaveTagged, NothingTaggedOrCancelledWritesNothing) {
    StartOn(TaggedRows(5, {}));
    // Listed before any command, so that a leftover file of a cancelled save would show in the
    // comparison at the end.
    const std::vector<std::string> before = OtherFilesIn(DataDir());
    FileDialogSeen file;
    AnswerFileDialog({}, &file);  // cancelled, once it shows
    dialogs.Answer("OK");
    Choose("SaveTaggedListtonewList1");
    EXPECT_EQ(Messages(), std::vector<std::string>{"No tagged addresses to save"});
    EXPECT_EQ(file.shown, 0);

    // The cancelling answer set up above has not been used yet, since no file form was shown; it
    // serves the save that follows.
    Choose("TagAllRecords1");
    dialogs.Answer("Yes");
    Choose("SaveTaggedListtonewList1");
    EXPECT_EQ(file.shown, 1);
    EXPECT_EQ(Messages().back(), "Save 5 tagged addresses from Clients.dat to new list?\n\r\n\r");
    EXPECT_EQ(OtherFilesIn(DataDir()), before);
}

TEST_F(AppendTagged, AppendsTheTaggedRecordsAndLoadsTheDestinationWhenAsked) {
    StartOn(TaggedRows(kRecords, {5, 6}));
    const fs::path other = DataDir() / "Other.dat";
    MakeAddressTableFile(other, {{{"LAST", "Zed"}}});
    FileDialogSeen file;
    // The destination is chosen first, because the question that follows already names it. The
    // queued answers then accept the append, close the report and agree to load the destination.
    AnswerFileDialog(other, &file);
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    dialogs.Answer("Yes");
    Choose("AppendTaggedRecordstoExistingList1");

    ASSERT_EQ(file.shown, 1);
    EXPECT_EQ(file.title, "Select Destination List");
    EXPECT_FALSE(file.save);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Save 2 tagged addresses from Clients.dat to " + other.string() + "?\n\r\n\r",
                  "Tagged Records appended to :" + other.string(),
                  "Do you want to load " + other.string() + " now?\r\n\r\n"}));
    EXPECT_EQ(fs::path(G().AddressFileName).filename(), "Other.dat");
    // Zed, who was there before, plus the two appended records.
    EXPECT_EQ(Table().RecordCount(), 3);
    EXPECT_EQ(TaggedCount(), 0);
    // Read from the file, because the open table is now the destination. The source keeps both
    // tags while the appended copies have none.
    const std::vector<std::string> sourceTags = TableFileColumn(tableFile, "TAG");
    EXPECT_EQ(std::count(sourceTags.begin(), sourceTags.end(), "T"), 2);
}

TEST_F(AppendTagged, TheOpenTableIsRefusedAsDestination) {
    StartOn(TaggedRows(10, {5}));
    // The open table itself, and the same file under another name: a link, as a user could
    // pick it.
    const fs::path link = Data() / "clients.dat";
    fs::create_symlink(tableFile, link);
    for (const fs::path& chosen : {tableFile, link}) {
        SCOPED_TRACE(chosen.string());
        AnswerFileDialog(chosen);
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        Choose("AppendTaggedRecordstoExistingList1");
        EXPECT_EQ(Messages().back(),
                  chosen.string() + " is the current list name, please select another name");
    }
    // Appending the tagged record to its own table would have made 11.
    EXPECT_EQ(Table().RecordCount(), 10);
    EXPECT_EQ(TableFileColumn(tableFile, "LAST").size(), 10u);
}

TEST_F(OfferBackup, YesCopiesTheTableToItsBakNameBeforeTheFieldValueForm) {
    StartOn(NumberedRows(kRecords));
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    forms.Watch();
    Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    // The question speaks of ClientsBak.dat while the file is saved as ClientsBak.DAT, so the test
    // looks up the name on disk instead of assuming the case of the extension.
    const fs::path backup = addresses::ExistingTableFile(DataDir() / "ClientsBak.dat");
    ASSERT_TRUE(fs::exists(backup));
    // 300 records although the view shows 100: the backup does not go through the filter.
    EXPECT_EQ(TableFileColumn(backup, "LAST").size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(Messages().front(),
              "Do you want to backup the database first?\r\n\r\nEvery record of Clients.dat is "
              "copied to ClientsBak.dat.");
    EXPECT_EQ(Messages().back(), (DataDir() / "ClientsBak.DAT").string() + " saved");
    EXPECT_EQ(forms.titles, std::vector<std::string>{kAllRecordsForm});
}

TEST_F(OfferBackup, AFilteredTableIsBackedUpWholeAndTheQuestionSaysSo) {
    StartOn(NumberedRows(kRecords));
    FilterFirstHundred(Module());
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    forms.Watch();
    Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_EQ(Messages().front(),
              "Do you want to backup the database first?\r\n\r\nEvery record of Clients.dat is "
              "copied to ClientsBak.dat, also those the filter hides.");
    const fs::path backup = addresses::ExistingTableFile(DataDir() / "ClientsBak.dat");
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(TableFileColumn(backup, "LAST").size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(forms.titles, std::vector<std::string>{kAllRecordsForm});
}

// The field the view is filtered on is filled in every record shown, though each filled
// record leaves the view.
TEST_F(OfferBackup, FillingTheFieldTheViewIsFilteredOnFillsEveryShownRecord) {
    std::vector<AddressRow> rows = NumberedRows(20);
    // The neighbours 3, 4, 5 and 11, 12 are the risky ones: each filled record leaves the view and
    // the next moves up into its place.
    for (int i : {3, 4, 5, 11, 12}) rows[static_cast<size_t>(i)]["CITY"] = "Portland";
    StartOn(rows);
    Module().SetFullFilter([](dataset::TDataSet& table) {
        return table.FieldByName("CITY").AsString() == "Portland";
    });
    Table().SetFiltered(true);
    dialogs.Answer("No");   // no backup
    dialogs.Answer("Yes");  // fill them
    const QPointer<QObject> watcher =
        OnModal<addresses::TEditTagsForm>([](addresses::TEditTagsForm& form) {
            auto* fields = Component<QListWidget>(form, "lbFields");
            const QList<QListWidgetItem*> city = fields->findItems("City", Qt::MatchExactly);
            ASSERT_EQ(city.size(), 1);
            fields->setCurrentItem(city.front());
            // The star goes into the search box and comes back in the question as the text the
            // records must have. Here it matches "Portland", so the whole field is replaced.
            Component<QLineEdit>(form, "edSrchStr")->setText("*");
            Component<QLineEdit>(form, "Edit1")->setText("Salem");
            Component<QPushButton>(form, "ReplaceCMD")->click();
        });
    Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    // Removes the watcher if it is still there, so that it cannot act on a later form; the
    // QPointer is null if it is already gone.
    delete watcher.data();
    EXPECT_EQ(Messages().back(),
              "Fill the City field of all  records That have  \"*\" in them with \"Salem\"?\r\n");
    Table().SetFiltered(false);
    // The 15 records outside the view must still hold the city they started with.
    std::vector<std::string> expected(20, "springfield");
    for (int i : {3, 4, 5, 11, 12}) expected[static_cast<size_t>(i)] = "Salem";
    EXPECT_EQ(Column("CITY"), expected);
}

TEST_F(OfferBackup, NoSkipsTheBackupButNotTheForm) {
    StartOn(NumberedRows(kRecords));
    dialogs.Answer("No");
    forms.Watch();
    Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_FALSE(addresses::TableFileExists(DataDir() / "ClientsBak.dat"));
    EXPECT_EQ(forms.titles, std::vector<std::string>{kAllRecordsForm});
}

TEST_F(OfferBackup, AnEmptyTableHasNoValuesToChange) {
    StartOn({});
    // One answer for the notice and none for a backup question, since the command ends before it
    // gets that far.
    dialogs.Answer("OK");
    forms.Watch();
    Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_EQ(Messages(), std::vector<std::string>{"no records in Database"});
    EXPECT_TRUE(forms.titles.empty());
}

TEST_F(EditTagged, AsksWithTheCountThenOpensTheFormForTaggedRecordsOnly) {
    StartOn(TaggedRows(20, {1, 2, 3}));
    // Yes goes on with the edit and No declines the backup; declining the backup does not stop the
    // form from opening.
    dialogs.Answer("Yes");
    dialogs.Answer("No");
    forms.Watch();
    Choose("EditTaggedRecords1");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "You can insert a value into a field In all 3 tagged records.\r\n\r\nContinue?",
                  "Do you want to backup the database first?\r\n\r\nEvery record of "
                  "Clients.dat is copied to ClientsBak.dat."}));
    EXPECT_EQ(forms.titles, std::vector<std::string>{kTaggedRecordsForm});

    StartOn(TaggedRows(20, {}));
    // The title from the first half is still in the list and would hide whether the form opened
    // again.
    forms.titles.clear();
    forms.Watch();
    dialogs.Answer("OK");
    Choose("EditTaggedRecords1");
    EXPECT_EQ(Messages(), std::vector<std::string>{"no records tagged"});
    EXPECT_TRUE(forms.titles.empty());
}

TEST_F(EditTagged, TheFieldValueFormFillsTheTaggedRecordsOnly) {
    StartOn(TaggedRows(kRecords, {4, 104}));
    QString title;
    OnNextModal([&](QWidget& modal) {
        title = modal.windowTitle();
        auto* fields = Component<QListWidget>(modal, "lbFields");
        const QList<QListWidgetItem*> city = fields->findItems("City", Qt::MatchContains);
        // Without the field the form is closed by hand before leaving. Returning with it still
        // open would keep the command waiting, and the test would hang instead of failing.
        if (city.isEmpty()) {
            ADD_FAILURE() << "no City field";
            static_cast<QDialog&>(modal).reject();
            return;
        }
        fields->setCurrentItem(city.front());
        Component<QLineEdit>(modal, "edSrchStr")->setText("*");
        Component<QLineEdit>(modal, "Edit1")->setText("Boston");
        Component<QPushButton>(modal, "ReplaceCMD")->click();
        // Filling may leave the form open; it has to be closed for the menu command to return.
        if (modal.isVisible()) static_cast<QDialog&>(modal).reject();
    });
    dialogs.Answer("Yes");  // insert a value into the tagged records?
    dialogs.Answer("No");   // no backup
    dialogs.Answer("Yes");  // fill the field?
    Choose("EditTaggedRecords1");
    EXPECT_EQ(title, "Edit a Field in All Tagged records");
    const std::vector<std::string> cities = Column("CITY");
    // The count rules out untagged records being filled; the two checks after it show that the
    // right ones were.
    EXPECT_EQ(std::count(cities.begin(), cities.end(), "Boston"), 2);
    EXPECT_EQ(cities[4], "Boston");
    EXPECT_EQ(cities[104], "Boston");
}

TEST_F(TagRoutines, TagFilterMatchesTagsTheMatchesAndKeepsOtherTags) {
    StartOn(TaggedRows(kRecords, {0}));
    addresses::TFilterObj filter(*Module().FieldNames(), dialogs);
    filter.Reset(true);
    addresses::FilterCriterion& last = filter.Criterion(filter.IndexOfField("LAST"));
    // With the same start and end value, the ten names that begin with Last29 match, 290 to 299.
    // Last029 does not, because of the padding. Together with record 0, tagged beforehand, that
    // makes eleven.
    last.StartValue = "Last29";
    last.EndValue = "Last29";
    last.Active = true;
    form->TagFilterMatches(filter);
    EXPECT_EQ(Column("TAG"),
              Marks(kRecords, {0, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299}));
}

// --- Walks and the rest of the window ---

TEST_F(TagWalks, CommandsAreOffAndClosingIsRefusedWhileAWalkRuns) {
    StartOn(NumberedRows(kRecords));
    // The starting values are the failing ones, so a timer that did not fire during the walk would
    // fail the test rather than pass it unseen.
    bool sawWalk = false;
    bool menusOff = false;
    bool closed = true;
    // A zero timer fires as soon as events are processed. It is set before the command, so it gets
    // its turn inside the walk, which has to let events through for that.
    QTimer::singleShot(0, form, [&] {
        sawWalk = form->WalkRunning();
        menusOff = !Component<QMenuBar>(*form, "MainMenuBar")->isEnabled();
        // Queued here because the refusal shown by close() needs its own answer; the tag command
        // itself asks nothing.
        dialogs.Answer("OK");
        closed = form->close();
    });
    Choose("TagAllRecords1");
    EXPECT_TRUE(sawWalk);
    EXPECT_TRUE(menusOff);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Messages(), std::vector<std::string>{TMainForm::kWalkRunningText});
    EXPECT_EQ(TaggedCount(), kRecords);
    // Once the command has returned, the walk must be released and the menus must work again.
    EXPECT_FALSE(form->WalkRunning());
    EXPECT_TRUE(Component<QMenuBar>(*form, "MainMenuBar")->isEnabled());
}

TEST_F(TagWalks, BulkOperationsHoldTheWalkToo) {
    StartOn(TaggedRows(kRecords, {10, 20, 200}));
    std::vector<bool> seen;
    // Each call sets one timer, so one entry is recorded per operation watched.
    auto watch = [&] { QTimer::singleShot(0, form, [&] { seen.push_back(form->WalkRunning()); }); };
    watch();
    dialogs.Answer("Yes");
    Choose("DeleteAllTaggedRecords1");
    // Watched from the moment the count is entered.
    OnModal<TInputDlgForm>([&](TInputDlgForm& input) {
        input.Edit1->setText("4");
        input.BitBtn1->click();
        // The input form handles events while it is open. A timer set before the command would
        // fire there, ahead of the walk, and record false.
        watch();
    });
    // The tagged records were deleted by the first command, so there is no removal question and
    // the OK is for the report.
    dialogs.Answer("OK");
    Choose("TagFromCursor1");
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(Table().RecordCount(), kRecords - 3);
}

}  // namespace
}  // namespace lks::shell::testing

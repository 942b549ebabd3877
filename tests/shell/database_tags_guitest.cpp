// The Database tab's tag and bulk commands on a real address table of a few hundred records.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_filter.h"
#include "addresses/address_table_files.h"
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
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/record_tagging.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::MessageKind;

constexpr int kRecords = 300;

// Records of the numbered table whose LAST numbers are in the list carry the tag.
std::vector<AddressRow> TaggedRows(int count, const std::vector<int>& tagged,
                                   const std::string& mark = "T") {
    std::vector<AddressRow> rows = NumberedRows(count);
    for (int i : tagged) rows[static_cast<size_t>(i)]["TAG"] = mark;
    return rows;
}

std::vector<std::string> Marks(int count, const std::vector<int>& tagged) {
    std::vector<std::string> marks(static_cast<size_t>(count));
    for (int i : tagged) marks[static_cast<size_t>(i)] = "T";
    return marks;
}

// Shows only the records before Last100.
void FilterFirstHundred(addresses::TDBIDM& module) {
    module.SetFullFilter(
        [](dataset::TDataSet& table) { return table.FieldByName("LAST").AsString() < "Last100"; });
    module.tblAddress().SetFiltered(true);
}

TEST(TagCommands, TagAllAndUnTagAllChangeEveryRecordAndKeepThePosition) {
    AddressTableForm t(NumberedRows(kRecords));
    t.GoTo("Last150");
    t.Choose("TagAllRecords1");
    EXPECT_EQ(t.TaggedCount(), kRecords);
    EXPECT_EQ(t.Current("LAST"), "Last150");
    t.Choose("ClearAllTags1");
    EXPECT_EQ(t.TaggedCount(), 0);
    EXPECT_EQ(t.Current("LAST"), "Last150");
    EXPECT_TRUE(t.Messages().empty());
}

TEST(TagCommands, OnAFilteredViewTagAllAndUnTagAllTouchOnlyTheVisibleRecords) {
    AddressTableForm t(TaggedRows(kRecords, {10, 250}));
    FilterFirstHundred(t.Module());
    t.Choose("TagAllRecords1");
    t.Table().SetFiltered(false);
    std::vector<int> expected;
    expected.reserve(101);
    for (int i = 0; i < 100; ++i) expected.push_back(i);
    expected.push_back(250);
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, expected));

    FilterFirstHundred(t.Module());
    t.Choose("ClearAllTags1");
    t.Table().SetFiltered(false);
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, {250}));
}

TEST(TagCommands, InvertTagsCountsAnyOtherMarkAsNotTagged) {
    std::vector<AddressRow> rows = TaggedRows(6, {1, 4});
    rows[2]["TAG"] = "X";
    AddressTableForm t(rows);
    t.Choose("InvertallTags1");
    EXPECT_EQ(t.Column("TAG"), Marks(6, {0, 2, 3, 5}));
}

TEST(TagCommands, TagCurrentRecordTogglesTheCurrentRecordOnly) {
    AddressTableForm t(NumberedRows(5));
    t.GoTo("Last003");
    t.Choose("TagCurrentRecord1");
    EXPECT_EQ(t.Column("TAG"), Marks(5, {3}));
    t.Choose("TagCurrentRecord1");
    EXPECT_EQ(t.TaggedCount(), 0);
}

TEST(TagCommands, TagCurrentRecordOnAnEmptyTableAddsNoRecord) {
    AddressTableForm t({});
    t.Choose("TagCurrentRecord1");
    EXPECT_EQ(t.Table().RecordCount(), 0);
}

struct FromCursorCase {
    const char* name;
    const char* start;
    const char* entry;
    std::vector<int> tagged;
    const char* message;
    const char* after;  // the current record afterwards
};

class TagFromCursor : public ::testing::TestWithParam<FromCursorCase> {};

TEST_P(TagFromCursor, TagsFromTheCurrentRecordAndSaysHowMany) {
    const FromCursorCase& c = GetParam();
    AddressTableForm t(NumberedRows(kRecords));
    t.GoTo(c.start);
    t.h.dialogs.AnswerInput(true, c.entry);
    t.h.dialogs.Answer("OK");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, c.tagged));
    EXPECT_EQ(t.Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(t.Current("LAST"), c.after);
    EXPECT_EQ(t.h.dialogs.Calls().front().message, "How many records from cursor to tag?");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagFromCursor,
    ::testing::Values(
        FromCursorCase{"Five", "Last010", "5", {10, 11, 12, 13, 14}, "5 records tagged", "Last015"},
        FromCursorCase{
            "PastTheEnd", "Last297", "5", {297, 298, 299}, "3 records tagged", "Last299"},
        FromCursorCase{"NoNumber", "Last010", "-", {}, "0 records tagged", "Last010"},
        FromCursorCase{"Negative", "Last010", "-4", {}, "0 records tagged", "Last010"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagCommands, TagFromCursorCancelledOrEmptyDoesNothing) {
    AddressTableForm t(NumberedRows(20));
    t.h.dialogs.AnswerInput(false, "5");
    t.Choose("TagFromCursor1");
    t.h.dialogs.AnswerInput(true, "");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.TaggedCount(), 0);
    EXPECT_TRUE(t.Messages().empty());
}

TEST(TagCommands, TagFromCursorRemovesExistingTagsFirstWhenAskedAndKeepsTheRecord) {
    AddressTableForm t(TaggedRows(kRecords, {1, 200}));
    t.GoTo("Last050");
    t.h.dialogs.AnswerInput(true, "3");
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("OK");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, {50, 51, 52}));
    const auto& question = t.h.dialogs.Messages().front();
    EXPECT_EQ(question.text, "Do you want to remove any existing tags first?\r\n");
    EXPECT_EQ(question.buttons, Buttons::YesNo);

    // No keeps them.
    t.GoTo("Last100");
    t.h.dialogs.AnswerInput(true, "1");
    t.h.dialogs.Answer("No");
    t.h.dialogs.Answer("OK");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, {50, 51, 52, 100}));
}

TEST(TagCommands, UnTagFromCursorAsksNoRemovalQuestion) {
    AddressTableForm t(TaggedRows(10, {2, 3, 4, 5}));
    t.GoTo("Last003");
    t.h.dialogs.AnswerInput(true, "2");
    t.h.dialogs.Answer("OK");
    t.Choose("UnTagFromCursor1");
    EXPECT_EQ(t.Column("TAG"), Marks(10, {2, 5}));
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"2 records un-tagged"});
    EXPECT_EQ(t.h.dialogs.Calls().front().message, "How many records from cursor to un-tag?");
}

TEST(TagCommands, TagFromCursorInTagOrderTagsTheRecordsShownFromTheCursor) {
    // In TAG order a tagged record moves as the walk changes it; the walk still takes the
    // records the view showed from the cursor on.
    AddressTableForm t(NumberedRows(50));
    t.Module().AddDbi().SelectIndex("TAG");
    t.Table().First();
    t.h.dialogs.AnswerInput(true, "10");
    t.h.dialogs.Answer("OK");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.TaggedCount(), 10);
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"10 records tagged"});
}

TEST(TagCommands, FromCursorWithNothingToChangeOnAnUnfilteredTableReportsNothing) {
    AddressTableForm t(TaggedRows(3, {0, 1, 2}));
    t.h.dialogs.AnswerInput(true, "2");
    t.h.dialogs.Answer("No");  // keep the existing tags
    t.Choose("TagFromCursor1");
    EXPECT_EQ(t.Messages(),
              std::vector<std::string>{"Do you want to remove any existing tags first?\r\n"});

    t.Choose("ClearAllTags1");
    t.h.dialogs.AnswerInput(true, "2");
    t.Choose("UnTagFromCursor1");
    EXPECT_EQ(t.Messages().size(), 1u);
    EXPECT_EQ(t.TaggedCount(), 0);
}

struct CountCase {
    std::vector<int> tagged;
    const char* message;
};

TEST(TagCommands, CountTaggedRecordsSaysRecordOrRecords) {
    for (const CountCase& c :
         {CountCase{{}, "0 Records are Tagged"}, CountCase{{7}, "1 Record is Tagged"},
          CountCase{{1, 2, 299}, "3 Records are Tagged"}}) {
        AddressTableForm t(TaggedRows(kRecords, c.tagged));
        t.GoTo("Last020");
        t.h.dialogs.Answer("OK");
        t.Choose("CountTaggedRecords1");
        EXPECT_EQ(t.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(t.Current("LAST"), "Last020");
        EXPECT_TRUE(Component<QLabel>(*t.form, "pnlWarning")->isHidden());
    }
}

TEST(TagCommands, AnEmptyTableCountsNoTagsAndHasNothingToDelete) {
    AddressTableForm t({});
    t.h.dialogs.Answer("OK");
    t.Choose("CountTaggedRecords1");
    t.h.dialogs.Answer("OK");
    t.Choose("DeleteAllTaggedRecords1");
    t.Choose("InvertallTags1");
    EXPECT_EQ(t.Messages(),
              (std::vector<std::string>{"0 Records are Tagged", "No tagged addresses to delete"}));
    EXPECT_EQ(t.Table().RecordCount(), 0);
}

TEST(TagCommands, DeleteAllTaggedRecordsAsksWithTheWordAndTheTableName) {
    AddressTableForm t(TaggedRows(kRecords, {42}));
    t.h.dialogs.Answer("No");
    t.Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(t.Table().RecordCount(), kRecords);
    const auto& question = t.h.dialogs.Messages().back();
    EXPECT_EQ(question.text, "Permanently delete 1 tagged address from: Clients.dat?\n\r\n\r");
    EXPECT_EQ(question.kind, MessageKind::Warning);
    EXPECT_EQ(question.buttons, Buttons::YesNo);

    t.h.dialogs.Answer("Yes");
    t.Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(t.Table().RecordCount(), kRecords - 1);
    EXPECT_EQ(t.TaggedCount(), 0);
    EXPECT_EQ(t.Current("LAST"), "Last000");

    t.h.dialogs.Answer("OK");
    t.Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(t.Messages().back(), "No tagged addresses to delete");
}

TEST(TagCommands, DeleteAllTaggedRecordsOfSeveralSaysAddresses) {
    AddressTableForm t(TaggedRows(kRecords, {0, 1, 150, 299}));
    t.h.dialogs.Answer("Yes");
    t.Choose("DeleteAllTaggedRecords1");
    EXPECT_EQ(t.Messages().front(),
              "Permanently delete 4 tagged addresses from: Clients.dat?\n\r\n\r");
    EXPECT_EQ(t.Table().RecordCount(), kRecords - 4);
}

TEST(TagCommands, CaseCommandsChangeOnlyTheTaggedRecords) {
    std::vector<AddressRow> rows = TaggedRows(10, {2, 7});
    AddressTableForm t(rows);
    t.h.dialogs.Answer("Yes");
    t.Choose("AllTaggedRecordstoUppercase1");
    EXPECT_EQ(t.Messages().front(),
              "Change all text in 2 tagged addresses from Clients.dat to Uppercase?\n\r\n\r");
    const std::vector<std::string> cities = t.Column("CITY");
    for (size_t i = 0; i < cities.size(); ++i)
        EXPECT_EQ(cities[i], i == 2 || i == 7 ? "SPRINGFIELD" : "springfield") << i;
    EXPECT_EQ(t.Column("LAST")[2], "LAST002");
    EXPECT_EQ(t.Column("TAG"), Marks(10, {2, 7}));

    t.h.dialogs.Answer("Yes");
    t.Choose("AllTaggedRecordstoLowerCase1");
    EXPECT_EQ(t.Column("CITY")[2], "springfield");
    EXPECT_EQ(t.Column("LAST")[2], "last002");
    EXPECT_EQ(t.Column("ZIP")[2], "AB1 2");  // ZIP is always upper-cased
    EXPECT_EQ(t.Column("ZIP")[3], "ab1 3");

    t.h.dialogs.Answer("Yes");
    t.Choose("AllTaggedRecordstoMixedCase1");
    EXPECT_EQ(t.Column("CITY")[7], "Springfield");
    EXPECT_EQ(t.Column("CITY")[6], "springfield");
    EXPECT_EQ(t.Messages().back(),
              "Change all text in 2 tagged addresses from Clients.dat to Mixed Case?\n\r\n\r");
}

TEST(TagCommands, CaseCommandsWithoutTagsOrAnsweredNoChangeNothing) {
    AddressTableForm t(TaggedRows(5, {}));
    t.h.dialogs.Answer("OK");
    t.Choose("AllTaggedRecordstoUppercase1");
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"There are no tagged addresses"});

    AddressTableForm one(TaggedRows(5, {1}));
    one.h.dialogs.Answer("No");
    one.Choose("AllTaggedRecordstoLowerCase1");
    EXPECT_EQ(one.Messages(),
              std::vector<std::string>{"Change all text in 1 tagged address from Clients.dat to "
                                       "Lowercase?\n\r\n\r"});
    EXPECT_EQ(one.Column("ZIP")[1], "ab1 1");
}

TEST(RecordCommands, CurrentRecordCaseChangesTouchOnlyTheCurrentRecord) {
    AddressTableForm t(NumberedRows(4));
    t.GoTo("Last001");
    t.Choose("CurrentRecordtoUppercase1");
    EXPECT_EQ(t.Column("CITY"), (std::vector<std::string>{"springfield", "SPRINGFIELD",
                                                          "springfield", "springfield"}));
    t.Choose("CurrentRecordtoMixedCase1");
    EXPECT_EQ(t.Current("CITY"), "Springfield");
    t.Choose("CurrectRecordtoLowercase1");
    EXPECT_EQ(t.Current("CITY"), "springfield");
    EXPECT_EQ(t.Current("ZIP"), "AB1 1");
    EXPECT_EQ(t.Column("ZIP")[0], "ab1 0");
}

TEST(RecordCommands, AllFieldsGoToTheClipboardOnePerLine) {
    AddressTableForm t(NumberedRows(3));
    t.GoTo("Last002");
    t.Choose("CopyAllFieldstoClipboard1");
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("Last002\r\nann\r\n")) << text.toStdString();
    EXPECT_EQ(text.count("\r\n"), t.Table().FieldCount());
}

TEST(SaveTagged, SavesTheTaggedRecordsUntaggedToANewTable) {
    AddressTableForm t(TaggedRows(kRecords, {3, 30, 299}));
    const fs::path target = t.DataDir() / "Tagged.dat";
    t.GoTo("Last100");
    t.h.dialogs.Answer("Yes");
    t.files->answers.push_back(target.string());
    t.h.dialogs.Answer("OK");
    t.Choose("SaveTaggedListtonewList1");

    ASSERT_EQ(t.files->calls.size(), 1u);
    EXPECT_EQ(t.files->calls[0].title, "Select a Name for new Database");
    EXPECT_EQ(t.files->calls[0].mode, FileDialogMode::Save);
    fs::path saved = target;
    saved.replace_extension(".DAT");
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{
                                "Save 3 tagged addresses from Clients.dat to new list?\n\r\n\r",
                                "Tagged Records saved to :" + saved.string()}));
    EXPECT_EQ(TableFileColumn(saved, "LAST"),
              (std::vector<std::string>{"Last003", "Last030", "Last299"}));
    EXPECT_EQ(TableFileColumn(saved, "TAG"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(t.Column("TAG"), Marks(kRecords, {3, 30, 299}));
    EXPECT_EQ(t.Current("LAST"), "Last100");
    EXPECT_EQ(t.h.globals.AddressFileName, t.tableFile.string());
}

TEST(SaveTagged, AnExistingFileIsReplacedOnlyAfterAsking) {
    AddressTableForm t(TaggedRows(10, {1}));
    const fs::path existing = t.DataDir() / "Old.DAT";
    MakeAddressTableFile(existing, NumberedRows(2));
    t.h.dialogs.Answer("Yes");
    t.files->answers.push_back(existing.string());
    t.h.dialogs.Answer("No");
    t.Choose("SaveTaggedListtonewList1");
    const auto& question = t.h.dialogs.Messages().back();
    EXPECT_EQ(question.title, "File Exists!");
    EXPECT_EQ(question.text, "Do you want to overwrite " + existing.string() + "?");
    EXPECT_EQ(TableFileColumn(existing, "LAST").size(), 2u);
}

TEST(SaveTagged, TheOpenTableIsRefusedHoweverItIsNamed) {
    AddressTableForm t(TaggedRows(10, {1}));
    const fs::path link = t.h.Data() / "link.dat";
    fs::create_symlink(t.tableFile, link);
    const std::vector<std::string> names = {t.tableFile.string(),
                                            (t.DataDir() / "CLIENTS.DAT").string(),
                                            (t.DataDir() / "Clients").string(), link.string()};
    for (const std::string& name : names) {
        t.h.dialogs.Answer("Yes");
        t.files->answers.push_back(name);
        t.h.dialogs.Answer("OK");
        t.Choose("SaveTaggedListtonewList1");
        EXPECT_EQ(t.Messages().back(),
                  name + " is the current list name, please select another name");
    }
    EXPECT_EQ(t.Table().RecordCount(), 10);
    EXPECT_EQ(TableFileColumn(t.tableFile, "LAST").size(), 10u);
}

TEST(SaveTagged, NothingTaggedOrCancelledWritesNothing) {
    AddressTableForm t(TaggedRows(5, {}));
    t.h.dialogs.Answer("OK");
    t.Choose("SaveTaggedListtonewList1");
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"No tagged addresses to save"});
    EXPECT_TRUE(t.files->calls.empty());

    t.Choose("TagAllRecords1");
    t.h.dialogs.Answer("Yes");
    t.files->answers.push_back("");
    t.Choose("SaveTaggedListtonewList1");
    EXPECT_EQ(t.Messages().back(), "Save 5 tagged addresses from Clients.dat to new list?\n\r\n\r");
}

TEST(AppendTagged, AppendsTheTaggedRecordsAndLoadsTheDestinationWhenAsked) {
    AddressTableForm t(TaggedRows(kRecords, {5, 6}));
    const fs::path other = t.DataDir() / "Other.dat";
    MakeAddressTableFile(other, {{{"LAST", "Zed"}}});
    t.files->answers.push_back(other.string());
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("OK");
    t.h.dialogs.Answer("Yes");
    t.Choose("AppendTaggedRecordstoExistingList1");

    EXPECT_EQ(t.files->calls.at(0).title, "Select Destination List");
    EXPECT_EQ(t.files->calls.at(0).mode, FileDialogMode::Open);
    EXPECT_EQ(t.Messages(),
              (std::vector<std::string>{
                  "Save 2 tagged addresses from Clients.dat to " + other.string() + "?\n\r\n\r",
                  "Tagged Records appended to :" + other.string(),
                  "Do you want to load " + other.string() + " now?\r\n\r\n"}));
    EXPECT_EQ(fs::path(t.h.globals.AddressFileName).filename(), "Other.dat");
    EXPECT_EQ(t.Table().RecordCount(), 3);
    EXPECT_EQ(t.TaggedCount(), 0);
    const std::vector<std::string> sourceTags = TableFileColumn(t.tableFile, "TAG");
    EXPECT_EQ(std::count(sourceTags.begin(), sourceTags.end(), "T"), 2);
}

TEST(AppendTagged, TheOpenTableIsRefusedAsDestination) {
    AddressTableForm t(TaggedRows(10, {5}));
    t.files->answers.push_back((t.DataDir() / "clients.dat").string());
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("OK");
    t.Choose("AppendTaggedRecordstoExistingList1");
    EXPECT_EQ(t.Messages().back(), (t.DataDir() / "clients.dat").string() +
                                       " is the current list name, please select another name");
    EXPECT_EQ(t.Table().RecordCount(), 10);
}

TEST(OfferBackup, YesCopiesTheTableToItsBakNameBeforeTheFieldValueForm) {
    AddressTableForm t(NumberedRows(kRecords));
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("OK");
    t.Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    const fs::path backup = addresses::ExistingTableFile(t.DataDir() / "ClientsBak.dat");
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(TableFileColumn(backup, "LAST").size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(t.Messages().front(),
              "Do you want to backup the database first?\r\n\r\nEvery record of Clients.dat is "
              "copied to ClientsBak.dat.");
    EXPECT_EQ(t.Messages().back(), (t.DataDir() / "ClientsBak.DAT").string() + " saved");
    EXPECT_EQ(t.fieldValueForms, std::vector<bool>{false});
}

TEST(OfferBackup, AFilteredTableIsBackedUpWholeAndTheQuestionSaysSo) {
    AddressTableForm t(NumberedRows(kRecords));
    FilterFirstHundred(t.Module());
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("OK");
    t.Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_EQ(t.Messages().front(),
              "Do you want to backup the database first?\r\n\r\nEvery record of Clients.dat is "
              "copied to ClientsBak.dat, also those the filter hides.");
    const fs::path backup = addresses::ExistingTableFile(t.DataDir() / "ClientsBak.dat");
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(TableFileColumn(backup, "LAST").size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(t.fieldValueForms, std::vector<bool>{false});
}

TEST(OfferBackup, NoSkipsTheBackupButNotTheForm) {
    AddressTableForm t(NumberedRows(kRecords));
    t.h.dialogs.Answer("No");
    t.Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_FALSE(addresses::TableFileExists(t.DataDir() / "ClientsBak.dat"));
    EXPECT_EQ(t.fieldValueForms, std::vector<bool>{false});
}

TEST(OfferBackup, AnEmptyTableHasNoValuesToChange) {
    AddressTableForm t({});
    t.h.dialogs.Answer("OK");
    t.Choose("ChangeValuesinIndividualFieldsofAllRecords1");
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"no records in Database"});
    EXPECT_TRUE(t.fieldValueForms.empty());
}

TEST(EditTagged, AsksWithTheCountThenOpensTheFormForTaggedRecordsOnly) {
    AddressTableForm t(TaggedRows(20, {1, 2, 3}));
    t.h.dialogs.Answer("Yes");
    t.h.dialogs.Answer("No");
    t.Choose("EditTaggedRecords1");
    EXPECT_EQ(t.Messages(),
              (std::vector<std::string>{
                  "You can insert a value into a field In all 3 tagged records.\r\n\r\nContinue?",
                  "Do you want to backup the database first?\r\n\r\nEvery record of "
                  "Clients.dat is copied to ClientsBak.dat."}));
    EXPECT_EQ(t.fieldValueForms, std::vector<bool>{true});

    AddressTableForm none(TaggedRows(20, {}));
    none.h.dialogs.Answer("OK");
    none.Choose("EditTaggedRecords1");
    EXPECT_EQ(none.Messages(), std::vector<std::string>{"no records tagged"});
    EXPECT_TRUE(none.fieldValueForms.empty());
}

TEST(EditTagged, TheFieldValueFormFillsTheTaggedRecordsOnly) {
    AddressTableForm t(TaggedRows(kRecords, {4, 104}), "Clients.dat", true);
    QString title;
    OnNextModal([&](QWidget& modal) {
        title = modal.windowTitle();
        auto* fields = Component<QListWidget>(modal, "lbFields");
        const QList<QListWidgetItem*> city = fields->findItems("City", Qt::MatchContains);
        if (city.isEmpty()) {
            ADD_FAILURE() << "no City field";
            static_cast<QDialog&>(modal).reject();
            return;
        }
        fields->setCurrentItem(city.front());
        Component<QLineEdit>(modal, "edSrchStr")->setText("*");
        Component<QLineEdit>(modal, "Edit1")->setText("Boston");
        Component<QPushButton>(modal, "ReplaceCMD")->click();
        if (modal.isVisible()) static_cast<QDialog&>(modal).reject();
    });
    t.h.dialogs.Answer("Yes");  // insert a value into the tagged records?
    t.h.dialogs.Answer("No");   // no backup
    t.h.dialogs.Answer("Yes");  // fill the field?
    t.Choose("EditTaggedRecords1");
    EXPECT_EQ(title, "Edit a Field in All Tagged records");
    const std::vector<std::string> cities = t.Column("CITY");
    EXPECT_EQ(std::count(cities.begin(), cities.end(), "Boston"), 2);
    EXPECT_EQ(cities[4], "Boston");
    EXPECT_EQ(cities[104], "Boston");
}

TEST(TagRoutines, TagFilterMatchesTagsTheMatchesAndKeepsOtherTags) {
    AddressTableForm t(TaggedRows(kRecords, {0}));
    addresses::TFilterObj filter(*t.Module().FieldNames(), t.h.dialogs);
    filter.Reset(true);
    addresses::FilterCriterion& last = filter.Criterion(filter.IndexOfField("LAST"));
    last.StartValue = "Last29";
    last.EndValue = "Last29";
    last.Active = true;
    t.form->TagFilterMatches(filter);
    EXPECT_EQ(t.Column("TAG"),
              Marks(kRecords, {0, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299}));
}

// --- Walks and the rest of the window ---

TEST(TagWalks, CommandsAreOffAndClosingIsRefusedWhileAWalkRuns) {
    AddressTableForm t(NumberedRows(kRecords));
    t.h.ShowAndActivate();
    bool sawWalk = false;
    bool menusOff = false;
    bool closed = true;
    QTimer::singleShot(0, t.form, [&] {
        sawWalk = t.form->WalkRunning();
        menusOff = !Component<QMenuBar>(*t.form, "MainMenuBar")->isEnabled();
        t.h.dialogs.Answer("OK");
        closed = t.form->close();
    });
    t.Choose("TagAllRecords1");
    EXPECT_TRUE(sawWalk);
    EXPECT_TRUE(menusOff);
    EXPECT_FALSE(closed);
    EXPECT_EQ(t.Messages(), std::vector<std::string>{TMainForm::kWalkRunningText});
    EXPECT_EQ(t.TaggedCount(), kRecords);
    EXPECT_FALSE(t.form->WalkRunning());
    EXPECT_TRUE(Component<QMenuBar>(*t.form, "MainMenuBar")->isEnabled());
}

TEST(TagWalks, BulkOperationsHoldTheWalkToo) {
    AddressTableForm t(TaggedRows(kRecords, {10, 20, 200}));
    t.h.ShowAndActivate();
    std::vector<bool> seen;
    auto watch = [&] {
        QTimer::singleShot(0, t.form, [&] { seen.push_back(t.form->WalkRunning()); });
    };
    watch();
    t.h.dialogs.Answer("Yes");
    t.Choose("DeleteAllTaggedRecords1");
    watch();
    t.h.dialogs.AnswerInput(true, "4");
    t.h.dialogs.Answer("OK");
    t.Choose("TagFromCursor1");
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(t.Table().RecordCount(), kRecords - 3);
}

}  // namespace
}  // namespace lks::shell::testing

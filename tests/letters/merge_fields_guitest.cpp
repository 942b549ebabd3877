// Merge fields in a letter: the values a record gives them, the composite whole name and
// whole address, the picker's lists and insertion, and merge printing over a list of records
// with a printer that records each merged letter.
#include "addresses/field_names.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "letters/merge_fields.h"
#include "letters/merge_fields_form.h"
#include "letters/merge_print.h"
#include "letters/merge_records.h"
#include "platform/scripted_dialogs.h"
#include "richtext/document/mail_merge.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

using Fields = std::map<std::string, std::string>;

// Records held in memory; the current one answers the fields.
class ListedRecords final : public MergeRecords {
  public:
    // One map per record, keyed by field name. The lookup is exact about letter case, so a field
    // is found only under the spelling used here.
    std::vector<Fields> rows;
    // Runs parallel to rows but may be shorter: a record with no entry here has no address lines.
    std::vector<std::vector<std::string>> addresses;
    // Equal to rows.size() once the run has passed the last record, which is what AtEnd tests.
    std::size_t current = 0;
    // A count and not a flag, so that zero after a run proves that each DisableControls was paired
    // with an EnableControls.
    int disabled = 0;

    // A position past the last record and a field the record lacks both give the empty string, so
    // callers can't tell an absent field from an empty one.
    std::string FieldText(std::string_view field) override {
        if (current >= rows.size()) return {};
        const auto found = rows[current].find(std::string(field));
        return found != rows[current].end() ? found->second : std::string();
    }
    std::vector<std::string> AddressLines() override {
        return current < addresses.size() ? addresses[current] : std::vector<std::string>{};
    }
    void First() override { current = 0; }
    bool AtEnd() override { return current >= rows.size(); }
    void Next() override { ++current; }
    // Compares the whole value, so "t" and " T" do not count as tagged. The tagged-only run below
    // depends on this.
    bool Tagged() override { return FieldText("TAG") == "T"; }
    void DisableControls() override { ++disabled; }
    void EnableControls() override { --disabled; }
};

// The text as it shows: the merge fields' markers ("%") are left out.
std::string Plain(const richtext::TRtCustomRtfEdit& edit) {
    return QString::fromStdU16String(edit.GetPlainText()).remove(QChar(u'%')).toStdString();
}

// Keeps each merged letter's text; throws at letter `failAt` (from 1) when set.
class RecordingPrinter final : public MergedLetterPrinter {
  public:
    std::vector<std::string> letters;
    std::vector<std::string> calls;
    // Zero means that no letter fails.
    int failAt = 0;
    // Called at the start of each letter, before the failure check and before the letter is kept,
    // so a test can act while a run is in progress.
    std::function<void()> duringLetter;

    void BeginLetters(std::string_view title, richtext::TRtCustomRtfEdit&) override {
        calls.push_back("begin " + std::string(title));
    }
    void PrintLetter(richtext::TRtCustomRtfEdit& letter) override {
        if (duringLetter) duringLetter();
        // The letters kept so far plus one is the number of the letter being printed. With failAt
        // 4 and three letters kept, 3 + 1 == 4 throws, and the failed letter is not added.
        if (failAt != 0 && static_cast<int>(letters.size()) + 1 == failAt)
            throw std::runtime_error("the printer is out of paper");
        // The letter handed to the printer must have its field markers switched off, or they would
        // appear on paper. Plain removes them as well, so the text comparison alone would not
        // notice.
        EXPECT_TRUE(letter.RtfText().Settings().HideInsertpoints);
        letters.push_back(Plain(letter));
    }
    void EndLetters(bool completed) override {
        // The two spellings let a test tell a run that got through from one that was cut short.
        calls.push_back(completed ? "end" : "end unfinished");
    }
};

// Made first: the widgets below need the application.
struct Application {
    // Called for its effect alone. Members are built in the order they are declared, so the
    // application member has to stay above edit.
    Application() { lks::testing::TestApplication(); }
};

class MergeFieldsTest : public ::testing::Test {
  protected:
    // dialogs is passed to the constructor of names, so it must stay declared before it.
    MergeFieldsTest() : names(dialogs) {
        names.SetDefaults();
        edit.resize(500, 300);
    }

    // "Dear <<Whole_Name>>, <<City>>" as a user inserts it.
    void WriteLetter() {
        edit.InputText(u"Dear ");
        // A failed ASSERT returns from this helper only; the calling test would carry on with an
        // incomplete letter.
        ASSERT_TRUE(InsertMergeField(edit, "<<Whole_Name>>", "WHOLE_NAME"));
        edit.InputText(u", ");
        ASSERT_TRUE(InsertMergeField(edit, "<<City>>", "CITY"));
    }

    Application application;
    platform::ScriptedDialogs dialogs;
    addresses::TFldObj names;
    richtext::TRtCustomRtfEdit edit;
    ListedRecords records;
    RecordingPrinter printer;
    MergePrint merge;
};

TEST_F(MergeFieldsTest, WholeNameJoinsTheNonEmptyPartsWithSingleBlanks) {
    struct Case {
        Fields fields;
        std::string whole;
    };
    // The fourth case has blanks around and inside the parts: "Ann " and " Lee" are trimmed and
    // INIT, a lone blank, counts as empty, so one blank is left between the names. The last two
    // cases leave fields out altogether.
    const Case cases[] = {
        {{{"FIRST", "Ann"}, {"INIT", ""}, {"LAST", "Lee"}}, "Ann Lee"},
        {{{"FIRST", "Ann"}, {"INIT", "B"}, {"LAST", "Lee"}}, "Ann B Lee"},
        {{{"FIRST", ""}, {"INIT", ""}, {"LAST", "Lee"}}, "Lee"},
        {{{"FIRST", "Ann "}, {"INIT", " "}, {"LAST", " Lee"}}, "Ann Lee"},
        {{{"FIRST", "Ann"}}, "Ann"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // Replaces the only record. current stays 0 throughout, so each case is read from the same
        // position.
        records.rows = {c.fields};
        EXPECT_EQ(BuildWholeName(records), c.whole);
        // The composite name is recognised in either letter case, although ListedRecords itself
        // would find no field of that name.
        EXPECT_EQ(GetMergeFieldText(records, "whole_name"), c.whole);
        EXPECT_EQ(GetMergeFieldText(records, "Whole_Name"), c.whole);
    }
}

TEST_F(MergeFieldsTest, TheRequestCarriesTheValueAndTheEmptyFlag) {
    records.rows = {{{"CITY", "Lodi"}}};
    records.addresses = {{"Ann Lee", "1 Main St", "Lodi CA 95240"}};
    // Every address line ends with a carriage return, the last one too.
    EXPECT_EQ(GetMergeFieldText(records, "WHOLE_ADDRESS"), "Ann Lee\r1 Main St\rLodi CA 95240\r");

    richtext::TRtMMInsertTextContents request;
    request.FieldName = "CITY";
    // The empty flag is set beforehand on purpose: seeing it gone afterwards proves that a value
    // clears it, while the unrelated trim flag is left alone.
    request.Options = richtext::mmValueEmpty | richtext::mmTrimValue;
    AnswerMergeRequest(records, request);
    EXPECT_EQ(request.Value, "Lodi");
    EXPECT_EQ(request.Options, richtext::mmTrimValue);

    // No address lines and a field the table does not have both merge empty.
    records.addresses = {{}};
    for (const char* field : {"whole_address", "NOSUCHFIELD"}) {
        richtext::TRtMMInsertTextContents empty;
        empty.FieldName = field;
        // This request starts with default options, so the flag checked below can only come from
        // the call.
        AnswerMergeRequest(records, empty);
        EXPECT_EQ(empty.Value, "") << field;
        EXPECT_EQ(empty.Options, richtext::mmValueEmpty) << field;
    }
}

TEST_F(MergeFieldsTest, ThePickerOffersTheDisplayNamesAndInsertsTheFieldBehindThem) {
    // Only the display name changes. The field is still CITY, which is what the inserted field
    // must carry for the merge to find its value.
    names.SetDisplayName(names.IndexOfFieldName("CITY"), "Town");
    names.SetDisplayName(names.IndexOfFieldName("ZIP"), "Zip Code");
    const MergeFieldLists lists = MakeMergeFieldLists(names);
    EXPECT_EQ(lists.person.size(), 7u);
    EXPECT_EQ(lists.person.back(), "Whole Name");
    // The renamed entries keep their places in the list, and the composite comes last, as it does
    // for the person list.
    EXPECT_EQ(lists.address, (std::vector<std::string>{"Address# 1", "Address# 2", "Town", "State",
                                                       "Zip Code", "Country", "Whole Address"}));
    EXPECT_EQ(lists.phone.size(), 8u);
    // Blanks in a display name become underscores inside the angle brackets.
    EXPECT_EQ(MergeFieldDisplayText("Zip Code"), "<<Zip_Code>>");

    TMergeFieldsForm form(edit, names, dialogs);
    EXPECT_EQ(form.windowTitle(), " Mail Merge Fields");
    // The form opens with the first person entry selected, so there is something to insert before
    // any click.
    EXPECT_EQ(form.GetSelectedField().entry, form.Person().item(0)->text().toStdString());
    // A click in the address list clears the person list's selection.
    form.Address().setCurrentRow(2);
    EXPECT_TRUE(form.Person().selectedItems().isEmpty());
    // Row 2 is the third address entry, the renamed CITY: the entry shows the new name while
    // fieldName keeps the old one.
    EXPECT_EQ(form.GetSelectedField().entry, "Town");
    EXPECT_EQ(form.GetSelectedField().fieldName, "CITY");
    form.InsertSelectedField();
    // Row 6 is the last of the seven person entries, "Whole Name".
    form.Person().setCurrentRow(6);
    EXPECT_TRUE(form.Address().selectedItems().isEmpty());
    // The first field went in through the method and this one goes through the button, so both
    // ways of inserting are covered.
    form.findChild<QPushButton*>("btnInsert")->click();
    EXPECT_EQ(Plain(edit), "<<Town>><<Whole_Name>>");

    records.rows = {{{"CITY", "Lodi"}, {"FIRST", "Ann"}, {"LAST", "Lee"}}};
    edit.RtfText().SetOnMailMergeGetText(
        [this](const std::string&, richtext::TRtMMInsertTextContents& request) {
            // The request names the field behind the inserted text, so the "Town" field is
            // answered from CITY.
            AnswerMergeRequest(records, request);
        });
    edit.MergeText();
    EXPECT_EQ(Plain(edit), "LodiAnn Lee");

    // Nothing selected.
    form.Person().clearSelection();
    // Both lists have to be cleared, since the selected field can come from either.
    form.Address().clearSelection();
    // The answer is queued before the call that shows the message.
    dialogs.Answer("OK");
    form.InsertSelectedField();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Select a field first");
}

TEST_F(MergeFieldsTest, MergePrintingPrintsOneLetterPerRecordAndPutsTheLetterBack) {
    WriteLetter();
    // Inserting the letter marked it modified. Clearing that here lets the check after each run
    // show that printing does not mark it again.
    edit.SetModified(false);
    const std::string letter = Plain(edit);
    EXPECT_EQ(letter, "Dear <<Whole_Name>>, <<City>>");
    // Each record covers a gap or a near miss: no initial, all parts, no first name, no last name,
    // no city. The tags "t" and " T" look like a tag but must not pass for one.
    records.rows = {
        {{"FIRST", "Ann"}, {"LAST", "Lee"}, {"CITY", "Lodi"}},
        {{"FIRST", "Bob"}, {"INIT", "C"}, {"LAST", "Dunn"}, {"CITY", "Elk"}, {"TAG", "T"}},
        {{"LAST", "Fay"}, {"CITY", "Galt"}, {"TAG", "t"}},
        {{"FIRST", "Hal"}, {"CITY", "Ione"}, {"TAG", " T"}},
        {{"FIRST", "Ida"}, {"LAST", "Jay"}, {"TAG", "T"}}};

    // Reformatting must change neither the merged text nor the restoring of the letter, so both
    // settings share the same expectations.
    for (const bool reformat : {true, false}) {
        // Empties the recorded letters and calls; otherwise the second round would add to the
        // first.
        printer = {};
        // The options are tagged records only, reformat, and the title. The result is the number
        // of letters printed.
        EXPECT_EQ(merge.Print(edit, records, printer, {false, reformat, "Offer.rtf"}), 5);
        EXPECT_EQ(printer.letters,
                  (std::vector<std::string>{"Dear Ann Lee, Lodi", "Dear Bob C Dunn, Elk",
                                            "Dear Fay, Galt", "Dear Hal, Ione", "Dear Ida Jay, "}));
        EXPECT_EQ(printer.calls, (std::vector<std::string>{"begin Offer.rtf", "end"}));
        EXPECT_EQ(Plain(edit), letter);
        EXPECT_FALSE(edit.Modified());
        // The run leaves the records at the end, yet the next round prints all five again, so each
        // run has to go back to the first record itself.
        EXPECT_TRUE(records.AtEnd());
        EXPECT_EQ(records.disabled, 0);
    }

    // Only TAG exactly "T".
    printer = {};
    // Counts the letters printed and not the records read: five are passed over, and two have the
    // exact tag.
    EXPECT_EQ(merge.Print(edit, records, printer, {true, true, "Offer.rtf"}), 2);
    EXPECT_EQ(printer.letters,
              (std::vector<std::string>{"Dear Bob C Dunn, Elk", "Dear Ida Jay, "}));
    // The letter still merges afterwards: its fields came back with it.
    printer = {};
    EXPECT_EQ(merge.Print(edit, records, printer, {true, true, "Offer.rtf"}), 2);
}

TEST_F(MergeFieldsTest, AFailureHalfWayEndsTheRunAndLeavesTheLetterAsItWas) {
    WriteLetter();
    const std::string letter = Plain(edit);
    // Ten records leave six unread after the failure at the fourth, so a run that went on would
    // show.
    for (int i = 0; i < 10; ++i)
        records.rows.push_back({{"FIRST", "P" + std::to_string(i)}, {"CITY", "C"}});
    printer.failAt = 4;
    EXPECT_THROW(merge.Print(edit, records, printer, {false, true, "L"}), std::runtime_error);
    EXPECT_EQ(printer.letters.size(), 3u);
    // The printer is still told that the run ended, with completed false, before the exception
    // reaches the caller.
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"begin L", "end unfinished"}));
    // Position 3 is the fourth record, the one whose letter failed.
    EXPECT_EQ(records.current, 3u);  // no further record was merged
    EXPECT_EQ(Plain(edit), letter);
    // The letter was modified before the run and stays so: the earlier state is restored, not
    // simply cleared.
    EXPECT_TRUE(edit.Modified());
    EXPECT_FALSE(merge.Running());
    EXPECT_EQ(records.disabled, 0);
}

TEST_F(MergeFieldsTest, NoSecondRunStartsWhileOneRuns) {
    WriteLetter();
    records.rows = {{{"FIRST", "A"}}, {{"FIRST", "B"}}};
    int nested = 0;
    RecordingPrinter inner;
    // Runs inside PrintLetter, that is, in the middle of the outer run, and once for each of its
    // two letters.
    printer.duringLetter = [&] {
        EXPECT_TRUE(merge.Running());
        nested = merge.Print(edit, records, inner, {false, true, "again"});
    };
    EXPECT_EQ(merge.Print(edit, records, printer, {false, true, "L"}), 2);
    // A refused run gives -1, which can't be mistaken for a count of letters.
    EXPECT_EQ(nested, -1);
    // The refusal comes before BeginLetters, so the second printer hears nothing. The outer run
    // still prints both of its letters.
    EXPECT_TRUE(inner.calls.empty());
    EXPECT_FALSE(merge.Running());
}

}  // namespace
}  // namespace lks::letters

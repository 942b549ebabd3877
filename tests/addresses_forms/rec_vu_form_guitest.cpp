// The table engine headers go before Qt's, whose "slots" keyword they would meet.
#include "tabledb/session.h"
#include "tabledb/table.h"

#include "address_module_support.h"
#include "addresses/address_lines.h"
#include "addresses/address_table.h"
#include "addresses/field_names.h"
#include "addresses/forms/auto_zip_form.h"
#include "addresses/forms/edit_notes_form.h"
#include "addresses/forms/note_find_dialog.h"
#include "addresses/forms/rec_vu_form.h"
#include "addresses/zip_module.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tests/platform/scratch_folder.h"
#include "zip_fixture_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using testing::Child;
using ::testing::ElementsAre;
using testing::ZipFixtureFolder;

// The shell and main window around the record form, with the settings in members.
class FakeRecVuShell : public TRecVuShell {
  public:
    // Messages is declared before the private members, so it exists when they take it by
    // reference. The body reads the pick lists at once, so the files in configDir must be written
    // before the shell is built.
    explicit FakeRecVuShell(const fs::path& configDir, const fs::path& locData)
        : configDir_(configDir), zips_(locData, Messages), fieldNames_(Messages) {
        fieldNames_.SetDefaults();
        ReloadCategoryList();
        ReloadPrefixLists();
    }

    platform::ScriptedDialogs Messages;
    std::vector<int> HelpTopics;
    TEntryCharCase CharCase = TEntryCharCase::Any;
    // Each stored value in order, so a test can see that a menu action stored its choice exactly
    // once.
    std::vector<TEntryCharCase> StoredCharCases;
    bool PreviousCityStateZip = false;
    bool PreviousCategory = false;
    bool AutoLookup = true;
    bool ZipData = true;
    QStringList Categories, Prefixes;
    int CategoryReloads = 0;
    std::vector<std::vector<std::string>> CurrentAddresses;
    std::vector<QStringList> Printed;
    std::vector<std::string> Errors;
    int PlacementsSaved = 0;
    // Runs a modal dialog; without it a dialog ends cancelled.
    std::function<int(QDialog&)> OnModal;

    platform::Dialogs& Dialogs() override { return Messages; }
    void ApplyCharSetToForm(QWidget&) override {}
    void ShowHelpTopic(int context) override { HelpTopics.push_back(context); }
    void PaintFormGradient(QPainter&, const QSize&) override {}
    QString CapitalizeWords(const QString& text) const override {
        return testing::CapitalizeWords(text);
    }
    bool OpenUrl(const QUrl&) override { return true; }
    bool AutomaticZipLookup() const override { return AutoLookup; }
    void StoreAutomaticZipLookup(bool value) override { AutoLookup = value; }

    QColor SchemeFormColor() const override { return QColor(0xF0, 0xFB, 0xFF); }
    TEntryCharCase EntryEditsCharCase() const override { return CharCase; }
    void StoreEntryEditsCharCase(TEntryCharCase value) override {
        CharCase = value;
        StoredCharCases.push_back(value);
    }
    bool UsePreviousCityStateZip() const override { return PreviousCityStateZip; }
    void StoreUsePreviousCityStateZip(bool value) override { PreviousCityStateZip = value; }
    bool UsePreviousCategory() const override { return PreviousCategory; }
    void StoreUsePreviousCategory(bool value) override { PreviousCategory = value; }
    bool ZipDataPresent() const override { return ZipData; }
    TZipModule& ZipModule() override { return zips_; }

    // Returns the list as of the last reload; a change to the file is not seen until
    // ReloadCategoryList runs.
    QStringList CategoryItems() const override { return Categories; }
    void ReloadCategoryList() override {
        ++CategoryReloads;
        Categories = Read(PickListFiles().Categories);
    }
    QStringList PrefixItems() const override { return Prefixes; }
    void ReloadPrefixLists() override { Prefixes = Read(PickListFiles().Prefixes); }
    TPickListFiles PickListFiles() const override {
        // The values are positional and must follow the order of the members of TPickListFiles.
        return {configDir_ / "NOTELIST.CFG", configDir_ / "PREFIXES.CFG", configDir_ / "CATEG.CFG"};
    }
    const TFldObj& FieldNames() const override { return fieldNames_; }
    // Stands in for the user's renaming. Field 1 is FIRST, whose label the customizing test
    // watches.
    void CustomizeFieldNames() override { fieldNames_.SetDisplayName(1, "Given Name"); }
    void ShowAddressFormatPreferences() override {}
    void RebuildCurrentAddress(const TAddressRecord& record) override {
        // Two fields are enough to tell which record the form handed over.
        CurrentAddresses.push_back({record.FieldText("FIRST"), record.FieldText("CITY")});
    }
    void PrintTextLines(const QStringList& lines) override { Printed.push_back(lines); }
    void ShowException(const std::exception& error) override { Errors.push_back(error.what()); }
    void SetButtonGlyphAndCaption(QToolButton& button, const QString&,
                                  const QString& caption) override {
        button.setText(caption);
    }
    void SetButtonGlyph(QToolButton&, const QString&) override {}
    void RestoreFormPlacement(QWidget&) override {}
    void SaveFormPlacement(const QWidget&) override { ++PlacementsSaved; }
    // A test that sets no OnModal therefore sees its dialogs end as cancelled instead of waiting
    // for input.
    int ShowModal(QDialog& form) override { return OnModal ? OnModal(form) : QDialog::Rejected; }

  private:
    static QStringList Read(const fs::path& file) {
        QStringList items;
        // A list that cannot be read counts as empty.
        for (const std::string& item : ReadPickList(file).value_or(PickList()))
            items << QString::fromStdString(item);
        return items;
    }

    fs::path configDir_;
    TZipModule zips_;
    TFldObj fieldNames_;
};

// One address for Add, given by position; an empty member leaves its field unset.
struct Person {
    std::string last, first, city, state, zip, category, note;
};

// Builds a new address table and pick lists in a scratch folder and shows the record form over
// them. The table is shared by the test and the form, so a test can set its state before Show and
// read the fields afterwards.
class RecordForm : public ::testing::Test {
  protected:
    RecordForm() : table(data.Table()) {
        testing::FormsApplication();
        fs::create_directories(folder / "work");
        fs::create_directories(folder / "Config");
        // Both files must exist before the shell is made two steps below, because its constructor
        // loads them. Tests count on these two entries per list.
        WriteText(folder / "Config" / "CATEG.CFG", "Customer\r\nVendor\r\n");
        WriteText(folder / "Config" / "PREFIXES.CFG", "Mr\r\nDr\r\n");
        shell = std::make_unique<FakeRecVuShell>(folder / "Config", zipFolder.Path());
        // The table is created in a session of its own, with "work" as its private directory, and
        // then opened by path through the data module's table.
        tablestore::TDataSession maker(tablestore::TDataTable::Factory());
        maker.SetPrivateDirectory((folder / "work").string() + "/");
        EXPECT_TRUE(CreateAddressTable(maker, TableFile()));
        table.SetTableName(TableFile().string());
        table.Open();
    }
    ~RecordForm() override {
        // The form goes first, as it works on the table that is closed next.
        form.reset();
        table.Close();
        tabledb::Session().SetActive(false);
    }

    fs::path TableFile() const { return folder / "Addresses.dat"; }

    void Add(const Person& p) {
        table.Append();
        // Pointers avoid copying the texts; they are valid only as long as `p`, which outlives
        // this call.
        const std::pair<const char*, const std::string*> values[] = {
            {"LAST", &p.last}, {"FIRST", &p.first},       {"CITY", &p.city}, {"STATE", &p.state},
            {"ZIP", &p.zip},   {"CATEGORY", &p.category}, {"NOTE", &p.note}};
        for (const auto& [field, value] : values)
            if (!value->empty()) table.FieldByName(field).SetAsString(*value);
        // The table stays on the record just posted, so a test can call Edit or Show straight
        // after Add and work on it.
        table.Post();
    }
    std::string Field(const char* name) const { return table.FieldByName(name).AsString(); }
    // What the main window does when the form ends accepted.
    void PostAsCaller() {
        // When the form has already posted or nothing was edited there is no record to post.
        if (table.State() == dataset::DataSetState::Edit ||
            table.State() == dataset::DataSetState::Insert)
            table.Post();
    }

    // The form over the table, shown as the main window shows it.
    TRecVuForm& Show() {
        // On a second call the new form is built before the assignment destroys the old one, so
        // both are on the table for a moment.
        form = std::make_unique<TRecVuForm>(data.Module(), *shell);
        form->show();
        // A widget has keyboard focus only in the active window, and many checks here depend on
        // hasFocus.
        QApplication::setActiveWindow(form.get());
        return *form;
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(*form, name); }
    void Type(const char* name, const char* text) {
        QLineEdit* edit = Edit(name);
        // Taking the focus also makes the previous edit lose it, as it would for a user. The keys
        // are added to the text already there, so a test clears the edit first when it wants to
        // replace it; "\r" types Enter.
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void Type(QComboBox* box, const char* text) {
        box->setFocus();
        QTest::keyClicks(box, text);
    }
    void Click(const char* button) {
        // Sends a real mouse press and release to the middle of the button instead of calling its
        // handler.
        QTest::mouseClick(Child<QPushButton>(*form, button), Qt::LeftButton);
    }

    // Members are destroyed in reverse order: the form goes before the table, the module and the
    // shell it uses, and the scratch folder goes last.
    ScratchFolder folder;
    ZipFixtureFolder zipFolder;
    std::unique_ptr<FakeRecVuShell> shell;
    // The record form works on the data module's address table.
    testing::ModuleFixture data;
    tabledb::TLksTable& table;
    std::unique_ptr<TRecVuForm> form;
};

TEST_F(RecordForm, SaveStartsANewRecordCarryingCityAndZipButNotAnEmptyState) {
    shell->PreviousCityStateZip = true;
    // The form edits the state the table is in, so the new record is begun before it is shown.
    table.Append();
    Show();
    Type("dbedFirst", "Ann");
    Type("dbedLast", "Ames");
    Type("dbedCity", "Boston");
    Type("dbedZip", "02134");
    // The state edit is entered but left empty. The next record must get a null state from it, not
    // an empty text.
    Edit("dbedState")->setFocus();
    Click("SaveCMD");

    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(shell->Errors.empty()) << shell->Errors.front();
    // Saving has already begun the next record, so the fields read from here on are those of the
    // new one.
    EXPECT_EQ(table.State(), dataset::DataSetState::Insert);
    EXPECT_EQ(Field("CITY"), "Boston");
    EXPECT_EQ(Field("ZIP"), "02134");
    EXPECT_TRUE(table.FieldByName("STATE").IsNull());
    EXPECT_TRUE(table.FieldByName("FIRST").IsNull());
    EXPECT_EQ(Edit("dbedCity")->text(), "Boston");
    EXPECT_EQ(Edit("dbedFirst")->text(), "");
    // The shell was told once, with the record that was saved and not with the new one.
    EXPECT_THAT(shell->CurrentAddresses, ElementsAre(ElementsAre("Ann", "Boston")));
    EXPECT_EQ(Child<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(),
              "AddressSheet");
    EXPECT_TRUE(Edit("dbedFirst")->hasFocus());
    // The count covers stored records; the one being entered is not in it yet.
    EXPECT_TRUE(form->windowTitle().endsWith("   1 records")) << form->windowTitle().toStdString();

    // The first record was stored; the caller cancels the second.
    table.Cancel();
    table.First();
    EXPECT_EQ(Field("LAST"), "Ames");
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(RecordForm, SaveCarriesTheCategoryOnlyWhenAsked) {
    shell->PreviousCategory = true;
    table.Append();
    Show();
    Type("dbedLast", "Ames");
    Type(Child<QComboBox>(*form, "DBComboBox1"), "Vendor");
    Click("SaveCMD");
    EXPECT_EQ(Field("CATEGORY"), "Vendor");
    EXPECT_EQ(Child<QComboBox>(*form, "DBComboBox1")->currentText(), "Vendor");
    // Each carry-over has its own setting, and the one for city, state and ZIP is off here.
    EXPECT_TRUE(table.FieldByName("CITY").IsNull());

    // The menu action switches the setting off and stores it in the shell at once.
    form->findChild<QAction*>("UsePreviousCategory1")->trigger();
    EXPECT_FALSE(shell->PreviousCategory);
    // This record still holds the "Vendor" carried over before the switch; it is the record after
    // it that must start without a category.
    Type("dbedLast", "Bell");
    Click("SaveCMD");
    EXPECT_TRUE(table.FieldByName("CATEGORY").IsNull());
}

TEST_F(RecordForm, CategoriesAreLearnedOnceWithoutRegardToCase) {
    table.Append();
    Show();
    auto* box = Child<QComboBox>(*form, "DBComboBox1");
    EXPECT_EQ(box->count(), 2);
    Type("dbedLast", "Ames");
    // Differs from the listed "Customer" only in case, so nothing may be added to the file.
    Type(box, "customer");
    Click("SaveCMD");
    EXPECT_EQ(ReadText(folder / "Config" / "CATEG.CFG"), "Customer\r\nVendor\r\n");

    Type("dbedLast", "Bell");
    // A new category goes to the end of the file, and the shell's list and the open box follow.
    Type(box, "Friends");
    Click("SaveExitCMD");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(ReadText(folder / "Config" / "CATEG.CFG"), "Customer\r\nVendor\r\nFriends\r\n");
    EXPECT_EQ(shell->Categories, (QStringList{"Customer", "Vendor", "Friends"}));
    EXPECT_EQ(box->count(), 3);
    // SaveExitCMD ends the form but leaves the last record to the caller: "Ames" was posted by
    // SaveCMD, "Bell" is posted here.
    PostAsCaller();
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(RecordForm, ForceLowercaseLowersTypingAndTheSavedRecordButNotTheZip) {
    // Upper case everywhere except in the ZIP, so that both conversions can be seen.
    Add({"SMITH", "JOHN", "OTTAWA", "ON", "k1a 0b1", "Customer", ""});
    table.Edit();
    Show();
    form->findChild<QAction*>("AllLowercase1")->trigger();
    EXPECT_THAT(shell->StoredCharCases, ElementsAre(TEntryCharCase::Lower));
    EXPECT_TRUE(form->findChild<QAction*>("AllLowercase1")->isChecked());

    Edit("dbedTitle")->setFocus();
    QTest::keyClicks(Edit("dbedTitle"), "CEO Of ACME");
    EXPECT_EQ(Edit("dbedTitle")->text(), "ceo of acme");
    Edit("dbedZip")->clear();
    // The ZIP edit turns letters into upper case whatever the chosen case is.
    Type("dbedZip", "k2p 1l4");
    EXPECT_EQ(Edit("dbedZip")->text(), "K2P 1L4");
    auto* prefix = Child<QComboBox>(*form, "DBEdPrefix");
    Type(prefix, "DR");
    EXPECT_EQ(prefix->currentText(), "dr");

    Click("SaveExitCMD");
    PostAsCaller();
    // LAST, CITY and CATEGORY were not typed in this form, so the lowering is done to the whole
    // record on saving and not just to the keys.
    EXPECT_EQ(Field("LAST"), "smith");
    EXPECT_EQ(Field("CITY"), "ottawa");
    EXPECT_EQ(Field("TITLE"), "ceo of acme");
    EXPECT_EQ(Field("CATEGORY"), "customer");
    EXPECT_EQ(Field("PREFIX"), "dr");
    EXPECT_EQ(Field("ZIP"), "K2P 1L4");

    // Back to any case, typed text is left alone, but the ZIP edit still raises its letters.
    form->findChild<QAction*>("AnyCase1")->trigger();
    Edit("dbedTitle")->clear();
    QTest::keyClicks(Edit("dbedTitle"), "CEO");
    EXPECT_EQ(Edit("dbedTitle")->text(), "CEO");
    Edit("dbedZip")->clear();
    QTest::keyClicks(Edit("dbedZip"), "k1a");
    EXPECT_EQ(Edit("dbedZip")->text(), "K1A");
}

TEST_F(RecordForm, TheNoteSearchFindsForwardThenReportsTheEnd) {
    // Counted from 0 with the line break as one character, "cat" starts at 15 and "CAT" at 24.
    Add({"Ames", "Ann", "", "", "", "", "Call about the cat.\nThe CAT is fine."});
    Show();
    form->FindInNoteClick();
    TNoteFindDialog& find = form->FindDialog();
    EXPECT_TRUE(find.isVisible());
    auto* memo = Child<QPlainTextEdit>(*form, "DBMemo4");
    find.SetFindText("cat");
    find.FindNextClick();
    EXPECT_EQ(memo->textCursor().selectionStart(), 15);
    EXPECT_EQ(memo->textCursor().selectedText(), "cat");
    // The search goes on after the current selection and ignores case unless told otherwise, so it
    // reaches "CAT" next.
    find.FindNextClick();
    EXPECT_EQ(memo->textCursor().selectionStart(), 24);
    EXPECT_EQ(memo->textCursor().selectedText(), "CAT");
    shell->Messages.Answer("OK");
    find.FindNextClick();
    // A search that finds nothing leaves the selection on the last match.
    EXPECT_EQ(memo->textCursor().selectionStart(), 24);

    // A new search starts at the top; with match case only the exact text counts.
    form->FindInNoteClick();
    find.SetMatchCase(true);
    find.SetFindText("CAT");
    find.FindNextClick();
    // With match case the "cat" at 15 is passed over, although this search began at the top.
    EXPECT_EQ(memo->textCursor().selectionStart(), 24);
    shell->Messages.Answer("OK");
    form->FindInNoteClick();
    find.SetFindText("dog");
    find.FindNextClick();
    shell->Messages.Answer("OK");
    find.FindNextClick();  // still no match: still a new search
    // The wording depends on whether the search has found anything yet: "no further" after a
    // match, "Could not find" for a search that never had one.
    EXPECT_THAT(shell->Messages.Texts(),
                ElementsAre("There are no further occurences of \"cat.", "Could not find \"dog.",
                            "Could not find \"dog."));
    EXPECT_EQ(shell->Messages.Messages()[0].kind, platform::MessageKind::Error);
}

TEST_F(RecordForm, EnterInTheZipEditFillsCityAndStateFromTheZipData) {
    table.Append();
    Show();
    // The closing "\r" is the Enter key, which starts the lookup.
    Type("dbedZip", "10001\r");
    EXPECT_EQ(Field("ZIP"), "10001");
    EXPECT_EQ(Field("CITY"), "New York");
    EXPECT_EQ(Field("STATE"), "NY");
    EXPECT_EQ(Edit("dbedCity")->text(), "New York");
    EXPECT_TRUE(Edit("DBEdit8")->hasFocus());  // the country edit comes next
    EXPECT_FALSE(Child<QLabel>(*form, "pnlWarning")->isVisible());

    // An invalid text does nothing; a ZIP not in the data is reported and changes nothing.
    Edit("dbedZip")->clear();
    // Four digits are no ZIP, so no lookup is made and no message is shown; the single message
    // checked below belongs to 19999.
    Type("dbedZip", "1234\r");
    EXPECT_EQ(Field("CITY"), "New York");
    shell->Messages.Answer("OK");
    Edit("dbedZip")->clear();
    Type("dbedZip", "19999\r");
    EXPECT_THAT(shell->Messages.Texts(), ElementsAre("Zip 19999 not found"));
    EXPECT_EQ(Field("CITY"), "New York");
    EXPECT_EQ(Field("ZIP"), "19999");  // what was typed stays typed
}

TEST_F(RecordForm, EnterInTheZipEditOnlyMovesOnWithoutZipDataOrAutomaticLookup) {
    // Each pass takes away one condition: first the data is missing while automatic lookup is on,
    // then the data is present and the lookup is off.
    for (const bool zipData : {false, true}) {
        shell->ZipData = zipData;
        shell->AutoLookup = !zipData;
        table.Append();
        Show();
        // The lookup button depends on the data alone, so it remains usable when automatic lookup
        // is off.
        EXPECT_EQ(Child<QPushButton>(*form, "AutoZipCMD")->isVisible(), zipData);
        Type("dbedZip", "10001\r");
        EXPECT_TRUE(Edit("DBEdit8")->hasFocus());
        // 10001 is in the ZIP data, so an empty city shows that no lookup took place.
        EXPECT_TRUE(table.FieldByName("CITY").IsNull());
        EXPECT_TRUE(shell->Messages.Texts().empty());
        // The form must be gone before the record is cancelled and the next pass appends another.
        form.reset();
        table.Cancel();
    }
}

TEST_F(RecordForm, EnterTurnsThePageAfterTheCountryAndTheLastDate) {
    table.Append();
    Show();
    auto* pages = Child<QTabWidget>(*form, "PageControl1");
    // The country is the last edit of the address page, so Enter there moves on to the first edit
    // of the next page.
    Type("DBEdit8", "Canada\r");
    EXPECT_EQ(pages->currentWidget()->objectName(), "PhoneSheet");
    EXPECT_TRUE(Edit("dbedPhone1")->hasFocus());
    auto* lastDate = Child<QDateEdit>(*form, "DBDateEdit4");
    lastDate->setFocus();
    QTest::keyClick(lastDate, Qt::Key_Return);
    EXPECT_EQ(pages->currentWidget()->objectName(), "NoteSheet");
    auto* memo = Child<QPlainTextEdit>(*form, "DBMemo4");
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClicks(memo, "a\tb");
    EXPECT_EQ(memo->toPlainText(), "a\tb");  // Tab is typed into the note
    // Since Tab belongs to the note, Ctrl+Tab leaves it, and from the last page it goes round to
    // the first.
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget()->objectName(), "AddressSheet");
    // Both texts have reached the record, although no save button was pressed.
    EXPECT_EQ(Field("COUNTRY"), "Canada");
    EXPECT_EQ(Field("NOTE"), "a\tb");
}

TEST_F(RecordForm, TheZipLookupButtonFillsTheRecordWhenTheUserSaysYes) {
    Add({"Ames", "Ann", "", "", "90210", "", ""});
    Show();
    // Runs in place of the modal loop: it calls the dialog's handlers directly and hands its
    // result back to the form.
    shell->OnModal = [](QDialog& dialog) {
        // A cast to a reference throws when the form opens some other dialog, so the wrong one
        // cannot pass unnoticed.
        auto& zipForm = dynamic_cast<TAutoZipForm&>(dialog);
        zipForm.SearchCMDClick();
        zipForm.YesCMDClick();
        return zipForm.result();
    };
    Click("AutoZipCMD");
    // The lookup puts the stored record into edit state and fills it, but does not post it.
    EXPECT_EQ(table.State(), dataset::DataSetState::Edit);
    EXPECT_EQ(Field("CITY"), "Beverly Hills");
    EXPECT_EQ(Field("STATE"), "CA");
    EXPECT_EQ(Field("ZIP"), "90210");
}

TEST_F(RecordForm, ThePrintedNoteLeavesNoCopyInAnyFolder) {
    Add({"Ames", "Ann", "", "", "", "", "Owes us $40.\nPrefers mail."});
    const fs::path cwd = fs::current_path();
    // A file written under a relative name would now land in the scratch folder, where the scan
    // below finds it.
    fs::current_path(folder.path());
    Show();
    form->findChild<QToolButton*>("PrintCMD")->click();
    // Restored before the first ASSERT, which could leave the test early and keep the wrong folder
    // for those that follow.
    fs::current_path(cwd);
    ASSERT_EQ(shell->Printed.size(), 1u);
    // The print has the first name, the last name, a blank line and then the note, split at its
    // line break.
    EXPECT_EQ(shell->Printed[0], (QStringList{"Ann", "Ames", "", "Owes us $40.", "Prefers mail."}));
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("~tmp~"), std::string::npos)
            << entry.path();
}

TEST_F(RecordForm, CloseAsksToSaveOnlyAChangedRecord) {
    Add({"Ames", "Ann", "", "", "", "", ""});
    // Being in edit state is not enough for the question: nothing has been typed, so the form
    // closes silently.
    table.Edit();
    Show();
    Click("CancelCMD");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(shell->Messages.Texts().empty());

    Show();
    Type("dbedCity", "Salem");
    shell->Messages.Answer("No");
    Click("CancelCMD");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    Show();
    Type("dbedCity", "Salem");
    // "Yes" ends the form as accepted, which tells the caller to post, as PostAsCaller would.
    shell->Messages.Answer("Yes");
    Click("CancelCMD");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Two questions for three closings; the unchanged record caused none.
    EXPECT_THAT(shell->Messages.Texts(),
                ElementsAre("Do you want to save changes to this record?\r\n",
                            "Do you want to save changes to this record?\r\n"));
    EXPECT_EQ(shell->Messages.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(shell->Messages.Messages()[0].buttons, platform::Buttons::YesNo);
}

TEST_F(RecordForm, NewAndDeleteAskFirst) {
    Add({"Ames", "Ann", "", "", "", "", ""});
    Add({"Bell", "Bo", "", "", "", "", ""});
    Show();
    shell->Messages.Answer("No");
    Click("NewCMD");
    EXPECT_EQ(table.State(), dataset::DataSetState::Browse);
    shell->Messages.Answer("Yes");
    Click("NewCMD");
    EXPECT_EQ(table.State(), dataset::DataSetState::Insert);
    // Drops the blank record, so that the deletions start from the two stored ones.
    table.Cancel();

    table.Last();
    // Read before the deletion, since the question checked at the end names a record that is gone
    // by then.
    const std::string last = Field("LAST");
    shell->Messages.Answer("No");
    Click("DeleteCMD");
    EXPECT_EQ(table.RecordCount(), 2);
    shell->Messages.Answer("Yes");
    Click("DeleteCMD");
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_TRUE(form->windowTitle().endsWith("   1 records"));

    const auto& asked = shell->Messages.Messages();
    // Fatal, because the list is indexed below. In order the questions are New refused, New
    // accepted, Delete refused and Delete accepted.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].text, "Do you want to clear this form and create a new record?");
    EXPECT_EQ(asked[0].title, "Create New Record?");
    EXPECT_EQ(asked[0].kind, platform::MessageKind::Confirmation);
    EXPECT_EQ(asked[2].text, "Do you want to delete the record for " + last + "?");
    EXPECT_EQ(asked[2].title, "DELETE RECORD?");
    EXPECT_EQ(asked[2].kind, platform::MessageKind::Error);
}

TEST_F(RecordForm, TheCaptionShowsTheShortenedTableNameTheCountAndTheFilter) {
    Add({"Ames", "Ann", "", "", "", "", ""});
    Show();
    const std::string file = TableFile().string();
    // A path of up to 50 characters is shown whole. A longer one keeps its first 33, and with
    // "..." (3) and "/Addresses.dat" (14) comes to 50 again. The scratch path differs between
    // machines, so either case may apply.
    const QString name = QString::fromStdString(
        file.size() <= 50 ? file : file.substr(0, 50 - 14 - 3) + ".../Addresses.dat");
    EXPECT_EQ(form->windowTitle(), name + "   1 records");
    // The filter accepts every record, so the count stays 1 and only the wording of the caption
    // changes.
    table.SetOnFilterRecord([](dataset::TDataSet&, bool& accept) { accept = true; });
    table.SetFiltered(true);
    // Stands for a click on the navigator, after which the form rebuilds its caption.
    form->DBNavigator1Click();
    EXPECT_EQ(form->windowTitle(), name + "   1 Filtered records");
}

TEST_F(RecordForm, LabelsShowTheDisplayNamesAndFollowTheirCustomizing) {
    Show();
    EXPECT_EQ(Child<QLabel>(*form, "lblFIRST")->text().toStdString(),
              shell->FieldNames().GetDisplayName("FIRST"));
    // The action makes the shell rename the field and then has to refresh the labels of the open
    // form.
    form->findChild<QAction*>("CustomizeFieldnames1")->trigger();
    EXPECT_EQ(Child<QLabel>(*form, "lblFIRST")->text(), "Given Name");
    EXPECT_EQ(Child<QComboBox>(*form, "DBEdPrefix")->count(), 2);
    EXPECT_EQ(Child<QToolButton>(*form, "FindInNoteCMD")->text(), "Search");
}

TEST_F(RecordForm, EditingTheListsReloadsTheBoxes) {
    Show();
    shell->OnModal = [](QDialog& dialog) {
        auto& editor = dynamic_cast<TEditNotesForm&>(dialog);
        editor.show();
        PickList items = editor.Lines();
        // One function serves both editors, told apart by their window title.
        items.push_back(editor.windowTitle() == "Edit Prefix List" ? "Prof." : "Friends");
        editor.SetLines(items);
        // Saving writes the list file, which the shell must read again before the boxes can show
        // the new entry.
        editor.SaveListCMDClick();
        return editor.result();
    };
    form->findChild<QAction*>("EditCategoryList1")->trigger();
    form->findChild<QAction*>("EditPrefixList1")->trigger();
    // Index 2 is the third entry, right after the two that the fixture wrote.
    EXPECT_EQ(Child<QComboBox>(*form, "DBComboBox1")->itemText(2), "Friends");
    EXPECT_EQ(Child<QComboBox>(*form, "DBEdPrefix")->itemText(2), "Prof.");
    EXPECT_EQ(shell->Prefixes, (QStringList{"Mr", "Dr", "Prof."}));
}

}  // namespace
}  // namespace lks::addresses

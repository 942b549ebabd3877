/*
 * Drives the filter, quick filter, quick search, sort and fill dialogs as real Qt widgets. A test
 * builds a form over a filter object or an address table, reaches its child widgets by object
 * name, clicks, and then checks the form's result, the criteria, the table or the files on disk.
 * The fake shell supplies what a form would ask its host for and records what it is told. Answers
 * to message boxes and name prompts must be queued before the click that uses them, and work on a
 * nested modal dialog must be arranged before the call that opens it.
 */
#include "address_table_support.h"
#include "addresses/address_filter.h"
#include "addresses/field_names.h"
#include "addresses/forms/date_picker.h"
#include "addresses/forms/edit_tags_form.h"
#include "addresses/forms/get_filter_data_form.h"
#include "addresses/forms/get_filter_form.h"
#include "addresses/forms/load_filter_form.h"
#include "addresses/forms/quick_filter_form.h"
#include "addresses/forms/quick_search_form.h"
#include "addresses/forms/sort_form.h"
#include "addresses/mem_table_file.h"
#include "addresses/quick_filter.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using testing::Child;

// Progress without a display; its one effect is the hook, which lets a test run code in the middle
// of a table walk.
class NoProgress : public TMemLoadProgress {
  public:
    std::function<void()> OnPump;
    bool PanelVisible() const override { return false; }
    void ShowText(std::string_view) override {}
    void ProcessMessages() override {
        // The hook is empty by default, and calling an empty std::function throws.
        if (OnPump) OnPump();
    }
};

// Scripted host for the forms: the public members are set before a form acts and read afterwards.
// It must outlive the forms built on it, since they are given a reference.
class FakeFilterShell : public TFilterFormShell {
  public:
    platform::ScriptedDialogs Messages;
    // Answers for AskName, taken from the front, one for each prompt.
    std::deque<std::optional<QString>> Names;
    std::vector<std::pair<QString, QString>> Asked;
    std::string Folder;
    // What the next quick filter form starts from. A write replaces it as well, so a later form on
    // the same shell sees what an earlier one stored.
    QuickFilterPositions Positions;
    std::vector<QuickFilterPositions> Written;
    QStringList Address = {"First line"};
    QStringList Categories = {"Club", "Family"};
    NoProgress Progress;

    platform::Dialogs& Dialogs() override { return Messages; }
    void ApplyCharSetToForm(QWidget&) override {}
    void ShowFormHelp(const QWidget&) override {}
    void ShowHelpTopic(int) override {}
    QWidget* CreateGradientPanel(QWidget& parent) override { return new QWidget(&parent); }
    void PaintFormGradient(QPainter&, const QSize&) override {}
    std::optional<QString> AskName(const QString& caption, const QString& preset) override {
        Asked.emplace_back(caption, preset);
        // This check does not end the function, so the return below is still needed: front() on an
        // empty deque is undefined.
        EXPECT_FALSE(Names.empty()) << caption.toStdString();
        if (Names.empty()) return std::nullopt;
        auto answer = Names.front();
        Names.pop_front();
        return answer;
    }
    std::string FiltersDir() override { return Folder; }
    dataset::TFormatSettings DateFormat() override { return {}; }
    QStringList CategoryItems() override { return Categories; }
    QuickFilterPositions ReadQuickSearchPositions() override { return Positions; }
    void WriteQuickSearchPositions(const QuickFilterPositions& p) override {
        Written.push_back(p);
        Positions = p;
    }
    QStringList CurrentAddress() override { return Address; }
    bool DatabaseMode() override { return true; }
    int ColorScheme() override { return 0; }
    TMemLoadProgress& WalkProgress() override { return Progress; }
};

// Runs `work` on the modal dialog that the next step opens, once it shows.
void OnNextModal(std::function<void(QWidget&)> work) {
    // The application owns the timer because it has to survive this function; it fires later,
    // inside the dialog's event loop.
    auto* timer = new QTimer(QCoreApplication::instance());
    // The lambda is not mutable, so the count sits behind a pointer, where it can still be raised.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, work = std::move(work)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal->isVisible();
        // Polling every 5 ms, the 401st tick without a dialog gives up after about two seconds,
        // and `work` is then not run.
        if (found || ++*tries > 400) {
            // Stop before running `work`: a nested event loop in there could otherwise fire the
            // timer and run it twice. The deletion is deferred because this lambda belongs to the
            // timer's own connection.
            timer->stop();
            timer->deleteLater();
        }
        if (found) work(*modal);
    });
    timer->start(5);
}

void Click(QWidget& form, const char* button) {
    // click() runs the connected handlers before it returns, including any modal dialog they open,
    // so the outcome can be checked on the next line.
    Child<QPushButton>(form, button)->click();
}

// Gives each test fresh field names, an empty filter, an empty history and a scratch folder for
// the filter files.
class FilterForms : public ::testing::Test {
  protected:
    FilterForms() {
        names.SetDefaults();
        filter.Reset(true);
        // The folder is passed with a closing slash, so that a file name can be appended to it
        // directly.
        shell.Folder = folder.path().string() + "/";
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        // Binary mode keeps "\r\n" as written. The stream is a temporary, so the file is closed
        // and complete when the statement ends.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    // Members are built in the order of declaration. The application comes first because no widget
    // can exist without it, and the shell precedes the names and the filter, which take its
    // message boxes by reference.
    QApplication& app = testing::FormsApplication();
    lks::testing::ScratchFolder folder;
    FakeFilterShell shell;
    TFldObj names{shell.Messages};
    TFilterObj filter{names, shell.Messages};
    FilterHistory history;
};

TEST_F(FilterForms, TheFilterFormShowsTheCriteria) {
    filter.Reset(false);
    // The values are the field, start, end, whether the criterion is in use, whether it excludes,
    // and the match choice. Criterion 12 is the ZIP field.
    filter.Criterion(12) = {"ZIP", "9", "95", true, true, 1};
    TGetFilterForm form(filter, names, history, shell);
    EXPECT_EQ(form.windowTitle(), "Larkspur   -  Filters");
    EXPECT_EQ(Child<QPushButton>(form, "btnZIP")->text(), "Postal Code");
    EXPECT_EQ(Child<QLabel>(form, "lblStartZIP")->text(), "9");
    EXPECT_EQ(Child<QLabel>(form, "lblEndZIP")->text(), "95");
    EXPECT_TRUE(Child<QCheckBox>(form, "cbExcludeZIP")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(form, "cbExcludeZIP")->isEnabled());
    // The exclude box can be used only while its criterion is active: ZIP is, LAST is not.
    EXPECT_FALSE(Child<QCheckBox>(form, "cbExcludeLAST")->isEnabled());
    // INIT and ID have no button. Plain findChild is used because the Child helper reports a null
    // result as a failure.
    EXPECT_EQ(form.findChild<QPushButton*>("btnINIT"), nullptr);
    EXPECT_EQ(form.findChild<QPushButton*>("btnID"), nullptr);
    // The caret ties the pattern to the start of the object name, so this counts the exclude boxes
    // alone.
    EXPECT_EQ(form.findChildren<QCheckBox*>(QRegularExpression("^cbExclude")).size(), 33);
    EXPECT_FALSE(form.MatchAll());
    EXPECT_FALSE(form.CaseSensitive());

    Child<QCheckBox>(form, "cbExcludeZIP")->setChecked(false);
    Click(form, "TagCMD");
    // TagCMD closes the form with its own result, 4, which the caller can tell from an ordinary
    // accept.
    EXPECT_EQ(form.result(), 4);
    EXPECT_FALSE(filter.Criterion(12).Exclude);
}

TEST_F(FilterForms, AFieldButtonEditsItsCriterion) {
    TGetFilterForm form(filter, names, history, shell);
    // Arranged before the click below, because that click does not return until the dialog has
    // closed.
    OnNextModal([](QWidget& dialog) {
        EXPECT_EQ(Child<QLabel>(dialog, "lblField")->text(), "Selected Field:  Last Name");
        // The values go in the wrong way round. Accepting swaps them, so "Adams" becomes the start
        // and "smith" the end, each with its case kept.
        Child<QLineEdit>(dialog, "Edit1")->setText("smith");
        Child<QLineEdit>(dialog, "Edit2")->setText("Adams");
        // The first radio button is stored as 0, the last value of the criterion compared below.
        Child<QGroupBox>(dialog, "rgMatch")->findChildren<QRadioButton*>()[0]->setChecked(true);
        Click(dialog, "AcceptCMD");
    });
    Click(form, "btnLAST");
    EXPECT_EQ(Child<QLabel>(form, "lblStartLAST")->text(), "Adams");
    EXPECT_EQ(Child<QLabel>(form, "lblEndLAST")->text(), "smith");
    EXPECT_TRUE(Child<QCheckBox>(form, "cbExcludeLAST")->isEnabled());
    EXPECT_EQ(filter.Criterion(0), (FilterCriterion{"LAST", "Adams", "smith", true, false, 0}));

    // Dropping the criterion has to clear the label, disable the exclude box and, as LAST was the
    // only one set, leave the whole filter empty.
    OnNextModal([](QWidget& dialog) { Click(dialog, "DontUseCMD"); });
    Click(form, "btnLAST");
    EXPECT_TRUE(Child<QLabel>(form, "lblStartLAST")->text().isEmpty());
    EXPECT_FALSE(Child<QCheckBox>(form, "cbExcludeLAST")->isEnabled());
    EXPECT_TRUE(filter.IsEmpty());
}

TEST_F(FilterForms, ThePerFieldDialogAsksForMissingValues) {
    // The dialog is never shown: clicks, message boxes and result() work without it, so no modal
    // helper is needed.
    TGetFilterDataForm dialog(filter, 1, names, shell);
    shell.Messages.Answer("OK");
    Click(dialog, "AcceptCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "You must enter the first value.");
    Child<QLineEdit>(dialog, "Edit1")->setText("Ann");
    // "No" leaves the dialog open and the filter untouched, so the same dialog can be accepted
    // again below.
    shell.Messages.Answer("No");
    Click(dialog, "AcceptCMD");
    EXPECT_EQ(shell.Messages.Texts().back(),
              "The end value is empty.\r\n\r\nDo you want to use the same value for both the Start "
              "and End?\r\n");
    EXPECT_FALSE(filter.Criterion(1).Active);
    // "Yes" copies the start value, so the range becomes "Ann" to "Ann".
    shell.Messages.Answer("Yes");
    Click(dialog, "AcceptCMD");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(filter.Criterion(1), (FilterCriterion{"FIRST", "Ann", "Ann", true, false, 1}));
}

TEST_F(FilterForms, DateCriteriaUsePickersAndOrderTheDates) {
    // The start date lies after the end date, to see them exchanged on accepting.
    filter.Criterion(14) = {"ENTDATE", "12/31/2000", "01/01/2000", false, false, 1};
    TGetFilterDataForm dialog(filter, 14, names, shell);
    // isHidden tells whether the edit itself was hidden. In a window that is not shown, isVisible
    // would be false for every child and prove nothing.
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Edit1")->isHidden());
    EXPECT_EQ(Child<TDatePicker>(dialog, "DateEdit1")->Text(), "12/31/2000");
    Click(dialog, "AcceptCMD");
    EXPECT_EQ(filter.Criterion(14).StartValue, "01/01/2000");
    EXPECT_EQ(filter.Criterion(14).EndValue, "12/31/2000");
}

TEST_F(FilterForms, SavingAsksBeforeOverwriting) {
    TGetFilterForm form(filter, names, history, shell);
    // With an empty filter the form complains before it asks for a name: no name is queued yet,
    // and a prompt would fail the test.
    shell.Messages.Answer("OK");
    Click(form, "SaveCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "no criteria to save");
    EXPECT_EQ(form.result(), 0);

    filter.Criterion(0) = {"LAST", "S", "S", true, false, 1};
    WriteFile("Smiths.FLT", "old");  // found whatever the case of its name
    history.LastFilterName = "Before";
    // One name for each of the two saves below; the refused overwrite uses up the first.
    shell.Names = {QString("Smiths"), QString("Smiths")};
    shell.Messages.Answer("No");
    Click(form, "SaveCMD");
    EXPECT_EQ(shell.Asked.back(),
              std::make_pair(QString("Save Filter Criteria As"), QString("Before")));
    EXPECT_EQ(shell.Messages.Texts().back(), "Smiths.FLT exists.\r\nDo you want to overwrite it?");
    EXPECT_EQ(lks::testing::ReadText(folder / "Smiths.FLT"), "old");
    // Refusing leaves the form open as well as the file unchanged, so the user can try another
    // name.
    EXPECT_EQ(form.result(), 0);

    shell.Messages.Answer("Yes");
    Click(form, "SaveCMD");
    EXPECT_EQ(form.result(), 1);
    // The size shows that the three bytes of "old" were replaced by a full filter file.
    EXPECT_EQ(fs::file_size(folder / "Smiths.FLT"), 8645u);
    // The save goes into the file that was found, under its own spelling. Where file names are
    // case-sensitive, a second file beside it would show up here.
    EXPECT_FALSE(fs::exists(folder / "Smiths.flt"));
    // After a save the history holds the name as it was typed, without an extension.
    EXPECT_EQ(history.LastFilterName, "Smiths");
}

TEST_F(FilterForms, LoadingReadsTheChosenFile) {
    // A filter apart from the one the form edits, so that equal criteria at the end can only have
    // come through the file.
    TFilterObj saved(names, shell.Messages);
    saved.Criterion(10) = {"CITY", "Boston", "Boston", true, true, 0};
    ASSERT_TRUE(saved.SaveToFile(folder / "Boston.flt"));
    WriteFile("Other.flt", saved.Serialize());
    WriteFile("quick.qfl", "x");
    // The last used name decides which of the two files the dialog selects when it opens.
    history.LastFilterName = "Boston.flt";
    TGetFilterForm form(filter, names, history, shell);
    OnNextModal([](QWidget& dialog) {
        auto* list = Child<QListWidget>(dialog, "ListBox1");
        ASSERT_EQ(list->count(), 2);  // the ".flt" files only
        EXPECT_EQ(list->currentItem()->text(), "Boston.flt");
        Click(dialog, "LoadCMD");
    });
    // trigger() returns after the load dialog has closed, so the filter and the form's labels can
    // be checked at once.
    Child<QAction>(form, "Load1")->trigger();
    EXPECT_EQ(filter.Criterion(10), saved.Criterion(10));
    EXPECT_EQ(Child<QLabel>(form, "lblStartCITY")->text(), "Boston");
    EXPECT_TRUE(Child<QCheckBox>(form, "cbExcludeCITY")->isChecked());
    EXPECT_EQ(history.LastFilterName, "Boston.flt");
}

TEST_F(FilterForms, TheLoadDialogWantsASelectionAndAsksBeforeDeleting) {
    // An empty file will do, as this test lists and deletes it but never loads it.
    WriteFile("a.flt", "");
    TLoadFilterForm dialog(shell, ".flt", "");
    dialog.FillList();
    auto* list = Child<QListWidget>(dialog, "ListBox1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentItem(), nullptr);  // one name: nothing chosen
    // Two answers, since both LoadCMD and DeleteCMD complain when no row is selected.
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    Click(dialog, "LoadCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Select a Filter filename first");
    Click(dialog, "DeleteCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Select a Filter filename first");

    list->setCurrentRow(0);
    shell.Messages.Answer("No");
    Click(dialog, "DeleteCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Permanently delete a.flt?");
    EXPECT_TRUE(fs::exists(folder / "a.flt"));
    // The row is chosen again so that the second attempt does not depend on what a refused delete
    // does to the selection.
    list->setCurrentRow(0);
    shell.Messages.Answer("Yes");
    Click(dialog, "DeleteCMD");
    EXPECT_FALSE(fs::exists(folder / "a.flt"));
    EXPECT_EQ(list->count(), 0);
}

// Adds access to the option groups of the quick filter form, whose buttons are addressed by their
// number in the group.
class QuickFilterForms : public FilterForms {
  protected:
    QButtonGroup* Group(QWidget& form, const char* name) {
        return Child<QGroupBox>(form, name)->findChild<QButtonGroup*>();
    }
};

TEST_F(QuickFilterForms, SearchNeedsAFirstValueAndKeepsTheValues) {
    history.LastQuickSearchValues = {"a", "b"};
    // The stored positions are the field, the include or exclude choice and the match mode. They
    // come back below as LAST, Exclude() true and MatchMode() 2.
    shell.Positions = {1, 1, 2};
    TQuickFilterForm form(names, history, shell);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Quick Filter");
    EXPECT_EQ(Child<QLabel>(form, "Label1")->text(), "Type in values for the Last Name");
    EXPECT_EQ(Child<QLineEdit>(form, "Edit2")->text(), "b");
    Child<QLineEdit>(form, "Edit1")->clear();
    // The message expected below begins with a space, and the comparison is exact.
    shell.Messages.Answer("OK");
    Click(form, "SearchCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), " Enter a value to search for");
    Child<QLineEdit>(form, "Edit1")->setText("SMITH");
    Click(form, "SearchCMD");
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.SelectedFieldName(), "LAST");
    EXPECT_EQ(form.MatchMode(), 2);
    EXPECT_TRUE(form.Exclude());
    EXPECT_EQ(history.LastQuickSearchValues[0], "SMITH");
    // Two clicks on SearchCMD lead to a single write of the positions.
    ASSERT_EQ(shell.Written.size(), 1u);
    EXPECT_EQ(shell.Written[0].SelectedField, 1);
}

TEST_F(QuickFilterForms, CategoriesAndDatesHaveTheirOwnInputs) {
    TQuickFilterForm form(names, history, shell);
    // The form has to be shown here, because the isVisible checks below are false for any child of
    // a hidden window.
    form.show();
    form.FieldClick(0);
    EXPECT_EQ(Child<QLabel>(form, "Label1")->text(), "Select a Category");
    EXPECT_TRUE(Child<QComboBox>(form, "ComboBox1")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(form, "Edit1")->isVisible());
    // The boxes are filled from the shell's two categories.
    EXPECT_EQ(Child<QComboBox>(form, "ComboBox3")->count(), 2);
    Child<QComboBox>(form, "ComboBox1")->setCurrentText("Club");
    // Moving to a date field after choosing "Club" checks that values are taken from the input of
    // the current field: the category must not turn up in Values().
    form.FieldClick(21);
    EXPECT_TRUE(Child<TDatePicker>(form, "DateEdit1")->isVisible());
    Child<TDatePicker>(form, "DateEdit1")->SetText("03/04/2000");
    Click(form, "SearchCMD");
    EXPECT_EQ(form.SelectedFieldName(), "ENTDATE");
    EXPECT_EQ(form.Values(), (std::array<std::string, 5>{"03/04/2000", "", "", "", ""}));
}

TEST_F(QuickFilterForms, SavedFiltersLoadBackOnTheirField) {
    TQuickFilterForm form(names, history, shell);
    form.show();
    form.FieldClick(15);  // PHONE3
    // Cancelling keeps the chosen field too. The next form is never told a field, yet the file it
    // saves names PHONE3.
    Click(form, "CancelCMD");
    TQuickFilterForm empty(names, history, shell);
    empty.show();
    Child<QLineEdit>(empty, "Edit1")->clear();
    shell.Messages.Answer("OK");
    Child<QAction>(empty, "Save1")->trigger();
    EXPECT_EQ(shell.Messages.Texts().back(), "no criteria to save");

    Child<QLineEdit>(empty, "Edit1")->setText("555-1234");
    // Button 1 of this group is the exclude choice, which the third form has to read back from the
    // file.
    Group(empty, "rgInclude")->button(1)->setChecked(true);
    shell.Names = {QString("phones")};
    Child<QAction>(empty, "Save1")->trigger();
    EXPECT_EQ(history.LastQuickFilterName, "phones.qfl");
    const std::string text = lks::testing::ReadText(folder / "phones.qfl");
    // Nine lines in all: the heading, the field name, two option numbers and five values, of which
    // four are empty here.
    EXPECT_EQ(text,
              "Larkspur Quick Filter Configuration\r\nPHONE3\r\n1\r\n1\r\n555-1234\r\n\r\n\r\n\r\n"
              "\r\n");

    TQuickFilterForm other(names, history, shell);
    other.show();
    // Moves off PHONE3 first, so that loading has to change the field by itself.
    other.FieldClick(1);
    other.LoadFromFile((folder / "phones.qfl").string());
    EXPECT_EQ(other.SelectedFieldName(), "PHONE3");
    EXPECT_EQ(Child<QLineEdit>(other, "Edit1")->text(), "555-1234");
    EXPECT_TRUE(other.Exclude());

    // Three lines instead of nine. The file names CITY, but the field stays PHONE3 afterwards, so
    // a file that is refused must not be applied in part.
    WriteFile("short.qfl", "Larkspur Quick Filter Configuration\r\nCITY\r\n0\r\n");
    shell.Messages.Answer("OK");
    other.LoadFromFile((folder / "short.qfl").string());
    EXPECT_EQ(shell.Messages.Texts().back(), "Invalid Quick Filter Configuration File");
    EXPECT_EQ(other.SelectedFieldName(), "PHONE3");
}

// Adds a table of four records to the filter fixture, for the forms that walk or search real data.
class TableForms : public FilterForms {
  protected:
    TableForms() {
        // "Smith" and "SMITH" differ only in case and "Smithson" merely contains them, which the
        // fill test depends on. The first and third records are tagged.
        fixture.Add({{"LAST", "Smith"}, {"ZIP", "95245"}, {"CITY", "Lodi"}, {"TAG", "T"}});
        fixture.Add({{"LAST", "SMITH"}, {"ZIP", "10001"}, {"CITY", "New York"}});
        fixture.Add({{"LAST", "Smithson"}, {"ZIP", "94110"}, {"CITY", "Oakland"}, {"TAG", "T"}});
        fixture.Add({{"LAST", "Adams"}, {"ZIP", "02134"}, {"CITY", "Boston"}});
    }
    tabledb::TLksTable& Table() { return fixture.Table(); }
    testing::AddressTableFixture fixture;
};

TEST_F(TableForms, QuickSearchGoesByTheChosenFieldAndRestoresTheOrder) {
    // Set before the form opens, so that the return to this order can be seen after it closes.
    Table().SetIndexName("LAST");
    Table().First();
    {
        TQuickSearchForm form(Table(), names, history, shell);
        form.show();
        auto* list = Child<QListWidget>(form, "lbFields");
        ASSERT_EQ(list->count(), 22);
        EXPECT_EQ(list->currentItem()->text(), "Last Name");
        EXPECT_EQ(Child<QPlainTextEdit>(form, "Memo1")->toPlainText(), "First line");
        // Field numbers belong to one list: ZIP is row 8 here, but 12 in the sort dialog and among
        // the criteria. Setting the row is not a click, so the handler is called by hand.
        list->setCurrentRow(8);
        form.lbFieldsClick();
        EXPECT_EQ(Table().IndexName(), "ZIP");
        // Changed after the form has read "First line", so the memo check below proves that a
        // search asks the shell again.
        shell.Address = {"Smithson"};
        // In ZIP order the keys are 02134, 10001, 94110 and 95245, so "9" lands on 94110.
        Child<QLineEdit>(form, "edInput")->setText("9");
        EXPECT_EQ(Table().FieldByName("ZIP").AsString(), "94110");
        EXPECT_EQ(Child<QPlainTextEdit>(form, "Memo1")->toPlainText(), "Smithson");
        // No ZIP begins with 7, and the first key after it is again 94110, so the record stays the
        // same.
        Child<QLineEdit>(form, "edInput")->setText("7");
        EXPECT_EQ(Table().FieldByName("ZIP").AsString(), "94110");
        Click(form, "CloseCMD");
    }
    EXPECT_EQ(Table().IndexName(), "LAST");
    EXPECT_EQ(history.QuickSearchField, "ZIP");

    // The constructor alone picks the remembered field and switches the index, as this form is
    // never shown.
    TQuickSearchForm again(Table(), names, history, shell);
    EXPECT_EQ(Child<QListWidget>(again, "lbFields")->currentItem()->text(), "Postal Code");
    EXPECT_EQ(Table().IndexName(), "ZIP");
    // Leaving by reject restores the order just as CloseCMD did above.
    again.reject();
    EXPECT_EQ(Table().IndexName(), "LAST");
}

TEST_F(TableForms, QuickSearchShowsRenamedFieldsButSearchesByTheirNames) {
    // The list shows "Town", while the index and the history must go on using CITY.
    names.SetDisplayName(names.IndexOfFieldName("CITY"), "Town");
    TQuickSearchForm form(Table(), names, history, shell);
    auto* list = Child<QListWidget>(form, "lbFields");
    const QList<QListWidgetItem*> town = list->findItems("Town", Qt::MatchExactly);
    ASSERT_EQ(town.size(), 1);
    list->setCurrentItem(town.first());
    form.lbFieldsClick();
    EXPECT_EQ(Table().IndexName(), "CITY");
    // A lower-case "o" finds "Oakland", so the search on this index ignores case.
    Child<QLineEdit>(form, "edInput")->setText("o");
    EXPECT_EQ(Table().FieldByName("CITY").AsString(), "Oakland");
    form.reject();
    EXPECT_EQ(history.QuickSearchField, "CITY");
}

TEST_F(TableForms, TheFillDialogTakesSmithButNotSmithson) {
    // The last argument selects between all records (false) and the tagged ones (true), and the
    // window title follows it.
    TEditTagsForm form(Table(), names, shell, false);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Edit a Field in All records");
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    Click(form, "ReplaceCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Select a field first");
    Child<QListWidget>(form, "lbFields")->setCurrentRow(0);
    Click(form, "ReplaceCMD");
    EXPECT_EQ(shell.Messages.Texts().back(),
              "Enter a value to search and replace.\r\nEnter an asterisk (*) to replace all "
              "instances\r\n");
    Child<QLineEdit>(form, "edSrchStr")->setText("smith");
    // Edit1 is still empty, so the form first asks whether a blank is meant; "No" stops before
    // anything is filled.
    shell.Messages.Answer("No");
    Click(form, "ReplaceCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Do you want to enter a blank value?\r\n");

    Child<QLineEdit>(form, "Edit1")->setText("Smyth");
    int nested = 0;
    // Re-enters the handler from inside the walk. A fill that did start there would put its own
    // question and upset the message count checked below.
    shell.Progress.OnPump = [&] {
        ++nested;
        form.ReplaceCMDClick();  // a second fill cannot start in the middle of one
    };
    shell.Messages.Answer("Yes");
    const std::size_t asked = shell.Messages.Texts().size();
    Click(form, "ReplaceCMD");
    EXPECT_EQ(shell.Messages.Texts().size(), asked + 1);
    EXPECT_EQ(shell.Messages.Texts().back(),
              "Fill the Last Name field of all  records That have  \"smith\" in them with "
              "\"Smyth\"?\r\n");
    // One pump for each of the four records, whether it was changed or not.
    EXPECT_EQ(nested, 4);
    // "Smith" and "SMITH" both match "smith"; "Smithson" does not, although it contains the text.
    EXPECT_EQ(form.Changed(), 2);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Without an index the column is read in the order in which the records were added.
    Table().SetIndexName("");
    EXPECT_EQ(fixture.Column("LAST"),
              (std::vector<std::string>{"Smyth", "Smyth", "Smithson", "Adams"}));
}

TEST_F(TableForms, TheTaggedFillSaysSo) {
    TEditTagsForm form(Table(), names, shell, true);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Edit a Field in All Tagged records");
    Child<QListWidget>(form, "lbFields")->setCurrentRow(28);  // CATEGORY
    // The asterisk matches any value, empty ones included: no record has a category yet, and the
    // two tagged ones are still filled.
    Child<QLineEdit>(form, "edSrchStr")->setText("*");
    Child<QLineEdit>(form, "Edit1")->setText("Club");
    shell.Messages.Answer("Yes");
    Click(form, "ReplaceCMD");
    EXPECT_EQ(form.Changed(), 2);
    Table().SetIndexName("");
    EXPECT_EQ(fixture.Column("CATEGORY"), (std::vector<std::string>{"Club", "", "Club", ""}));
}

TEST_F(FilterForms, TheSortDialogPreselectsTheCurrentIndex) {
    // The index name is matched without regard to case, so "city" selects the City row.
    TSortForm form(names, "city");
    EXPECT_EQ(form.windowTitle(), " Select a Field to Sort By");
    auto* list = Child<QListWidget>(form, "lbFields");
    EXPECT_EQ(list->count(), 34);
    EXPECT_EQ(list->currentItem()->text(), "City");
    list->setCurrentRow(12);
    form.lbFieldsClick();
    // The ampersand marks the button's shortcut letter and is part of its text.
    EXPECT_EQ(Child<QPushButton>(form, "AcceptCMD")->text(), "&Sort by Postal Code");
    form.lbFieldsDblClick();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.SelectedFieldName(), "ZIP");
    // With no current index the dialog falls back to the first row.
    TSortForm natural(names, "");
    EXPECT_EQ(Child<QListWidget>(natural, "lbFields")->currentRow(), 0);
}

}  // namespace
}  // namespace lks::addresses

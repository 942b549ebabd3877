/*
 * Drives the address book's forms through their real widgets: the form for a new address, the
 * search form and the log viewer. A fake shell stands in for the main window, hands out scripted
 * answers and records what the forms asked for. The tests queue the answers first, then click, and
 * afterwards compare the messages, the book in memory and the book read back from its file.
 * Entries are mostly addressed by key, because the book sorts by description and positions shift.
 * The search criterion and the extra field captions are global, so the base fixture resets them
 * around the tests.
 */
#include "addresses/address_book.h"
#include "addresses/forms/book_form_shell.h"
#include "addresses/forms/book_srch_form.h"
#include "addresses/forms/log_view_form.h"
#include "addresses/forms/new_bk_address_form.h"
#include "forms_app_support.h"
#include "memory_text_grid.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using testing::Child;
using ::testing::ElementsAre;
using testing::MemoryTextGrid;

// What one call of InputBox was given, kept so that a test can check the proposed text.
struct InputRequest {
    QString caption;
    QString prompt;
    QString text;
};

// Answers come from Messages, InputAnswers and SaveAnswer, and the requests are kept in the other
// members. An answer must be queued before the click that leads to its question, since the call
// returns at once.
class FakeBookShell : public TBookFormShell {
  public:
    platform::ScriptedDialogs Messages;
    // Used from the front, one per input box. An empty QString means confirmed without text, while
    // nullopt means cancelled; the forms treat the two differently.
    std::deque<std::optional<QString>> InputAnswers;
    std::vector<InputRequest> Inputs;
    MemoryTextGrid MainGrid{2};
    QStringList HelpShown;
    std::vector<QStringList> Printed;
    // Stays set after use, unlike InputAnswers. Without a value the save dialog counts as
    // cancelled.
    std::optional<QString> SaveAnswer;
    // Holds two kinds of entry in the order of the calls: "folder|file" from the save dialog, and
    // "restore" or "save" with a form's name.
    QStringList Placements;

    platform::Dialogs& Dialogs() override { return Messages; }
    void ApplyCharSetToForm(QWidget&) override {}
    void ShowFormHelp(const QWidget& form) override { HelpShown << form.objectName(); }
    void ShowHelpTopic(int) override {}
    // The parent owns the panel and deletes it.
    QWidget* CreateGradientPanel(QWidget& parent) override { return new QWidget(&parent); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        painter.fillRect(QRect(QPoint(0, 0), client), Qt::blue);
    }
    std::optional<QString> InputBox(const QString& caption, const QString& prompt,
                                    const QString& text) override {
        Inputs.push_back({caption, prompt, text});
        // Reports the missing answer without stopping the test; the check below then returns a
        // cancel, because front() must not be called on an empty deque.
        EXPECT_FALSE(InputAnswers.empty()) << "unscripted input box " << prompt.toStdString();
        if (InputAnswers.empty()) return std::nullopt;
        std::optional<QString> answer = InputAnswers.front();
        InputAnswers.pop_front();
        return answer;
    }
    TTextGrid& MainBookGrid() override { return MainGrid; }
    void PrintTextLines(const QStringList& lines) override { Printed.push_back(lines); }
    std::optional<QString> ChooseSaveFile(const QString&, const QString& folder,
                                          const QString& file) override {
        Placements << folder + "|" + file;
        return SaveAnswer;
    }
    void RestorePlacement(QWidget& form) override { Placements << "restore " + form.objectName(); }
    void SavePlacement(const QWidget& form) override { Placements << "save " + form.objectName(); }
};

class BookForms : public ::testing::Test {
  protected:
    BookForms() {
        // Qt widgets need an application object, so it is set up here, before a derived fixture or
        // a test creates a form.
        testing::FormsApplication();
        ExtraFieldCaptions = {};
        book.SetFileName((folder / "Default.bks").string());
        // A fixed text keeps the book independent of the day on which the tests run.
        book.SetDateText([] { return "12/12/2026"; });
    }
    // The search form changes this global, so it is put back for the next test.
    ~BookForms() override { BookSearchCriterion = kStartsWith; }

    void Add(std::vector<std::string> lines, const std::string& description,
             const std::array<std::string, 5>& extras = {}, const std::string& note = "") {
        book.AddEntry(lines, description, 0, note, extras);
    }
    std::vector<std::string> Descriptions() const {
        std::vector<std::string> texts;
        for (int i = 0; i < book.Count(); ++i) texts.push_back(book.GetDescription(i));
        return texts;
    }
    // Reads the book back from its file.
    std::unique_ptr<TBookList> Saved() const {
        auto saved = std::make_unique<TBookList>();
        saved->SetFileName(book.FileName());
        EXPECT_TRUE(saved->LoadFromFile());
        return saved;
    }

    // Declared first and so destroyed last: the folder outlives the book whose file lies in it.
    ScratchFolder folder;
    TBookList book;
    FakeBookShell shell;
};

// New address

class NewAddress : public BookForms {
  protected:
    // The base class is complete before the form is built, so the application, the book and the
    // shell are ready.
    NewAddress() : form(book, shell, QString::fromStdString(folder.path().string())) {
        form.show();
    }
    QPlainTextEdit& Memo() { return *Child<QPlainTextEdit>(form, "AddressMemo"); }
    QLineEdit& Misc(int field) {
        return *Child<QLineEdit>(form, ("edMisc" + std::to_string(field)).c_str());
    }
    void ClickSave() { QTest::mouseClick(Child<QPushButton>(form, "SaveCMD"), Qt::LeftButton); }

    TNewBkAddressForm form;
};

TEST_F(NewAddress, EmptyMemoOrEmptyFirstLineIsRefused) {
    // The second text has an address, but its first line is empty, and that counts as no address.
    for (const char* text : {"", "\nsecond line"}) {
        Memo().setPlainText(QString::fromUtf8(text));
        shell.Messages.Answer("OK");
        ClickSave();
    }
    EXPECT_EQ(shell.Messages.Texts(),
              (std::vector<std::string>{"Enter address first", "Enter address first"}));
    // The refusal comes before the description is asked for.
    EXPECT_TRUE(shell.Inputs.empty());
    EXPECT_EQ(book.Count(), 0);
}

TEST_F(NewAddress, SavingAddsTheEntryWithItsFieldsAndClosesOnNo) {
    // The two line ends at the close of the text leave empty lines, which are not stored: the
    // saved entry has two lines.
    Memo().setPlainText("Ann Adams\n12 Elm Street\n\n");
    Misc(0).setText("302-555-0111");
    Misc(2).setText("ann@example.com");
    Misc(4).setText("a friend");
    shell.InputAnswers.push_back(QStringLiteral("Adams, Ann"));
    shell.Messages.Answer("No");
    ClickSave();

    ASSERT_EQ(shell.Inputs.size(), 1u);
    EXPECT_EQ(shell.Inputs[0].caption, "Enter Description");
    EXPECT_EQ(shell.Inputs[0].prompt, "The list will sort on this description");
    // The first address line is proposed as the description.
    EXPECT_EQ(shell.Inputs[0].text, "Ann Adams");
    EXPECT_EQ(shell.Messages.Texts(), (std::vector<std::string>{"Save another?\r\n"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(book.GetNextKey(), "1");

    const auto saved = Saved();
    ASSERT_EQ(saved->Count(), 1);
    EXPECT_EQ(saved->GetDescription(0), "Adams, Ann");
    EXPECT_THAT(saved->GetLines(0), ElementsAre("Ann Adams", "12 Elm Street"));
    // A line beyond the stored ones reads as empty text.
    EXPECT_EQ(saved->GetLine(0, 2), "");
    EXPECT_THAT(saved->GetExtraFields(0),
                ElementsAre("302-555-0111", "", "ann@example.com", "", "a friend"));
    EXPECT_EQ(saved->GetTag(0), 0);
}

TEST_F(NewAddress, DescriptionMustBeGivenAndCancelEndsTheCommand) {
    Memo().setPlainText("Someone");
    // The first click confirms an empty description and gets a message. The second click cancels,
    // which ends the command silently, so one OK is enough.
    shell.InputAnswers = {QString(), std::nullopt};
    shell.Messages.Answer("OK");
    ClickSave();
    ClickSave();
    EXPECT_EQ(shell.Messages.Texts(), (std::vector<std::string>{"You must enter a description"}));
    EXPECT_EQ(book.Count(), 0);
    // The file does not exist yet, which shows that neither click saved the book.
    EXPECT_FALSE(std::filesystem::exists(book.FileName()));
}

TEST_F(NewAddress, IdenticalAddressWarnsAndYesAddsASecondEntry) {
    Add({"Ann Adams", "12 Elm Street"}, "Ann");
    // Only the case differs from the stored entry, and the comparison ignores case.
    Memo().setPlainText("ANN ADAMS\n12 elm street");
    shell.InputAnswers = {QStringLiteral("Ann again"), QStringLiteral("Ann thrice")};
    shell.Messages.Answer("Yes");  // continue
    shell.Messages.Answer("Yes");  // save another
    ClickSave();
    EXPECT_EQ(shell.Messages.Texts().front(),
              "This exact address already exists under the description: Ann\r\n\r\n"
              "Do you want to continue?");
    EXPECT_THAT(Descriptions(), ElementsAre("Ann", "Ann again"));

    Memo().setPlainText("Ann Adams\n12 Elm Street");
    // Answers the warning about the identical address, so the count stays at two.
    shell.Messages.Answer("No");
    ClickSave();
    EXPECT_EQ(book.Count(), 2);
}

TEST_F(NewAddress, SaveAnotherEmptiesTheFormAndTheNoteGoesWithTheFirstEntryOnly) {
    // The click on the note button opens a modal editor and does not return until it is closed.
    // The timer is therefore set beforehand and fires inside the editor's event loop, where it
    // fills in the text and accepts.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, not the test, and the editor would then stay
        // open.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Notes for new Address");
        EXPECT_TRUE(Child<QPushButton>(*editor, "SaveCMD")->isHidden());
        // Longer than a note may be: 300 characters go in and 255 are kept.
        Child<QPlainTextEdit>(*editor, "Memo1")->setPlainText(QString(300, QLatin1Char('n')));
        editor->accept();
    });
    QTest::mouseClick(Child<QPushButton>(form, "NoteCMD"), Qt::LeftButton);
    EXPECT_EQ(form.PendingNote().size(), 255);

    Memo().setPlainText("First");
    Misc(1).setText("fax");
    shell.InputAnswers = {QStringLiteral("First"), QStringLiteral("Second")};
    shell.Messages.Answer("Yes");
    ClickSave();
    // Answering Yes to another address keeps the form open but empties the memo, the extra fields
    // and the pending note.
    EXPECT_EQ(Memo().toPlainText(), "");
    EXPECT_EQ(Misc(1).text(), "");
    EXPECT_EQ(form.PendingNote(), "");

    Memo().setPlainText("Second");
    shell.Messages.Answer("No");
    ClickSave();
    // Keys follow the order of adding, so "1" is First and "2" is Second.
    EXPECT_EQ(book.GetNote(book.IndexOfKey("1")), std::string(255, 'n'));
    EXPECT_EQ(book.GetNote(book.IndexOfKey("2")), "");
}

TEST_F(NewAddress, PastedTwelveLinesAreStoredAsEight) {
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << QStringLiteral("line %1").arg(i);
    QApplication::clipboard()->setText(lines.join('\n'));
    // Gives the paste something to replace, so that undo can be checked.
    Memo().setPlainText("replaced");
    QTest::mouseClick(Child<QPushButton>(form, "PasteCMD"), Qt::LeftButton);
    EXPECT_TRUE(Memo().toPlainText().startsWith("line 1\n"));
    Memo().undo();  // Ctrl+Z in the box brings back what the paste replaced
    EXPECT_EQ(Memo().toPlainText(), "replaced");
    // Brings the twelve pasted lines back, since they are what the save has to shorten.
    Memo().redo();
    shell.InputAnswers = {QStringLiteral("Twelve")};
    shell.Messages.Answer("No");
    ClickSave();
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.GetLines(0).size(), 8u);
    EXPECT_EQ(book.GetLine(0, 7), "line 8");
}

TEST_F(NewAddress, EnterInAMemoOfEightLinesMovesToTheNextLine) {
    Memo().setPlainText("1\n2\n3\n4\n5\n6\n7\n8");
    QTextCursor cursor = Memo().textCursor();
    // The caret goes to the start of the first line, where Return would normally insert a line.
    cursor.setPosition(0);
    Memo().setTextCursor(cursor);
    Memo().setFocus();
    QTest::keyClick(&Memo(), Qt::Key_Return);
    EXPECT_EQ(Memo().toPlainText(), "1\n2\n3\n4\n5\n6\n7\n8");
    // Blocks count from 0, so 1 is the second line: the key moved the caret and left the text
    // alone.
    EXPECT_EQ(Memo().textCursor().blockNumber(), 1);
}

TEST_F(NewAddress, ClearCopyAndHelp) {
    Memo().setPlainText("keep this");
    QTest::mouseClick(Child<QPushButton>(form, "CopytoClipboardCMD"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "keep this");
    QTextCursor cursor = Memo().textCursor();
    // Selects characters 4 to 8 of "keep this", which is " this" with its space. Clear removes
    // just the selection if there is one.
    cursor.setPosition(4);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    Memo().setTextCursor(cursor);
    QTest::mouseClick(Child<QPushButton>(form, "ClearCMD"), Qt::LeftButton);
    EXPECT_EQ(Memo().toPlainText(), "keep");
    // Now nothing is selected, so the same button empties the whole memo.
    QTest::mouseClick(Child<QPushButton>(form, "ClearCMD"), Qt::LeftButton);
    EXPECT_EQ(Memo().toPlainText(), "");
    // Clearing goes through the undo history, so the user can take it back.
    Memo().undo();
    EXPECT_EQ(Memo().toPlainText(), "keep");
    form.findChild<QAction*>("Help1")->trigger();
    EXPECT_EQ(shell.HelpShown, QStringList{"NewBkAddressForm"});
    EXPECT_EQ(form.windowTitle(), "New Address");
}

// A book that cannot be written (a full disk) takes the entry back: the form keeps what was
// typed, and saving again once there is room adds it once.
TEST_F(NewAddress, AFailedSaveLeavesTheBookAsItsFileAndTheFormAsTyped) {
    // A directory with the book's own name makes opening the file for writing fail.
    std::filesystem::create_directory(book.FileName());  // nothing can be written there
    Memo().setPlainText("Quentin Blake\n12 Elm Street");
    // One description for each of the two saves, because the retry asks for it again.
    shell.InputAnswers = {QStringLiteral("Blake"), QStringLiteral("Blake")};
    shell.Messages.Answer("OK");
    ClickSave();
    ASSERT_EQ(shell.Messages.Texts().size(), 1u);
    EXPECT_THAT(shell.Messages.Texts().front(), ::testing::StartsWith("can't make "));
    EXPECT_EQ(book.Count(), 0);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(Memo().toPlainText(), "Quentin Blake\n12 Elm Street");

    // Works because the directory is empty, and frees the name for the real file.
    std::filesystem::remove(book.FileName());
    shell.Messages.Answer("No");  // save another
    ClickSave();
    EXPECT_EQ(shell.Messages.Texts().back(), "Save another?\r\n");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A count of 1 shows that the entry of the failed save did not stay behind to be written along
    // with the retry.
    EXPECT_EQ(Saved()->Count(), 1);
}

TEST_F(NewAddress, CharacterTheBookCannotHoldIsRefusedWithAMessage) {
    // These characters lie outside what the book can store. The save must say so instead of
    // writing a substitute.
    Memo().setPlainText(QString::fromUtf8("\u4e2d\u6587 street"));
    shell.InputAnswers = {QStringLiteral("Description")};
    shell.Messages.Answer("OK");
    ClickSave();
    EXPECT_EQ(book.Count(), 0);
    EXPECT_THAT(shell.Messages.Texts().front(), ::testing::HasSubstr("cannot hold"));
}

// Search

class Search : public BookForms {
  protected:
    // Keys are given in the order of adding: 1 Carter, 2 Abbott, 3 Brown. The book sorts by
    // description, so the positions are 0 Abbott, 1 Brown, 2 Carter. The tests rely on this
    // difference.
    Search() {
        Add({"Carl Carter", "1 Oak Road"}, "Carter", {"", "", "Carl@Example.com", "", ""},
            "a note");
        Add({"Abe Abbott", "9 Pine Street"}, "Abbott");
        Add({"Bea Brown", "5 Oak Lane"}, "Brown");
        // The main grid is filled up front, as changes made in the search form have to show up
        // there.
        book.FillGrid(shell.MainGrid);
    }
    // A search form, shown.
    std::unique_ptr<TBookSrchForm> Open() {
        auto form = std::make_unique<TBookSrchForm>(book, shell);
        form->show();
        return form;
    }
    // Sets all inputs of a search and clicks the given button, which decides what is searched:
    // descriptions, address lines or extra fields.
    void Find(TBookSrchForm& form, const char* text, const char* button, int criterion,
              bool caseSensitive = false) {
        Child<QLineEdit>(form, "edSearch")->setText(QString::fromUtf8(text));
        Child<QCheckBox>(form, "ckCaseSensitive")->setChecked(caseSensitive);
        // The criterion is used as an index, so the form must create its radio buttons in the
        // order of the criterion values.
        form.findChildren<QRadioButton*>()[criterion]->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
    }
    static std::vector<std::string> Column(TBookSrchForm& form, int col) {
        std::vector<std::string> texts;
        for (int row = 0; row < form.SrchGrid().rowCount(); ++row) {
            QTableWidgetItem* item = form.SrchGrid().item(row, col);
            // A cell without an item counts as empty text, so untagged rows compare as "".
            texts.push_back(item ? item->text().toStdString() : "");
        }
        return texts;
    }
};

TEST_F(Search, EmptySearchTextAndNoMatchesAreSaid) {
    auto form = Open();
    shell.Messages.Answer("OK");
    Find(*form, "", "SrchDescriptionCMD", 1);
    shell.Messages.Answer("OK");
    Find(*form, "zebra", "SearchLinesCMD", 2);
    EXPECT_EQ(shell.Messages.Texts(),
              (std::vector<std::string>{"Type some text to search for", "No Matches for zebra"}));
    EXPECT_EQ(form->SrchGrid().rowCount(), 1);
    // After a search without matches the grid keeps one row, and -1 marks it as belonging to no
    // entry.
    EXPECT_EQ(form->SrchGrid().item(0, 1)->data(Qt::UserRole).toInt(), -1);
}

TEST_F(Search, MiscFieldsIncludeSearchIgnoresCaseAndShowsTheEntry) {
    auto form = Open();
    Find(*form, "carl@example", "SrchMiscCMD", kIncludes);
    EXPECT_THAT(Column(*form, 1), ElementsAre("Carter"));
    // The first match is shown in the edit boxes right after the search, without a click on its
    // row.
    EXPECT_EQ(Child<QLineEdit>(*form, "edDescription")->text(), "Carter");
    EXPECT_EQ(Child<QPlainTextEdit>(*form, "AddMemo")->toPlainText(), "Carl Carter\n1 Oak Road");
    EXPECT_EQ(Child<QLineEdit>(*form, "edMisc2")->text(), "Carl@Example.com");

    // The stored text begins with a capital C, so the same search fails once case counts.
    shell.Messages.Answer("OK");
    Find(*form, "carl@example", "SrchMiscCMD", kIncludes, true);
    EXPECT_EQ(shell.Messages.Texts(), (std::vector<std::string>{"No Matches for carl@example"}));
}

TEST_F(Search, TogglingATagReachesTheEntryOfTheRowNotOfThePosition) {
    auto form = Open();
    Find(*form, "oak", "SearchLinesCMD", kIncludes);
    // Row 1 of the results is Carter, but position 1 of the book is Brown. A toggle by row number
    // would tag the wrong entry.
    EXPECT_THAT(Column(*form, 1), ElementsAre("Brown", "Carter"));
    QTableWidget& grid = form->SrchGrid();
    // A table widget receives mouse events through its viewport, so the click goes there, at the
    // middle of the tag cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualItemRect(grid.item(1, 0)).center());
    EXPECT_THAT(Column(*form, 0), ElementsAre("", "T"));
    EXPECT_EQ(book.GetTag(book.IndexOfKey("1")), 1);  // Carter
    EXPECT_EQ(book.CountTagged(), 1);
    // The main grid is addressed by column, then row: column 0 holds the tag and row 2 is Carter.
    EXPECT_EQ(shell.MainGrid.Cell(0, 2), "T");  // the main grid was refilled
    EXPECT_EQ(Saved()->CountTagged(), 1);

    // Calls the handler directly with row 1, column 0; the second toggle takes the tag off again.
    form->SrchGridMouseDown(1, 0);
    EXPECT_EQ(book.CountTagged(), 0);
    form->SrchGridMouseDown(0, 1);  // column 1: no toggle
    EXPECT_EQ(book.CountTagged(), 0);
}

TEST_F(Search, TagAllTagsTheFoundEntriesAfterAskingAboutOthers) {
    // Abbott does not match "oak", so this is a tag outside the results, which makes the form ask
    // about the others.
    book.SetTag(book.IndexOfKey("2"), 1);  // Abbott
    book.FillGrid(shell.MainGrid);
    auto form = Open();
    Find(*form, "oak", "SearchLinesCMD", kIncludes);
    shell.Messages.Answer("Yes");
    QTest::mouseClick(Child<QPushButton>(*form, "TagAllCMD"), Qt::LeftButton);
    EXPECT_EQ(
        shell.Messages.Texts(),
        (std::vector<std::string>{"Do you want to remove tags from all other addresses?\r\n"}));
    // Yes removed the tag outside the results, while both found entries gained one.
    EXPECT_EQ(book.GetTag(book.IndexOfKey("2")), 0);
    EXPECT_EQ(book.GetTag(book.IndexOfKey("1")), 1);
    EXPECT_EQ(book.GetTag(book.IndexOfKey("3")), 1);
    EXPECT_THAT(Column(*form, 0), ElementsAre("T", "T"));
    EXPECT_EQ(Saved()->CountTagged(), 2);
}

// The grid still has its placeholder row here, and Tag All must not take that row for an entry.
TEST_F(Search, TagAllAfterNoMatchesTagsNothing) {
    auto form = Open();
    shell.Messages.Answer("OK");
    Find(*form, "nobody", "SrchDescriptionCMD", kExactMatch);
    QTest::mouseClick(Child<QPushButton>(*form, "TagAllCMD"), Qt::LeftButton);
    EXPECT_EQ(book.CountTagged(), 0);
}

TEST_F(Search, SavingChangesRewritesTheEntryButKeepsItsNote) {
    auto form = Open();
    Find(*form, "Car", "SrchDescriptionCMD", kStartsWith);
    Child<QLineEdit>(*form, "edDescription")->setText("Carter, Carl");
    Child<QPlainTextEdit>(*form, "AddMemo")->setPlainText("Carl Carter\n2 Elm Road\nTown");
    Child<QLineEdit>(*form, "edMisc0")->setText("555-0100");
    shell.Messages.Answer("Yes");
    QTest::mouseClick(Child<QPushButton>(*form, "SaveChangesCMD"), Qt::LeftButton);
    EXPECT_EQ(shell.Messages.Texts(), (std::vector<std::string>{"Save address to: Carter, Carl?"}));
    EXPECT_THAT(Column(*form, 1), ElementsAre("Carter, Carl"));

    // The new description still sorts last, so this position stays valid for the rest of the test.
    const int carter = book.IndexOfKey("1");
    EXPECT_EQ(book.GetDescription(carter), "Carter, Carl");
    EXPECT_THAT(book.GetLines(carter), ElementsAre("Carl Carter", "2 Elm Road", "Town"));
    // The search form has no box for the note here, so saving must carry it over from the old
    // entry.
    EXPECT_EQ(book.GetNote(carter), "a note");
    EXPECT_EQ(book.GetExtraField(carter, 0), "555-0100");
    // A field that was not edited keeps its text.
    EXPECT_EQ(book.GetExtraField(carter, 2), "Carl@Example.com");
    EXPECT_THAT(Saved()->GetLines(2), ElementsAre("Carl Carter", "2 Elm Road", "Town"));
    // Column 1 of the main grid is the description, and it is refreshed together with the book.
    EXPECT_EQ(shell.MainGrid.Cell(1, 2), "Carter, Carl");

    shell.Messages.Answer("No");
    Child<QLineEdit>(*form, "edDescription")->setText("Not saved");
    QTest::mouseClick(Child<QPushButton>(*form, "SaveChangesCMD"), Qt::LeftButton);
    // After No the changed text stays in the box only and the entry keeps its description.
    EXPECT_EQ(book.GetDescription(carter), "Carter, Carl");
}

TEST_F(Search, SavingChangesKeepsAnExtraFieldLongerThanTypingAllows) {
    // An entry copied from a table holds up to 50 characters in an extra field; only typing
    // stops at 40.
    const std::string email = "carl.carter.of.the.long.address@example-mail.com";
    // Guards the test data: the address has 48 characters, above the typing limit of 40 and within
    // the 50 an entry can hold.
    ASSERT_GT(email.size(), 40u);
    // Written to the entry directly, since typing could not produce this length.
    book.Entry(book.IndexOfKey("1"))->SetExtraField(2, email);
    auto form = Open();
    Find(*form, "Car", "SrchDescriptionCMD", kStartsWith);
    // The box must take in the whole text. If it cut the address at 40, the save below would write
    // the shortened text back.
    EXPECT_EQ(Child<QLineEdit>(*form, "edMisc2")->text().toStdString(), email);
    Child<QPlainTextEdit>(*form, "AddMemo")->setPlainText("Carl Carter\n2 Elm Road");
    shell.Messages.Answer("Yes");
    QTest::mouseClick(Child<QPushButton>(*form, "SaveChangesCMD"), Qt::LeftButton);
    EXPECT_EQ(book.GetExtraField(book.IndexOfKey("1"), 2), email);
    EXPECT_EQ(Saved()->GetExtraField(2, 2), email);

    // Another entry's short field takes typing up to 40 characters again.
    Find(*form, "Abbott", "SrchDescriptionCMD", kExactMatch);
    EXPECT_EQ(Child<QLineEdit>(*form, "edMisc2")->maxLength(), 40);
}

TEST_F(Search, SelectPicksTheFoundEntryInTheMainGrid) {
    // Gives two entries the same description, so that just the key, 4 for this one, tells them
    // apart.
    Add({"Other Carter"}, "Carter");
    book.FillGrid(shell.MainGrid);
    auto form = Open();
    // Finds the entry by its address line, "Other Carter", as the description would match both.
    Find(*form, "Other", "SearchLinesCMD", kStartsWith);
    QTest::mouseClick(Child<QPushButton>(*form, "SelectCMD"), Qt::LeftButton);
    EXPECT_EQ(shell.MainGrid.Cell(1, shell.MainGrid.Row()), "Carter");
    // The object of the cell is the entry's key, which proves that the right one of the two
    // Carters was selected.
    EXPECT_EQ(shell.MainGrid.Object(1, shell.MainGrid.Row()), 4);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(Search, CriterionIsRememberedForTheRun) {
    {
        // The block destroys the first form, so the choice can reach the second only through the
        // global criterion.
        auto form = Open();
        EXPECT_EQ(form->GetCriterium(), kStartsWith);
        form->findChildren<QRadioButton*>()[kIncludes]->setChecked(true);
        // The form is cancelled, and the criterion is remembered all the same.
        form->reject();
    }
    auto again = Open();
    EXPECT_EQ(again->GetCriterium(), kIncludes);
    EXPECT_EQ(again->windowTitle(), "Search for Address Text");
}

// The log viewer

TEST_F(BookForms, LogViewerSavesAndPrintsItsLines) {
    TLogViewForm viewer(shell, QString::fromStdString(folder.path().string()));
    Child<QPlainTextEdit>(viewer, "Memo1")->setPlainText("first\nsecond");
    const std::string file = (folder / "out.log").string();
    shell.SaveAnswer = QString::fromStdString(file);
    QTest::mouseClick(Child<QPushButton>(viewer, "SaveCMD"), Qt::LeftButton);
    // Each line is written with a line end, so the file has one after "second" although the memo
    // has none.
    EXPECT_EQ(ReadText(file), "first\nsecond\n");
    // The last entry is the request for a file name, with Bkup.log as the proposed name behind the
    // folder.
    EXPECT_TRUE(shell.Placements.back().endsWith("|Bkup.log"));
    QTest::mouseClick(Child<QPushButton>(viewer, "PrintCMD"), Qt::LeftButton);
    ASSERT_EQ(shell.Printed.size(), 1u);
    EXPECT_EQ(shell.Printed[0], (QStringList{"first", "second"}));
    EXPECT_EQ(viewer.windowTitle(), "Backup and Restore Log Viewer");
}

}  // namespace
}  // namespace lks::addresses

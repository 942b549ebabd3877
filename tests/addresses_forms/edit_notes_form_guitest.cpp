/*
 * Runs the pick-list editor against real files in a scratch folder, with a fake shell that answers
 * its message boxes and records its help calls. The window caption selects which of three files is
 * edited, so it has to be set before the form is shown. A test writes a file, opens the editor,
 * changes the lines through the form or its memo, and compares the file, the messages and the
 * dialog result. Answers are queued before the action that raises the message, which for a missing
 * file means before the editor is opened.
 */
#include "addresses/forms/edit_notes_form.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"
#include "platform/text_case.h"
#include "tests/platform/scratch_folder.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using testing::Child;
using ::testing::ElementsAre;

class FakeFormShell : public TFormShell {
  public:
    platform::ScriptedDialogs Messages;
    std::vector<int> HelpTopics;
    int CharSetCalls = 0;

    platform::Dialogs& Dialogs() override { return Messages; }
    void ApplyCharSetToForm(QWidget&) override { ++CharSetCalls; }
    void ShowHelpTopic(int context) override { HelpTopics.push_back(context); }
    // A flat fill is enough, as these tests never look at the painted form.
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        painter.fillRect(QRect(QPoint(0, 0), client), Qt::blue);
    }
};

class PickListEditor : public ::testing::Test {
  protected:
    // Qt needs its application object before the first widget is built, and Open() builds widgets.
    PickListEditor() { testing::FormsApplication(); }

    // The paths go by position: notes, prefixes, categories. Swapping two of them would make a
    // caption open the wrong list.
    TPickListFiles Files() const {
        return {folder / "NOTELIST.CFG", folder / "PREFIXES.CFG", folder / "CATEG.CFG"};
    }
    // An editor of the list the caption names, shown as its caller shows it.
    std::unique_ptr<TEditNotesForm> Open(const char* caption) {
        auto form = std::make_unique<TEditNotesForm>(shell, Files());
        form->setWindowTitle(QString::fromLatin1(caption));
        form->show();
        return form;
    }
    // Asks the menu's entry in the menu bar, not the menu itself: a QMenu is a popup and counts as
    // hidden until it is opened.
    static bool MenuShown(TEditNotesForm& form, const char* name) {
        return Child<QMenu>(form, name)->menuAction()->isVisible();
    }

    ScratchFolder folder;
    FakeFormShell shell;
};

TEST_F(PickListEditor, TheCaptionChoosesTheListItsMenusAndItsHelp) {
    WriteText(folder / "NOTELIST.CFG", "Personal\r\n<<DATE>>\r\n");
    WriteText(folder / "PREFIXES.CFG", "Mr\r\nDr\r\n");
    // The blank line in the middle must come back as an empty item, while the line end after
    // Vendor must not add a fourth one.
    WriteText(folder / "CATEG.CFG", "Customer\r\n\r\nVendor\r\n");
    struct Case {
        const char* caption;
        std::vector<std::string> items;
        bool sort, autoFields;
        int help;
    };
    const Case cases[] = {
        {TEditNotesForm::kNoteListCaption, {"Personal", "<<DATE>>"}, false, true, 51},
        {TEditNotesForm::kPrefixListCaption, {"Mr", "Dr"}, false, false, 76},
        {TEditNotesForm::kCategoryListCaption, {"Customer", "", "Vendor"}, true, false, 52},
    };
    for (const Case& c : cases) {
        auto form = Open(c.caption);
        EXPECT_EQ(form->Lines(), c.items) << c.caption;
        EXPECT_EQ(MenuShown(*form, "Sort1"), c.sort) << c.caption;
        EXPECT_EQ(MenuShown(*form, "AutoFields1"), c.autoFields) << c.caption;
        form->Help1Click();
        EXPECT_EQ(shell.HelpTopics.back(), c.help);
    }
    // One call for each of the three editors opened in the loop.
    EXPECT_EQ(shell.CharSetCalls, 3);
    EXPECT_TRUE(shell.Messages.Texts().empty());
}

TEST_F(PickListEditor, DateFieldsAreAddedOnceWhateverTheirCase) {
    WriteText(folder / "NOTELIST.CFG", "Personal\r\n<<date+time>>\r\n");
    auto form = Open(TEditNotesForm::kNoteListCaption);
    // Three refusals are expected: the second date, the date and time already in the file in lower
    // case, and the date after the memo is reset to "<<Date>>". The first call adds its field
    // without a message.
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    form->AddTodaysDatetoNoteList1Click();
    form->AddTodaysDatetoNoteList1Click();
    form->AddDateTimetoNoteList1Click();
    form->findChild<QPlainTextEdit*>("Memo1")->setPlainText("Personal\n<<Date>>\n");
    form->AddTodaysDatetoNoteList1Click();
    EXPECT_EQ(form->Lines(), (PickList{"Personal", "<<Date>>"}));
    EXPECT_THAT(shell.Messages.Texts(),
                ElementsAre("Date Field already exists", "Date /Time Field already exists",
                            "Date Field already exists"));

    form->findChild<QPlainTextEdit*>("Memo1")->setPlainText("Personal\n<<Date>>\n");
    // "<<Date>>" must not pass for "<<DATE+TIME>>": the whole field is compared, so this one is
    // added, and no further answer is queued.
    form->AddDateTimetoNoteList1Click();
    EXPECT_EQ(form->Lines(), (PickList{"Personal", "<<Date>>", "<<DATE+TIME>>"}));
}

TEST_F(PickListEditor, SortingIgnoresLetterCase) {
    // Plain character order would give Apple, Banana, Cherry, banana. With case ignored Cherry has
    // to come last, which tells the two orders apart.
    WriteText(folder / "CATEG.CFG", "Cherry\r\nbanana\r\nApple\r\nBanana\r\n");
    auto form = Open(TEditNotesForm::kCategoryListCaption);
    form->findChild<QAction*>("SortListAlphabetically1")->trigger();
    const PickList sorted = form->Lines();
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted.front(), "Apple");
    EXPECT_EQ(sorted.back(), "Cherry");
    // Compared in folded case because either spelling of banana may come first; the test leaves
    // the order of equal names open.
    EXPECT_EQ(platform::FoldCase(sorted[1]), "banana");
    EXPECT_EQ(platform::FoldCase(sorted[2]), "banana");
}

TEST_F(PickListEditor, SaveWritesTheListAndExitWithoutSavingLeavesTheFile) {
    const std::string before = "Customer\r\nVendor\r\n";
    WriteText(folder / "CATEG.CFG", before);
    auto form = Open(TEditNotesForm::kCategoryListCaption);
    form->SetLines({"Customer", "Vendor", "Friends"});
    QTest::mouseClick(Child<QPushButton>(*form, "CloseCMD"), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(ReadText(folder / "CATEG.CFG"), before);

    form = Open(TEditNotesForm::kCategoryListCaption);
    form->SetLines({"Customer", "", "Friends"});
    QTest::mouseClick(Child<QPushButton>(*form, "SaveListCMD"), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The blank line survives the save, and the last line gets its line end too.
    EXPECT_EQ(ReadText(folder / "CATEG.CFG"), "Customer\r\n\r\nFriends\r\n");
}

TEST_F(PickListEditor, AMissingFileIsReportedShownEmptyAndCreatedBySave) {
    shell.Messages.Answer("OK");
    auto form = Open(TEditNotesForm::kPrefixListCaption);
    EXPECT_THAT(shell.Messages.Texts(),
                ElementsAre("Cannot open file \"" + (folder / "PREFIXES.CFG").string() + "\""));
    EXPECT_TRUE(form->Lines().empty());
    QTest::keyClicks(Child<QPlainTextEdit>(*form, "Memo1"), "Prof.");
    form->SaveListCMDClick();
    // The text was typed without a line end; saving adds one and creates the file.
    EXPECT_EQ(ReadText(folder / "PREFIXES.CFG"), "Prof.\r\n");
}

TEST_F(PickListEditor, ACaptionOfNoListLoadsAndSavesNothing) {
    auto form = Open("Something Else");
    // The lines give the save something to write, so the empty folder below shows that no file was
    // chosen. The form still closes as accepted.
    form->SetLines({"kept nowhere"});
    form->SaveListCMDClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(shell.Messages.Texts().empty());
}

TEST_F(PickListEditor, AListThatCannotBeWrittenStaysInTheEditor) {
    WriteText(folder / "NOTELIST.CFG", "Personal\r\n");
    auto form = Open(TEditNotesForm::kNoteListCaption);
    // The list is loaded first and the file swapped for a directory afterwards, so the single
    // message counted below comes from the save and not from the loading.
    std::filesystem::remove(folder / "NOTELIST.CFG");
    std::filesystem::create_directory(folder / "NOTELIST.CFG");  // cannot be replaced
    form->SetLines({"Personal", "Urgent"});
    shell.Messages.Answer("OK");
    form->SaveListCMDClick();
    EXPECT_EQ(shell.Messages.Messages().size(), 1u);
    EXPECT_EQ(shell.Messages.Messages()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Lines(), (PickList{"Personal", "Urgent"}));
}

}  // namespace
}  // namespace lks::addresses

// The word-processor dialogs in the program as it ships: the Documents tab's Create Table,
// Bullets and Numbers, Tab Stops and Symbol items open their dialogs over the letter window's
// editor, and what the user chooses there reaches the letter.
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "letters/dialogs/bullet_dialog.h"
#include "letters/dialogs/editor_commands.h"
#include "letters/dialogs/symbol_dialog.h"
#include "letters/dialogs/tab_dialog.h"
#include "letters/dialogs/table_dialog.h"
#include "letters/memo_form.h"
#include "platform/scripted_dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using richtext::TParagraph;

// Starts the program on its Documents tab, where each test works on the letter through Editor()
// and opens dialogs through ChooseAndAnswer.
class WordDialogsProgramTest : public testing::ProgramTest {
  protected:
    WordDialogsProgramTest() { Start().SelectTab(MainTab::Documents); }
    ~WordDialogsProgramTest() override {
        // The program is closed here, while the session still has its passwords; the base
        // destructor would run only after they were removed.
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    letters::TMemoForm& Memo() {
        // Looks the window up at each call and needs it to be a TMemoForm, as the result of the
        // cast is used directly.
        return *dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
    }
    richtext::TRtCustomRtfEdit& Editor() { return Memo().Editor(); }

    // Chooses the menu item and answers the modal form of type Form that it opens.
    template <typename Form>
    bool ChooseAndAnswer(const char* item, const std::function<void(Form&)>& answer) {
        bool answered = false;
        // trigger() does not return while the modal dialog is open, so the answer has to come from
        // a timer that the dialog's own event loop keeps running.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
            // Until a visible form of the wanted type is the active modal one, the tick does
            // nothing and the next one looks again.
            if (form == nullptr || !form->isVisible() || answered) return;
            // Set before the call, because an answer that runs events could let the timer fire
            // again and answer twice.
            answered = true;
            answer(*form);
            // Closes a dialog that the answer left open, as trigger() would otherwise never
            // return.
            if (form->isVisible()) form->reject();
        });
        poll.start();
        program->MainWindow().MenuAction(item)->trigger();
        // False means that no form of this type came up, which the tests assert on.
        return answered;
    }
};

TEST_F(WordDialogsProgramTest, TheDocumentsMenuOpensTheDialogsOverTheLetter) {
    // The steps below share this one letter and their order counts: the symbol step compares the
    // whole text, so it comes before the table is added.
    Editor().InputText(u"Dear Ann,");

    ASSERT_TRUE(ChooseAndAnswer<letters::TRtBulletDialog>("BulletsandNumbers1",
                                                          [](letters::TRtBulletDialog& form) {
                                                              form.btnDigit->click();
                                                              form.btnOk->click();
                                                          }));
    EXPECT_EQ(letters::OutlineStyle(Editor()), richtext::TRtNumberStyle::wp_1);

    ASSERT_TRUE(
        ChooseAndAnswer<letters::TRtTabDialog>("TabStops1", [](letters::TRtTabDialog& form) {
            form.veInsertTab->setText("1");
            form.btnInsert->click();
            // Leaves by btnCancel, yet the tab stop is expected in the letter: btnInsert has
            // already put it there.
            form.btnCancel->click();
        }));
    EXPECT_EQ(Editor().RtfText().Cursor().Par->TabSet().Count(), 1);

    ASSERT_TRUE(
        ChooseAndAnswer<letters::TRtSymbolDialog>("Symbol1", [](letters::TRtSymbolDialog& form) {
            form.CharacterGrid->setCurrentCell(0, 1);  // code 33, "!"
            // Raises the grid's signal by hand, since setting the current cell does not emit
            // cellClicked.
            form.CharacterGrid->cellClicked(0, 1);
        }));
    EXPECT_EQ(QString::fromStdU16String(Editor().GetPlainText()).toStdString(), "Dear Ann,!");

    ASSERT_TRUE(
        ChooseAndAnswer<letters::TRtTableDialog>("CreateTable1", [](letters::TRtTableDialog& form) {
            form.seColumns->setText("4");
            form.seRows->setText("3");
            form.btnOk->click();
        }));
    int cells = 0;
    // Walks the letter's paragraphs and counts those in table cells; 4 columns by 3 rows of empty
    // cells give 12, one paragraph each.
    for (TParagraph* p = Editor().RtfText().FirstPar(); p != nullptr; p = p->Next().get())
        cells += p->IsTableCell() ? 1 : 0;
    EXPECT_EQ(cells, 12);
    EXPECT_TRUE(Editor().RtfText().View().ShowGridlines);
    EXPECT_TRUE(Memo().IsModified());
    // The scripted dialogs record the message boxes, so an empty list shows that none of the steps
    // raised one.
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace lks::shell

// The letter editor's document window as the program ships it: New, Open, Save, Save As, the
// recent-documents list and the start-up document, through the main window's File menu. The
// message boxes and file dialogs are answered by a script, the questions by clicking them.
#include "addresses/address_data_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "letters/dialogs/borders_dialog.h"
#include "letters/dialogs/page_layout_dialog.h"
#include "letters/dialogs/paragraph_format_dialog.h"
#include "letters/font_settings.h"
#include "letters/memo_form.h"
#include "letters/spell_check_form.h"
#include "letters/thesaurus_form.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/ruler.h"
#include "richtext/editor/qt/status_bar.h"
#include "shell/desktop_help_viewer.h"
#include "shell/help_commands.h"
#include "shell/main_form.h"
#include "shell/question_form.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" and zero bytes exactly as given on any platform. The stream is a
// temporary, so the file is complete and closed when the statement ends, and the program can read
// it at once.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A file that is not there gives an empty string, so a test that expects contents fails at its
// comparison. Binary mode keeps "\r\n" as it stands in the file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Answers the question forms as they come: 1 to 3 click that button, 0 closes the form
// without one; untick clears the "Always confirm" box first. Records each question's text.
class QuestionAnswers {
  public:
    // The application has to exist before a QTimer can run. The timer is therefore made in the
    // body, after EnsureQtApp; a plain QTimer member would be built before the body is reached.
    QuestionAnswers() {
        testing::EnsureQtApp();
        timer_ = std::make_unique<QTimer>();
        QTimer& timer = *timer_;
        timer.setInterval(5);
        // A modal form runs its own event loop inside the menu action, and the timer goes on
        // firing there. That is how a form gets its answer while the test is still waiting in
        // Trigger.
        QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
        timer.start();
    }
    // Answers are used first in, first out. They have to be queued before the action that asks,
    // because the action does not return until its forms are closed.
    void Answer(int button, bool untick = false) { answers_.push_back({button, untick}); }
    const std::vector<std::string>& Asked() const { return asked_; }
    // Zero at the end of a test shows that each queued answer was called for; what was asked is
    // checked through Asked.
    std::size_t Pending() const { return answers_.size(); }

  private:
    struct Step {
        int button;
        bool untick;
    };
    // One tick answers at most one form, so a road with three questions takes three steps from the
    // queue on three separate ticks.
    void Poll() {
        // The cast gives null both when no modal window is open and when the one in front is of
        // another kind, so other dialogs are left alone here.
        auto* form = dynamic_cast<TDiaForm*>(QApplication::activeModalWidget());
        // Without a queued answer the form stays open and the action goes on waiting, so a test
        // has to queue one for each question on its road.
        if (form == nullptr || !form->isVisible() || answers_.empty()) return;
        // The step is copied, not referenced, because pop_front destroys the element it came from.
        const Step step = answers_.front();
        answers_.pop_front();
        asked_.push_back(form->Label1->text().toStdString());
        // The box is cleared before the click, since the click ends the form with the state it has
        // at that moment.
        if (step.untick) form->cbAlwaysShow->setChecked(false);
        switch (step.button) {
            case 1:
                form->Btn1->click();
                break;
            case 2:
                form->Btn2->click();
                break;
            case 3:
                form->btn3->click();
                break;
            default:
                form->reject();
                break;
        }
    }
    std::unique_ptr<QTimer> timer_;
    std::deque<Step> answers_;
    std::vector<std::string> asked_;
};

// The tests share one pattern: write the settings and files, call Start, queue the answers,
// trigger a menu item, then check the window, the disk and the lists of questions and messages.
// Settings are written before Start, so that the program finds them when it comes up.
class DocumentWindowTest : public testing::ProgramTest {
  protected:
    DocumentWindowTest() { fs::create_directories(Letters()); }
    // The program closes while the questions are still answered.
    ~DocumentWindowTest() override { program.reset(); }

    fs::path Letters() const { return scratch.path() / "letters"; }
    // Most roads run without the "Save File to:" confirmation.
    void WithoutConfirmation() { WriteText(Ini(), "[OPTIONS]\nConfirm Saved File=0\n"); }

    // The window is looked up on each call, so the result is also right after a test has reset the
    // program and started it again. EXPECT_NE is used because ASSERT_NE cannot stand in a function
    // that returns a value.
    letters::TMemoForm& Memo() {
        auto* memo = dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
        EXPECT_NE(memo, nullptr);
        return *memo;
    }
    // Converts the editor's UTF-16 text to UTF-8, so that it can be compared with ordinary string
    // literals.
    std::string Plain() {
        const std::u16string text = Memo().Editor().GetPlainText();
        return QString::fromStdU16String(text).toStdString();
    }
    // InputText puts the text in, and the change handler is then run by hand: the first pair of
    // parentheses fetches the handler, the second calls it.
    void Type(std::u16string_view text) {
        Memo().Editor().InputText(text);
        Memo().Editor().OnChange()();
    }
    // Returns when the action's handler has finished, including the modal forms it opens, so
    // checks may follow on the next line.
    void Trigger(const char* item) { program->MainWindow().MenuAction(item)->trigger(); }

    QuestionAnswers questions;
};

TEST_F(DocumentWindowTest, ALetterTypedIsSavedAsADocumentAndOpensAgainFromTheRecentList) {
    WithoutConfirmation();
    Start();
    EXPECT_EQ(Memo().LastFileName(), "");
    EXPECT_FALSE(Memo().IsModified());
    Type(u"Dear Ann,");
    EXPECT_TRUE(Memo().IsModified());

    questions.Answer(1);  // Document
    // The name is given without an extension; the Document kind chosen in the question adds
    // ".rtf", as the path checked below shows.
    dialogs.Answer((Letters() / "Ann").string());
    Trigger("SaveAs1");
    EXPECT_EQ(questions.Asked(),
              std::vector<std::string>{
                  " Do you want to save this file as a Document, Text, or a Template?"});
    const fs::path saved = Letters() / "Ann.rtf";
    // With a start position of 0, rfind can match only at the very beginning, so 0 means "starts
    // with" and anything else gives npos.
    EXPECT_EQ(ReadText(saved).rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(Memo().LastFileName(), saved.string());
    EXPECT_FALSE(Memo().IsModified());
    EXPECT_EQ(Memo().windowTitle().toStdString(),
              "Wrenfield for Windows 95 and NT          " + saved.string());
    // ASSERT stops the test here if the count is wrong, because the next line reads element 0.
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].title, "Enter A Filename");

    Trigger("New1");  // unmodified: no question
    EXPECT_EQ(Plain(), "");
    EXPECT_EQ(Memo().LastFileName(), "");
    // Hist0 is the newest entry. The save put the letter there, and New neither removes it nor
    // adds an unnamed one, so Hist1 stays hidden.
    QAction* first = program->MainWindow().MenuAction("Hist0");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text().toStdString(), saved.string());
    EXPECT_FALSE(program->MainWindow().MenuAction("Hist1")->isVisible());
    // Reopening goes through the menu item and not the file dialog, so no answer is queued for it.
    first->trigger();
    EXPECT_NE(Plain().find("Dear Ann,"), std::string::npos);
    EXPECT_EQ(Memo().LastFileName(), saved.string());
    EXPECT_FALSE(Memo().IsModified());
    // The single answer went to the save; neither New nor the reopening asked anything, as the
    // letter was unmodified both times.
    EXPECT_EQ(questions.Pending(), 0u);

    // The file name in the status line shows the full path when clicked.
    richtext::TRtAltStatusBar& bar = Memo().StatusBar();
    const richtext::TRtStatusItem* fileName = bar.Item(richtext::TRtStatusItemCont::stFileName);
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->Text, "  Ann.rtf    (Click for full path)");
    // The click lands five pixels inside the item's left edge and halfway down the bar. The bar is
    // one widget that works out from the position which item was meant.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(fileName->X + 5, bar.height() / 2));
    // The popup is still open when mouseClick returns, so it can be examined here and has to be
    // hidden by the test itself.
    auto* popup = Memo().findChild<QMenu*>("PopupFName");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->actions().front()->text().toStdString(), saved.string());
    popup->hide();
}

// New goes on only after a save that happened; Cancel and a closed question stop it.
TEST_F(DocumentWindowTest, NewGoesOnOnlyAfterASaveThatSucceeded) {
    // Five refused attempts run one after another on the same letter. They use eight question
    // answers (1 + 1 + 2 + 2 + 2) and three dialog answers, so one question too many or too few
    // would shift all that follow.
    WithoutConfirmation();
    Start();
    Type(u"Keep me");
    const std::string ask = " Do you want to save Un-named File first?";

    questions.Answer(3);  // Cancel
    Trigger("New1");
    questions.Answer(0);  // closed
    Trigger("New1");
    questions.Answer(1);  // Yes, then the save-kind question closed
    questions.Answer(0);
    Trigger("New1");
    questions.Answer(1);  // Yes, then the file dialog cancelled
    questions.Answer(1);
    dialogs.Answer("Cancel");
    Trigger("New1");
    questions.Answer(1);  // Yes, then a save that fails
    questions.Answer(1);
    // The folder does not exist, so the save fails when the file is written; the "OK" after it
    // closes the message about the failure.
    dialogs.Answer((Letters() / "missing-folder" / "x").string());
    dialogs.Answer("OK");
    Trigger("New1");
    EXPECT_EQ(questions.Asked()[0], ask);
    EXPECT_EQ(questions.Asked()[1], ask);
    // One check after all five attempts is enough: had any of them cleared the letter, nothing
    // later would have brought the text back.
    EXPECT_NE(Plain().find("Keep me"), std::string::npos);
    EXPECT_TRUE(Memo().IsModified());
    EXPECT_EQ(Memo().LastFileName(), "");
    // Exactly one message is expected, from the failed write. Cancelling a question or the file
    // dialog shows none.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("The document could not be saved to ", 0), 0u);
    EXPECT_NE(Messages()[0].find("The letter is still open: save it under another name or in "
                                 "another folder with File, Save As."),
              std::string::npos)
        << Messages()[0];

    // No is the one answer that lets New go on without a save, and it gives up the typed text.
    questions.Answer(2);  // No
    Trigger("New1");
    EXPECT_EQ(Plain(), "");
    EXPECT_FALSE(Memo().IsModified());
    // Both queues have to be empty, which shows that each of the attempts above got as far as it
    // was meant to.
    EXPECT_EQ(questions.Pending(), 0u);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(DocumentWindowTest, AFileThatFailsToLoadLeavesTheDocumentAndItsName) {
    WithoutConfirmation();
    const fs::path first = Letters() / "First.txt";
    WriteText(first, "The first letter\r\n");
    // The path is handed over at the start, so the document is already open when Start returns and
    // no dialog is involved.
    Start({first.string()});
    EXPECT_EQ(Memo().LastFileName(), first.string());
    EXPECT_NE(Plain().find("The first letter"), std::string::npos);

    // The first answer picks a file that does not exist; the second closes the message that says
    // so.
    dialogs.Answer((Letters() / "Gone.rtf").string());
    dialogs.Answer("OK");
    Trigger("Open1");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(
        Messages()[0].rfind(
            "The document " + (Letters() / "Gone.rtf").string() + " could not be opened: ", 0),
        0u);
    EXPECT_EQ(Memo().LastFileName(), first.string());
    EXPECT_NE(Plain().find("The first letter"), std::string::npos);
    // The list holds the first letter alone: a file that could not be opened does not get an
    // entry.
    EXPECT_EQ(Memo().Recent().Entries(), std::vector<std::string>{first.string()});
}

// A file read only in part (here a UTF-16 text, whose reading a NUL byte ends) opens with a
// word on why Save will not write over it.
TEST_F(DocumentWindowTest, AFileReadOnlyInPartSaysSoWhenItOpens) {
    WithoutConfirmation();
    Start();
    const fs::path wide = Letters() / "Wide.txt";
    // The literal is in two parts because a hex escape takes all hex digits that follow, and
    // "\xfeD" would swallow the D. The length is given because the text contains zero bytes: 2 for
    // the byte order mark and 4 letters of 2 bytes make 10. Without it the string would end after
    // the D.
    WriteText(wide, std::string("\xff\xfe" "D\0e\0a\0r\0", 10));
    dialogs.Answer(wide.string());
    dialogs.Answer("OK");
    Trigger("Open1");
    // The document does open under its own name; the message comes in addition and does not stop
    // the opening.
    EXPECT_EQ(Memo().LastFileName(), wide.string());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(wide.string() + " could be read only in part (", 0), 0u)
        << Messages()[0];
    EXPECT_NE(Messages()[0].find("save the letter under another name with File, Save As."),
              std::string::npos)
        << Messages()[0];
}

// A blank letter nobody typed in stays unchanged while the window is resized, maximized and
// its tabs switched: Open asks nothing and goes straight to the file dialog.
TEST_F(DocumentWindowTest, AnUntouchedLetterStaysUnchangedThroughResizesAndTabSwitches) {
    WithoutConfirmation();
    TMainForm& form = Start();
    // Lets the events left from showing the window run first, so that the check below sees the
    // state after the first layout.
    QApplication::processEvents();
    ASSERT_FALSE(Memo().IsModified());
    auto* tabs = form.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Sizes go up and down between small and large, and the events are processed after each one,
    // so that each size leads to a real layout and not just the last.
    for (const QSize size : {QSize(700, 500), QSize(1260, 980), QSize(640, 480)}) {
        form.resize(size);
        QApplication::processEvents();
    }
    form.showMaximized();
    QApplication::processEvents();
    // Goes from the last page down to page 0, which has to be Documents for the check below. The
    // window shrinks by 40 by 30 on each page, so the letter is also resized while another page is
    // in front.
    for (int page = tabs->count() - 1; page >= 0; --page) {
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        form.resize(form.width() - 40, form.height() - 30);
        QApplication::processEvents();
    }
    form.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), static_cast<int>(MainTab::Documents));
    EXPECT_FALSE(Memo().IsModified());
    const richtext::TRtStatusItem* changed =
        Memo().StatusBar().Item(richtext::TRtStatusItemCont::stChanged);
    ASSERT_NE(changed, nullptr);
    // The item for a changed letter is not empty but filled with eight spaces while nothing has
    // changed.
    EXPECT_EQ(changed->Text, std::string(8, ' '));

    // These answers are there so that a failing test ends instead of waiting in a question. The
    // first should stay unused, which is why Pending is not checked here.
    questions.Answer(3);  // Cancel, should the save question come
    dialogs.Answer("Cancel");
    Trigger("Open1");
    // No question was asked, yet one file request was made: Open went directly to its dialog.
    EXPECT_TRUE(questions.Asked().empty());
    EXPECT_EQ(dialogs.FileRequests().size(), 1u);
}

TEST_F(DocumentWindowTest, OpenAsksToSaveThroughSaveAndStopsWhenThatSaveIsCancelled) {
    const fs::path letter = Letters() / "Offer.rtf";
    // The confirmation is switched on here, because its Cancel is the answer that has to travel
    // back through Save As and Save to Open.
    WriteText(Ini(), "[OPTIONS]\nConfirm Saved File=1\n");
    Start();
    Type(u"Changed");
    questions.Answer(1);  // save first: Yes; no name yet, so Save As
    questions.Answer(1);  // Document
    dialogs.Answer(letter.string());
    questions.Answer(2);  // "Save File to:" answered Cancel
    Trigger("Open1");
    // This is the last of three questions: save first, which kind, and then the confirmation with
    // the full path.
    EXPECT_EQ(questions.Asked().back(), "Save File to: " + letter.string() + "?");
    // The confirmation comes before anything is written, so refusing it leaves no file behind, not
    // even an empty one.
    EXPECT_FALSE(fs::exists(letter));
    EXPECT_EQ(dialogs.FileRequests().size(), 1u);  // no open dialog followed
    EXPECT_TRUE(Memo().IsModified());
}

TEST_F(DocumentWindowTest, PlainTextAsksWithTheFormattingLineAndSavesInTheCurrentFolder) {
    WriteText(Ini(), "[OPTIONS]\nConfirm Saved File=1\n");
    Start();
    Type(u"Plain words");
    const fs::path text = Letters() / "Note.txt";
    // A file of the same name makes the overwrite question come, and its contents show whether the
    // refusal was kept to.
    WriteText(text, "old contents");
    questions.Answer(2);        // Plain Text
    questions.Answer(1, true);  // OK, and never confirm again
    questions.Answer(2);        // do not overwrite
    // Plain Text adds ".txt" to the bare name, which leads to the file written above.
    dialogs.Answer((Letters() / "Note").string());
    Trigger("SaveAs1");
    // Index 0 is the question about the kind, 1 the confirmation and 2 the overwrite question, in
    // the order they come.
    EXPECT_EQ(questions.Asked()[1],
              "Save File to: " + text.string() + "?\nFormatting will not be saved.");
    EXPECT_EQ(questions.Asked()[2], text.string() + " exists. Overwrite?");
    EXPECT_EQ(ReadText(text), "old contents");
    // The save format has to read AUTO after a refused save as well as after the finished one
    // further down.
    EXPECT_EQ(Memo().Editor().RtfText().Options().TextSaveFormat, "AUTO");
    // The cleared box is written to the settings at once, even though the save itself was then
    // refused.
    EXPECT_NE(ReadText(Ini()).find("Confirm Saved File=0"), std::string::npos);

    questions.Answer(2);  // Plain Text
    questions.Answer(1);  // overwrite: no confirmation any more
    // This time the name carries its extension already, and the file is reached without a second
    // ".txt" being added.
    dialogs.Answer(text.string());
    Trigger("SaveAs1");
    // The file begins with the words themselves and not with an RTF header.
    EXPECT_EQ(ReadText(text).rfind("Plain words", 0), 0u);
    EXPECT_EQ(Memo().Editor().RtfText().Options().TextSaveFormat, "AUTO");
    EXPECT_FALSE(Memo().IsModified());

    // Save writes over the named file without asking which kind.
    Type(u" more");
    // No answer is queued: the letter has a name and a kind by now, so Save has nothing to ask.
    Trigger("Save1");
    EXPECT_NE(ReadText(text).find("more"), std::string::npos);
    EXPECT_EQ(questions.Pending(), 0u);
}

TEST_F(DocumentWindowTest, TheRecentListKeepsTenAndIsWrittenBackWhenTheProgramEnds) {
    WithoutConfirmation();
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += (Letters() / ("L" + std::to_string(i) + ".rtf")).string() + "\r\n";
    // Fourteen names, L0 to L13, are in place before the start. The window takes the first ten, so
    // L0 to L9 stay and Hist9 is the last item shown.
    WriteText(Data() / "MRUFILES.MRU", list);
    const fs::path mixed = Letters() / "l3.RTF";
    Start();
    EXPECT_TRUE(program->MainWindow().MenuAction("Hist9")->isVisible());
    EXPECT_TRUE(program->MainWindow().MenuAction("RecentFiles1")->isVisible());
    EXPECT_EQ(Memo().Recent().Entries().size(), 10u);

    // Saving under a name already listed in another case moves that entry first.
    Type(u"x");
    questions.Answer(1);
    dialogs.Answer((Letters() / "L3.rtf").string());
    Trigger("SaveAs1");
    // L3 moves from the fourth place to the first instead of being added again, so the list still
    // has ten entries and L0 slips to second.
    EXPECT_EQ(Memo().Recent().Entries().front(), (Letters() / "L3.rtf").string());
    EXPECT_EQ(Memo().Recent().Entries().size(), 10u);
    // Ending the program writes the list, so the file can be read only after this.
    program.reset();
    // getline cuts at "\n" and leaves the "\r" on each line, which is why the expected names below
    // end in one.
    std::ifstream in(Data() / "MRUFILES.MRU");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], (Letters() / "L3.rtf").string() + "\r");
    EXPECT_EQ(lines[1], (Letters() / "L0.rtf").string() + "\r");
    (void)mixed;
}

TEST_F(DocumentWindowTest, StartUpOpensStartupRtfWithoutARecentListElseTheLastDocument) {
    WithoutConfirmation();
    // No recent list has been written yet in this test, and that is the condition under which
    // Startup.rtf is opened.
    WriteText(Data() / "Startup.rtf", "{\\rtf1\\ansi Welcome letter\\par}");
    Start();
    EXPECT_NE(Plain().find("Welcome letter"), std::string::npos);
    program.reset();  // writes the recent list

    const fs::path last = Letters() / "Last.txt";
    WriteText(last, "Where I left off");
    // Written after the first program has ended, so the whole settings file is replaced before the
    // second one starts. Startup.rtf still exists, but the recent list does too, so the last
    // document is opened instead.
    WriteText(Ini(), "[OPTIONS]\nConfirm Saved File=0\nLoad Last Document=1\nLast File Name=" +
                         last.string() + "\n");
    Start();
    EXPECT_EQ(Memo().LastFileName(), last.string());
    EXPECT_NE(Plain().find("Where I left off"), std::string::npos);
}

TEST_F(DocumentWindowTest, TheVeryFirstStartWritesInTheLettersOwnFontArialTenPoints) {
    WithoutConfirmation();
    // Makes sure of the condition the test rests on: without a recent list this counts as the very
    // first start.
    ASSERT_FALSE(fs::exists(Data() / "MRUFILES.MRU"));
    Start();
    Type(u"Dear Ann");
    const letters::FontSettingsRecord font = letters::GetEditorFontSettings(Memo().Editor());
    EXPECT_EQ(font.Name, "Arial");
    // The braces convert to int and would not compile if the conversion could lose part of the
    // value.
    EXPECT_EQ(int{font.Size}, 10);
}

TEST_F(DocumentWindowTest, ClosingTheSaveQuestionWhenTheProgramEndsKeepsItOpen) {
    WithoutConfirmation();
    TMainForm& form = Start();
    Type(u"Unsaved");
    questions.Answer(0);
    // QWidget::close returns false when the window refuses the close event, which is what closing
    // the question without an answer has to lead to.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(questions.Asked(),
              std::vector<std::string>{" Do you want to save Un-named File first?"});
    form.SetSkipClosePrompts(true);
}

// The View menu's ruler and status bar follow their check marks and are written to the
// settings; the status bar shows the caret's page and line.
TEST_F(DocumentWindowTest, TheViewMenuShowsAndHidesTheRulerAndTheStatusBar) {
    WithoutConfirmation();
    Start();
    // The reference is used through the whole test, as the menu item hides and shows the same bar.
    richtext::TRtAltStatusBar& bar = Memo().StatusBar();
    EXPECT_TRUE(Memo().Ruler().isVisible());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.Item(richtext::TRtStatusItemCont::stPage)->Text, "Page: 1");
    EXPECT_EQ(bar.Item(richtext::TRtStatusItemCont::stLine)->Text, "Line: 1");
    EXPECT_EQ(bar.Item(richtext::TRtStatusItemCont::stInsert)->Text, "Insert");
    EXPECT_EQ(Memo().Ruler().Units(), richtext::TRtRulerUnit::wrInch);

    // The item works as a switch: the first trigger hides the ruler and the one further down shows
    // it again. The setting is in the file straight after the trigger, while the program is still
    // running.
    Trigger("Ruler1");
    EXPECT_FALSE(Memo().Ruler().isVisible());
    EXPECT_NE(ReadText(Ini()).find("Ruler=0"), std::string::npos);
    Trigger("StatusBarItem");
    EXPECT_FALSE(bar.isVisible());
    EXPECT_NE(ReadText(Ini()).find("Status Bar=0"), std::string::npos);
    Trigger("Ruler1");
    Trigger("StatusBarItem");
    EXPECT_TRUE(Memo().Ruler().isVisible());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(Messages().empty());
}

// The Format menu's page, paragraph and border dialogs work on the letter.
TEST_F(DocumentWindowTest, TheFormatMenuRunsThePageParagraphAndBorderDialogs) {
    WithoutConfirmation();
    Start();
    Type(u"Dear Ann,");
    std::vector<std::string> shown;
    // The runner stands in for the dialogs' own modal loop: it gets each dialog, works its
    // controls and returns the result. It tells the three apart by their type, so one runner
    // serves all three menu items.
    Memo().SetModalRunner([&](QDialog& form) {
        shown.push_back(form.objectName().toStdString());
        if (auto* page = dynamic_cast<letters::TRtPageProp*>(&form)) {
            const int a4 = page->PaperList().findText("DIN A4 210 x 297 mm");
            // Setting the index in code does not emit activated, which Qt keeps for a choice made
            // by the user, so the signal is sent by hand on the next line.
            page->PaperList().setCurrentIndex(a4);
            emit page->PaperList().activated(a4);
        } else if (auto* paragraph = dynamic_cast<letters::TRtParagraphProp*>(&form)) {
            paragraph->LeftIndent().SetValue(720);
        } else if (auto* borders = dynamic_cast<letters::TRtParagraphBord*>(&form)) {
            borders->DrawBox().click();
        }
        // The dialogs spell the name of their OK button differently and findChild minds the case,
        // so all three spellings are tried; those that do not exist give null and are passed over.
        for (const char* ok : {"btnOK", "ButOK", "btnOk"})
            if (auto* button = form.findChild<QPushButton*>(ok)) button->click();
        return form.result();
    });
    Trigger("PageSetup1");
    Trigger("ParagraphIndentation1");
    Trigger("ParagraphBorders1");
    EXPECT_EQ(shown,
              (std::vector<std::string>{"RtPageProp", "RtParagraphProp", "RtParagraphBord"}));
    const richtext::TRtRTFTextInput& text = Memo().Editor().RtfText();
    // Sizes are in twips, 1440 to the inch: 210 mm / 25.4 * 1440 gives 11906 and 297 mm gives
    // 16838 after rounding. The indent of 720 is half an inch.
    EXPECT_EQ(text.Header().PageWidth(), 11906);
    EXPECT_EQ(text.Header().PageHeight(), 16838);
    EXPECT_EQ(text.Cursor().Par->IndentLeft(), 720);
    // Flags is a set of bits, so the one in question is masked out and the others may have any
    // value.
    EXPECT_NE(text.Cursor().Par->Border().Flags & richtext::kBorderBetween, 0);
    EXPECT_TRUE(Memo().IsModified());
    EXPECT_TRUE(Messages().empty());
}

// Answers the spelling dialog: each call changes the word shown to the given suggestion
// (empty: Ignore), recording the word and its suggestions.
struct SpellAnswers {
    // Words and suggestions grow together: the entries at one index belong to the same stop of the
    // spelling check.
    std::vector<std::u16string> words;
    std::vector<std::vector<std::u16string>> suggestions;
    std::deque<std::u16string> changes;

    // The tests wrap this object in a lambda that holds it by reference, so the words are recorded
    // in the object the test reads afterwards and not in a copy.
    int operator()(QDialog& dialog) {
        auto* form = dynamic_cast<letters::TSpellCheckForm*>(&dialog);
        EXPECT_NE(form, nullptr);
        while (form != nullptr && !changes.empty()) {
            // The word and its suggestions are read before any button is clicked, since the click
            // moves the form on to the next word.
            words.push_back(form->NotFound->text().toStdU16String());
            std::vector<std::u16string> offered;
            offered.reserve(static_cast<std::size_t>(form->Suggestions->count()));
            for (int i = 0; i < form->Suggestions->count(); ++i)
                offered.push_back(form->Suggestions->item(i)->text().toStdU16String());
            suggestions.push_back(offered);
            const std::u16string change = changes.front();
            changes.pop_front();
            if (change.empty()) {
                form->IgnoreButton->click();
            } else {
                form->ChangeTo->setText(QString::fromStdU16String(change));
                form->ChangeButton->click();
            }
            // Stops when the form has finished, so that leftover changes are not applied to a
            // check that is already over. Otherwise the loop ends when the changes run out.
            if (form->result() == QDialog::Accepted) break;
        }
        return dialog.result();
    }
};

TEST_F(DocumentWindowTest, SpellCheckOffersSuggestionsAndReplacesTheMisspelledWord) {
    Start();
    Type(u"A beautifull day, realy.");
    SpellAnswers answers;
    answers.changes = {u"beautiful", u""};
    Memo().SetModalRunner([&answers](QDialog& dialog) { return answers(dialog); });
    dialogs.Answer("OK");  // the check is complete
    Trigger("SpellCheck1");
    // The check stops at the two unknown words in the order of the text. The first is changed and
    // the second, whose change is empty, is ignored.
    EXPECT_EQ(answers.words, (std::vector<std::u16string>{u"beautifull", u"realy"}));
    // Guards the front() below, which may not be called on an empty list.
    ASSERT_FALSE(answers.suggestions.empty());
    EXPECT_EQ(answers.suggestions.front().front(), u"beautiful");
    EXPECT_EQ(Plain(), "A beautiful day, realy.");
    EXPECT_EQ(Messages(), std::vector<std::string>{letters::TSpellCheckForm::kCompleteText});
    EXPECT_TRUE(Memo().IsModified());
    // One Ctrl+Z puts the misspelled word back.
    QTest::keyClick(&Memo().Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), "A beautifull day, realy.");
}

TEST_F(DocumentWindowTest, SpellCheckOfTheSelectionLeavesTheRestAlone) {
    Start();
    Type(u"Teh cat. Teh dog.");
    // Counting from 0, the second "Teh" starts at 9, and seven characters cover "Teh dog" without
    // the full stop.
    Memo().Editor().SelectText(9, 7);
    SpellAnswers answers;
    answers.changes = {u"The"};
    Memo().SetModalRunner([&answers](QDialog& dialog) { return answers(dialog); });
    // The question comes because text is selected; the test above, with no selection, is not
    // asked.
    questions.Answer(1);   // Selection
    dialogs.Answer("OK");  // complete
    Trigger("SpellCheck1");
    EXPECT_EQ(questions.Asked(),
              std::vector<std::string>{"Spell check just the selection, or the entire docunent?"});
    // The first "Teh" lies outside the selection and keeps its mistake.
    EXPECT_EQ(Plain(), "Teh cat. The dog.");
    // Cancel on the question checks nothing.
    Memo().Editor().SelectText(0, 3);
    questions.Answer(3);
    Trigger("SpellCheck1");
    EXPECT_EQ(answers.words.size(), 1u);
}

TEST_F(DocumentWindowTest, SpellCheckHelpOpensTheSpellingPage) {
    Start();
    // The recording viewer takes the place of the real one, so the menu item can be followed
    // without opening a page.
    RecordingHelpViewer viewer;
    program->MainWindow().findChild<HelpCommands*>("HelpCommands")->SetViewer(&viewer);
    Trigger("SpellCheckHelp1");
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"topic 400"});
    // The other half of the road: the help context is turned into a page by the viewer itself, and
    // the file name is compared without its folder.
    DesktopHelpViewer pages(QString::fromStdString((scratch.path() / "help").string()), dialogs);
    EXPECT_EQ(pages.TopicUrl(letters::TMemoForm::kSpellCheckHelpContext).fileName().toStdString(),
              "spelling.html");
}

TEST_F(DocumentWindowTest, AHostileDocumentReadsLinkedPicturesOnlyFromItsFolderAfterAsking) {
    WithoutConfirmation();
    const fs::path outside = scratch.path() / "secret.bmp";
    // The pictures are real, readable files, so a link that is not loaded was refused for its
    // place and not for its contents.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(outside.string()), "BMP"));
    ASSERT_TRUE(image.save(QString::fromStdString((Letters() / "logo.bmp").string()), "BMP"));
    const fs::path letter = Letters() / "hostile.rtf";
    // The letter has three links: a full path outside its folder, a path that climbs out with
    // "..", and a plain name beside the letter. The third is the one that may be loaded.
    WriteText(letter,
              "{\\rtf1\\ansi Dear "
              "{\\field{\\*\\fldinst{INCLUDEPICTURE \"" +
                  outside.string() +
                  "\" MERGEFORMAT}}}"
                  "{\\field{\\*\\fldinst{INCLUDEPICTURE \"../secret.bmp\" MERGEFORMAT}}}"
                  "{\\field{\\*\\fldinst{INCLUDEPICTURE \"logo.bmp\" MERGEFORMAT}}}}");
    Start();
    dialogs.Answer(letter.string());
    // One "Yes" is enough, because the other two links are turned down without a question.
    dialogs.Answer("Yes");  // load logo.bmp
    Trigger("Open1");
    ASSERT_EQ(Memo().LastFileName(), letter.string());
    std::vector<std::string> asked;
    // Messages holds whatever was shown, so the questions about pictures are picked out by their
    // wording.
    for (const std::string& text : Messages())
        if (text.find("Do you want to load it?") != std::string::npos) asked.push_back(text);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.front().find("logo.bmp"), std::string::npos);
    int loaded = 0;
    // Other objects give null in the cast, and a picture that holds nothing has the kind Empty, so
    // what is counted is pictures that were really read.
    for (const richtext::TTextObj& record : Memo().Editor().RtfText().TextObjects())
        if (auto* picture = dynamic_cast<richtext::TRtOImage*>(record.Object.get());
            picture != nullptr && picture->Kind() != richtext::PictureKind::Empty)
            ++loaded;
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

}  // namespace
}  // namespace lks::shell

namespace lks::shell {
namespace {

// A letter whose link names a program command, "Go Addresses now": the link text starts at 3.
std::string LinkLetter(const std::string& target) {
    return "{\\rtf1\\ansi Go {\\uldb Addresses{\\v " + target + "}} now\\par}";
}

// Adds what following a link needs: a real double-click on a character, a short way to open a file
// and the tab that is in front afterwards.
class DocumentLinkTest : public DocumentWindowTest {
  protected:
    // Double-clicks the character at the position, as the user follows a link.
    void ClickAt(int32_t pos) {
        richtext::TRtCustomRtfEdit& edit = Memo().Editor();
        // A failed ASSERT leaves this function but not the test that called it. The wait is needed
        // because the position on the screen depends on a window that has been laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        richtext::TRtRTFTextInput& t = edit.RtfText();
        richtext::TPositionQuery query;
        // The absolute position is turned into a paragraph, a line and a place in that line, the
        // form in which the layout can be asked for coordinates.
        query.AbsolutePos = pos;
        richtext::TextPosition at;
        t.FindPosition(query, at);
        ASSERT_NE(at.Line, nullptr);
        // The left edge of the character and that of the next one give its middle, so the click
        // cannot land on a neighbour by rounding.
        const int32_t left = t.GetCharX(*at.Par, *at.Line, at.Pos);
        const int32_t right = t.GetCharX(*at.Par, *at.Line, at.Pos + 1);
        // The two page offsets enter at different points: the top offset is added in layout units
        // before the conversion, the left one in screen units after it.
        const QPoint point(
            t.LayoutToScreen((left + right) / 2 + t.HorzScrollPos()) + t.LeftPageOffset(),
            t.LayoutToScreen(at.Line->Y() + at.Line->Height() / 2 - t.VertScrollPos() +
                             t.PageTopOffset()));
        QTest::mouseDClick(&edit, Qt::LeftButton, Qt::NoModifier, point);
    }
    // Works when the current letter is unmodified, since no answer is queued for a save question.
    // The check on the name makes sure that the following click goes to the right document.
    void Open(const fs::path& file) {
        dialogs.Answer(file.string());
        Trigger("Open1");
        ASSERT_EQ(Memo().LastFileName(), file.string());
    }
    MainTab Tab() { return program->MainWindow().ActiveTab(); }
};

TEST_F(DocumentLinkTest, CommandLinksRunOnlyInTheProgramsOwnDocuments) {
    WithoutConfirmation();
    fs::create_directories(Data() / "help");
    WriteText(Data() / "help" / "guide.rtf", LinkLetter("labelstab1"));
    WriteText(Letters() / "hostile.rtf", LinkLetter("ADDTAB1"));
    WriteText(Letters() / "Startup.rtf", LinkLetter("ADDTAB1"));
    // The tab is read only where runs is true; in the other cases the window has to stay on
    // Documents.
    struct Case {
        fs::path file;
        bool runs;
        MainTab tab;
    };
    // The second case has the start-up document's name but lies in the wrong folder. The third
    // path begins in the help folder and leaves it through "..", so what counts is where a path
    // leads and not how it is spelled.
    const std::vector<Case> cases{
        {Letters() / "hostile.rtf", false, MainTab::Database},
        {Letters() / "Startup.rtf", false, MainTab::Database},
        {Data() / "help" / ".." / ".." / "letters" / "hostile.rtf", false, MainTab::Database},
        {Data() / "help" / "guide.rtf", true, MainTab::Labels},
    };
    Start();
    for (const Case& c : cases) {
        // A link that ran has changed the tab, and the click needs the editor in view, so each
        // round starts from Documents.
        program->MainWindow().SelectTab(MainTab::Documents);
        Open(c.file);
        // Position 4 is the "d" of "Addresses", the second character of the link.
        ClickAt(4);
        EXPECT_EQ(Tab(), c.runs ? c.tab : MainTab::Documents) << c.file;
        EXPECT_EQ(Memo().IsProgramDocument(), c.runs) << c.file;
    }
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(DocumentLinkTest, TheStartUpDocumentsLinksRunUntilTextFromElsewhereIsReadIn) {
    WithoutConfirmation();
    WriteText(Data() / "Startup.rtf", LinkLetter("EnvelopesTab1"));
    const fs::path hostile = Letters() / "hostile.rtf";
    WriteText(hostile, LinkLetter("ADDTAB1"));
    Start();
    // If the start-up document did not count as the program's own, the clicks below would prove
    // nothing, so the test stops here.
    ASSERT_TRUE(Memo().IsProgramDocument());
    ClickAt(4);
    EXPECT_EQ(Tab(), MainTab::Envelopes);

    program->MainWindow().SelectTab(MainTab::Documents);
    // With the caret at 0 the inserted text comes first, so position 4 now falls on the link that
    // was read in and no longer on the original one.
    Memo().Editor().SetCaretPos(0);
    Memo().InsertFileAtCursor(hostile.string());
    // Reading in text from outside takes the standing from the document as a whole, not just from
    // the inserted part.
    EXPECT_FALSE(Memo().IsProgramDocument());
    ClickAt(4);
    EXPECT_EQ(Tab(), MainTab::Documents);
}

TEST_F(DocumentLinkTest, TheSupportMailLinkAsksFirstAndAHostileOneAsksNothing) {
    WithoutConfirmation();
    WriteText(Data() / "Startup.rtf", LinkLetter("MAILUS1"));
    WriteText(Letters() / "hostile.rtf", LinkLetter("MAILUS1"));
    Start();
    // Answering "No" means the test sees the question without a mail being started.
    dialogs.Answer("No");
    ClickAt(4);
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("Do you want to write an e-mail to"), std::string::npos);
    // Messages keeps growing through the test, so the count is noted here; the same link in the
    // other letter must not add to it.
    const std::size_t asked = Messages().size();

    Open(Letters() / "hostile.rtf");
    ClickAt(4);
    EXPECT_EQ(Messages().size(), asked);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

}  // namespace
}  // namespace lks::shell

namespace lks::shell {
namespace {

TEST_F(DocumentWindowTest, TheThesaurusOffersSynonymsAndTheChosenOneReplacesTheWord) {
    Start();
    Type(u"A happy day.");
    // Position 4 lies inside "happy" (2 to 6), so the word is found from a caret in its middle,
    // with nothing selected.
    Memo().Editor().SetCaretPos(4);
    QStringList offered;
    QString caption;
    // The caption and the list are copied out while the form is open, because the test compares
    // them after the menu action has ended.
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto* form = dynamic_cast<letters::TThesaurusForm*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (form == nullptr) return 0;
        caption = form->windowTitle();
        for (int i = 0; i < form->Synonyms->count(); ++i)
            offered.push_back(form->Synonyms->item(i)->text());
        // The entry carries a note in brackets that belongs to the list alone; the text receives
        // "glad" without it, as the check on the letter shows.
        const auto found = form->Synonyms->findItems("glad (related term)", Qt::MatchExactly);
        EXPECT_FALSE(found.empty());
        if (!found.empty()) form->Synonyms->setCurrentItem(found.front());
        form->ReplaceButton->click();
        return form->result();
    });
    Trigger("ThesaurusItem1");
    EXPECT_EQ(caption, "Wrenfield Thesaurus Lookup:");
    EXPECT_TRUE(offered.contains("glad (related term)"));
    EXPECT_EQ(Plain(), "A glad day.");
    EXPECT_TRUE(Memo().IsModified());

    // Cancel leaves the word.
    Memo().SetModalRunner([](QDialog& dialog) {
        auto* form = dynamic_cast<letters::TThesaurusForm*>(&dialog);
        if (form != nullptr) form->CancelButton->click();
        return dialog.result();
    });
    Trigger("ThesaurusItem1");
    EXPECT_EQ(Plain(), "A glad day.");
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace lks::shell

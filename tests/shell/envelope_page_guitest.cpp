// The Envelopes tab's page in the program as it ships: the envelope chosen, the address box's
// commands, the print switches and the note stored with the envelope, items moved with the
// frame, and the layouts saved and loaded from the menus and the envelope buttons' pop-ups.
// The address data's and the engine's headers come before Qt's.
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include "shell/envelopes/envelope_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addresses/forms/edit_notes_form.h"
#include "letters/font_dialog.h"
#include "letters/font_settings.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/bitmap_resources.h"
#include "shell/core/globals.h"
#include "shell/envelopes/envelope_layout_form.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/my_stretch_move.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/main_form_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Component;
using testing::OnModal;
using Item = EnvelopePage::Item;

// Each test gets a running program with the Envelopes tab open. The tests drive it through handler
// names, widgets or the page's own methods, then compare three things: the record the page holds,
// the record read back from the envelope types file, and the settings file's text. The three
// pointers are borrowed from the running program and must not be deleted here.
class EnvelopePageTest : public testing::ProgramTest {
  protected:
    // The tab is selected and the pending events are handled before the page is looked up. The
    // fatal assertion keeps the test body from running with a null page.
    void SetUp() override {
        form = &Start();
        form->resize(900, 600);
        form->SelectTab(MainTab::Envelopes);
        QApplication::processEvents();
        page = FindEnvelopePage(*form);
        ASSERT_NE(page, nullptr);
        address = Component<QTextEdit>(*form, "AddressMemo");
    }
    Globals& G() { return form->Environment().globals; }
    // Reads the settings file again on each call, so a match shows that a command has already
    // written its setting to disk, not merely changed it in memory.
    std::string IniText() const { return lks::testing::ReadText(Ini()); }
    // The envelope types as stored in their file.
    labels::EnvelopeTypeRecord Stored(int number) {
        // A second, independent EnvelopeTypes is filled from disk, so the page's own records
        // cannot hide a missing save. It is reset to the defaults first, and those are what the
        // caller gets when no file has been written yet. The local dialogs object keeps this load
        // apart from the answers queued for the program.
        platform::ScriptedDialogs quiet;
        labels::EnvelopeTypes types(quiet);
        types.ResetEnvelopeTypes(G().MetricMode);
        if (!fs::exists(G().EnvelopeTypeFileName)) return types.Slot(number);
        types.LoadEnvelopeTypes(G().EnvelopeTypeFileName, G().MetricMode);
        return types.Slot(number);
    }
    // Setting plain text in a QTextEdit also drops its undo history, so a later undo in a test can
    // take back no more than what the test did after this call. It leaves the caret at the start,
    // hence the move to the end, where typing and Backspace act on the last line.
    void SetAddress(const QString& text) {
        address->setPlainText(text);
        address->moveCursor(QTextCursor::End);
    }
    // Types the answer into the next one-line input form and confirms it.
    static void AnswerInput(const QString& text) {
        // Call this before the command that opens the form: the form is modal, so the command does
        // not return until the form is closed. The text is captured by value because the handler
        // runs after this function has returned.
        OnModal<TInputDlgForm>([text](TInputDlgForm& input) {
            input.Edit1->setText(text);
            input.BitBtn1->click();
        });
    }

    TMainForm* form = nullptr;
    EnvelopePage* page = nullptr;
    QTextEdit* address = nullptr;
};

TEST_F(EnvelopePageTest, ChoosingAnEnvelopeMarksItsButtonAndLaysOutItsSize) {
    Component<QAbstractButton>(*form, "CatalogCMD")->click();
    EXPECT_EQ(G().CurrentEnvelopeNumber, 3);
    EXPECT_EQ(page->Current(), page->Types().Slot(3));
    EXPECT_EQ(Component<QAbstractButton>(*form, "CatalogCMD")->styleSheet(), "color: red;");
    EXPECT_TRUE(Component<QAbstractButton>(*form, "BusinessCMD")->styleSheet().isEmpty());
    const EnvelopePreviewLayout& layout = page->Layout();
    EXPECT_EQ(Component<QWidget>(*form, "pnlEnv")->width(), layout.face.width);
    // The preview is measured in pixels and the envelope's record in inches. The expected width
    // takes the same rounding step as the layout, since the bare product of scale and width need
    // not be a whole or even number.
    EXPECT_EQ(layout.face.width, NearestEven(layout.scale * page->Current().width));
    // The choice is expected in the settings file at once, while the program is still running.
    EXPECT_NE(IniText().find("WHICH ENVELOPE=3"), std::string::npos);
}

TEST_F(EnvelopePageTest, CaseCommandsConvertTheSelectionOrEveryLine) {
    struct Case {
        const char* handler;
        bool selectFirstWord;
        const char* expected;
    };
    // The first three cases have no selection and expect both lines converted. The last selects
    // positions 0 to 3, which is "ann", and expects "ANN" with the odd capitals in the rest of the
    // text left as they were.
    const Case cases[] = {
        {"UpperCaseCMDClick", false, "ANN SMITH\n10 ELM STREET"},
        {"LowerCaseCMDClick", false, "ann smith\n10 elm street"},
        {"MixedCaseCMDClick", false, "Ann Smith\n10 Elm Street"},
        {"UpperCaseCMDClick", true, "ANN smITH\n10 elM street"},
    };
    for (const Case& c : cases) {
        SetAddress("ann smITH\n10 elM street");
        if (c.selectFirstWord) {
            // textCursor() returns a copy, so the selection takes effect in the box once the copy
            // is handed back with setTextCursor. KeepAnchor holds the anchor at 0 while the
            // position goes to 3.
            QTextCursor cursor = address->textCursor();
            cursor.setPosition(0);
            cursor.setPosition(3, QTextCursor::KeepAnchor);
            address->setTextCursor(cursor);
        }
        form->RunCommand(c.handler);
        EXPECT_EQ(address->toPlainText().toStdString(), c.expected) << c.handler;
        // One undo has to bring the whole text back, so a command must change the box as a single
        // editing step. A command that used setPlainText would fail here, as that clears the
        // history.
        address->undo();  // Ctrl+Z in the box
        EXPECT_EQ(address->toPlainText(), "ann smITH\n10 elM street") << c.handler;
    }
}

TEST_F(EnvelopePageTest, ClearFromTheMenuKeepsTheNoteTheToolbarClearsIt) {
    auto* note = Component<QLineEdit>(*form, "edNote");
    G().EnvelopeNoteOperation = 1;  // the note stays when the address changes
    SetAddress("Ann Smith\n10 Elm Street");
    note->setText("URGENT");
    // The second argument is the action the command came from. Here it is the menu's item; the
    // call further down passes none and stands for the toolbar's button. The same handler treats
    // the note differently in the two cases.
    form->RunCommand("ClearCMDClick", form->MenuAction("ClearAddress1"));
    EXPECT_TRUE(address->toPlainText().isEmpty());
    EXPECT_EQ(note->text(), "URGENT");
    address->undo();
    EXPECT_EQ(address->toPlainText(), "Ann Smith\n10 Elm Street");

    SetAddress("Ann Smith");
    note->setText("URGENT");
    form->RunCommand("ClearCMDClick");  // the toolbar's button clears the note as well
    EXPECT_TRUE(address->toPlainText().isEmpty());
    EXPECT_TRUE(note->text().isEmpty());
}

TEST_F(EnvelopePageTest, PasteReplacesTheAddressAndCopyTakesTheSelectionOrAll) {
    SetAddress("Old Name");
    QApplication::clipboard()->setText("Ann Smith\n10 Elm Street\nSpringfield IL 62701-1234");
    form->RunCommand("PasteCMDClick");
    EXPECT_EQ(address->toPlainText(), "Ann Smith\n10 Elm Street\nSpringfield IL 62701-1234");
    // Pasting over the old address must count as one step: one undo gives "Old Name" and one redo
    // gives the three pasted lines again.
    address->undo();
    EXPECT_EQ(address->toPlainText(), "Old Name");
    address->redo();
    EXPECT_EQ(address->toPlainText(), "Ann Smith\n10 Elm Street\nSpringfield IL 62701-1234");
    // The ZIP+4 code is 5 digits, a hyphen and 4 digits, so 10 characters. Just that many are
    // compared, so anything the property holds after them does not matter to this test.
    EXPECT_EQ(Component<QLabel>(*form, "Barcode1")->property("Data").toString().left(10),
              "62701-1234");

    form->RunCommand("CopyAddresstoClipboard1Click");
    EXPECT_EQ(QApplication::clipboard()->text(), address->toPlainText());
    // With "Ann" selected, the same command that copied the whole address a moment ago must copy
    // those three characters alone.
    QTextCursor cursor = address->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    address->setTextCursor(cursor);
    form->RunCommand("CopyAddresstoClipboard1Click");
    EXPECT_EQ(QApplication::clipboard()->text(), "Ann");
}

TEST_F(EnvelopePageTest, TheBarCodeFollowsTheAddressAsItIsTyped) {
    // The envelope prints the bar code of the address box's lines, so the preview shows that
    // one, not the bar code of an address that was pasted before and then typed over.
    auto* barcode = Component<QLabel>(*form, "Barcode1");
    // The bar code switch has to be on for the rest of the test to mean anything, so it is checked
    // first.
    ASSERT_TRUE(Component<QCheckBox>(*form, "cbUsingBarcode")->isChecked());
    QApplication::clipboard()->setText("Ann Smith\n10 Elm Street\nSpringfield IL 62701");
    form->RunCommand("PasteCMDClick");
    ASSERT_EQ(barcode->property("Data").toString().toStdString(), "62701");

    address->setFocus();
    // Five Backspaces from the end of the pasted text remove exactly "62701". The last line is
    // then "Springfield IL " with no code in it, and the bar code's data must be empty rather than
    // keep the old digits.
    for (int i = 0; i < 5; ++i) QTest::keyClick(address, Qt::Key_Backspace);
    EXPECT_EQ(barcode->property("Data").toString().toStdString(), "");
    QTest::keyClicks(address, "98101");
    EXPECT_EQ(barcode->property("Data").toString().toStdString(), "98101");

    // Text set by the program, not typed, must reach the bar code too, and a ZIP+4 code replaces
    // the five digits typed before.
    SetAddress("Dan Ortiz\n9 Pier St\nSeattle WA 98101-2345");
    EXPECT_EQ(barcode->property("Data").toString().left(10).toStdString(), "98101-2345");
}

TEST_F(EnvelopePageTest, JustificationAlignsTheAddressAndIsStored) {
    form->RunCommand("CenterJustifyAddress2Click");
    // The alignment is read from the document's default text option, which covers the whole box
    // rather than one paragraph. The mask drops the vertical flags so that they cannot upset the
    // comparison. The stored numbers are 2 for centred and 1 for right.
    EXPECT_EQ(address->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_NE(IniText().find("Envelope Address Justification=2"), std::string::npos);
    form->RunCommand("RightJustifyAddress1Click");
    EXPECT_EQ(G().EnvelopeAddressJustification, 1);
    EXPECT_TRUE(form->MenuAction("RightJustifyAddress1")->isChecked());
}

TEST_F(EnvelopePageTest, TheSwitchesAreStoredWithTheEnvelopeAndInTheSettings) {
    auto* logo = Component<QCheckBox>(*form, "cbUsingLogo");
    ASSERT_TRUE(logo->isChecked());
    logo->click();
    EXPECT_FALSE(page->Current().printLogo);
    // Slot 1 is the Business envelope, the one in use when the program starts. The switch is
    // checked in the page's record, in the types file and in the settings, because each of them
    // could be missed by itself.
    EXPECT_FALSE(Stored(1).printLogo);
    EXPECT_FALSE(Component<QLabel>(*form, "pnlLogo")->isVisible());
    EXPECT_NE(IniText().find("Print Logo=0"), std::string::npos);

    Component<QCheckBox>(*form, "cbUsingReturn")->click();
    EXPECT_FALSE(Stored(1).printReturnAddress);
    EXPECT_TRUE(Component<QWidget>(*form, "pnlNoGood")->isVisible());

    // Another envelope keeps its own switches.
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
    // The logo box is ticked again for Personal although it was just switched off for Business and
    // "Print Logo=0" is in the settings. The box must therefore be filled from the chosen
    // envelope's record, and going back to Business must clear it.
    EXPECT_TRUE(logo->isChecked());
    Component<QAbstractButton>(*form, "BusinessCMD")->click();
    EXPECT_FALSE(logo->isChecked());
}

TEST_F(EnvelopePageTest, TheNoteIsStoredWithItsEnvelope) {
    auto* note = Component<QLineEdit>(*form, "edNote");
    auto* notes = Component<QComboBox>(*form, "NoteBox");
    const int urgent = notes->findText("URGENT");
    ASSERT_GE(urgent, 0);
    notes->setCurrentIndex(urgent);
    // QComboBox sends activated when the user picks an item, not when the index is set from code,
    // so the test sends it itself. Without this the page would not hear of the choice.
    emit notes->activated(urgent);
    EXPECT_EQ(note->text(), "URGENT");
    // The note's text is kept in the record's reserved3 field, so that field must not be put to
    // another use.
    EXPECT_EQ(Stored(1).reserved3, "URGENT");
    EXPECT_EQ(G().DefaultEnvelopeNote, "URGENT");
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
    // Personal has no note of its own, so its empty text has to replace "URGENT" in the box
    // instead of letting the last envelope's note show through.
    EXPECT_TRUE(note->text().isEmpty());
    Component<QAbstractButton>(*form, "BusinessCMD")->click();
    EXPECT_EQ(note->text(), "URGENT");
}

TEST_F(EnvelopePageTest, EnterIsRefusedWhenTheAddressHoldsSixLines) {
    SetAddress("1\n2\n3\n4\n5\n6");
    // The answer is queued before the key press because the message is shown while the key is
    // being handled.
    dialogs.Answer("OK");  // the reason is given
    QTest::keyClick(address, Qt::Key_Return);
    // Six lines hold five line breaks, so a count of five means that Enter added nothing. Below,
    // five lines start with four breaks and Enter may add the fifth; six lines is the limit, and
    // no message is expected on the way to it.
    EXPECT_EQ(address->toPlainText().count('\n'), 5);
    SetAddress("1\n2\n3\n4\n5");
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(address->toPlainText().count('\n'), 5);
}

TEST_F(EnvelopePageTest, AMovedItemAddsItsMoveInInchesAndTheRealAddressComesBack) {
    SetAddress("Ann Smith\n10 Elm Street");
    const labels::EnvelopeTypeRecord before = page->Current();
    const int scale = page->Layout().scale;
    ASSERT_GT(scale, 0);
    // While an item is being moved the box shows sample lines in place of the address, the frame
    // is attached to it, and the outlines are switched on. FinishMove or CancelMove has to put the
    // real text back.
    form->RunCommand("MoveAddress1Click");
    EXPECT_EQ(page->MovingItem(), Item::Address);
    EXPECT_TRUE(page->Frame().IsAttached());
    EXPECT_TRUE(address->toPlainText().contains("This is Line number 2"));
    EXPECT_TRUE(form->MenuAction("OutlineTextAreas2")->isChecked());

    // The expected move is worked out from the pixels really used. With a scale of 75, for
    // example, the half step is 37 pixels, which is 37/75 or about 0.4933 inch and not 0.5.
    const int halfStep = scale / 2;  // whole pixels
    // Moving the widget directly stands in for dragging the frame. A step of a full scale in y is
    // one inch.
    address->move(address->x() + halfStep, address->y() + scale);
    page->FinishMove();
    EXPECT_EQ(page->MovingItem(), Item::None);
    EXPECT_FALSE(page->Frame().IsAttached());
    EXPECT_EQ(address->toPlainText(), "Ann Smith\n10 Elm Street");
    const labels::EnvelopeTypeRecord after = Stored(1);
    EXPECT_NEAR(after.addressBlock.x - before.addressBlock.x, halfStep / double(scale), 1e-4);
    EXPECT_NEAR(after.addressBlock.y - before.addressBlock.y, 1.0, 1e-4);
    // The other blocks must come through unchanged; a move stores a new place for the moved item
    // alone.
    EXPECT_EQ(after.returnBlock, before.returnBlock);
}

TEST_F(EnvelopePageTest, ACancelledMoveStoresNothing) {
    SetAddress("Ann Smith");
    const labels::EnvelopeTypeRecord before = Stored(1);
    form->RunCommand("MoveNote1Click");
    EXPECT_EQ(Component<QLineEdit>(*form, "edNote")->text(), "This is the Note Field");
    auto* note = Component<QLineEdit>(*form, "edNote");
    note->move(note->x() + 40, note->y());
    page->CancelMove();
    // The whole record is compared, so a cancelled move may not leave a trace in any field that
    // the comparison covers. The note box was empty before, so its sample text must go as well.
    EXPECT_EQ(Stored(1), before);
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(address->toPlainText(), "Ann Smith");
    EXPECT_EQ(page->MovingItem(), Item::None);
}

TEST_F(EnvelopePageTest, ResizingTheLogoStoresItsNewSize) {
    const labels::EnvelopeTypeRecord before = Stored(1);
    const int scale = page->Layout().scale;
    form->RunCommand("ResizeLogo1Click");
    auto* logo = Component<QLabel>(*form, "pnlLogo");
    // Adding the scale in pixels makes the logo one inch wider. The height is left alone and has
    // to come back the same, so it must not pick up a rounding error on its way through pixels.
    logo->resize(logo->width() + scale, logo->height());
    page->FinishMove();
    EXPECT_NEAR(Stored(1).logoWidth - before.logoWidth, 1.0, 1e-4);
    EXPECT_FLOAT_EQ(Stored(1).logoHeight, before.logoHeight);
}

TEST_F(EnvelopePageTest, RestoreDefaultPositionsUndoesAMoveAndShiftsTheReturnAddress) {
    const labels::EnvelopeTypeRecord original = Stored(1);
    form->RunCommand("MoveReturnAddress1Click");
    auto* returnBox = Component<QPlainTextEdit>(*form, "ReturnMemo");
    returnBox->move(returnBox->x() + 30, returnBox->y() + 30);
    page->FinishMove();
    // Makes sure the move really changed the record; otherwise the restore below would pass
    // without having done anything.
    ASSERT_NE(Stored(1).returnBlock, original.returnBlock);
    // Switched off beforehand so that the check at the end shows the command turning it on.
    G().ShiftReturnForLogo = false;
    form->RunCommand("RestoreDefaultPositions1Click");
    // Resetting the geometry of a copy must change nothing, which shows that the stored record
    // already has its default positions. The comparison with the original return block ties this
    // to where the test began.
    labels::EnvelopeTypeRecord expected = Stored(1);
    labels::ResetEnvelopeGeometry(expected);
    EXPECT_EQ(Stored(1), expected);
    EXPECT_EQ(Stored(1).returnBlock, original.returnBlock);
    EXPECT_TRUE(G().ShiftReturnForLogo);
}

TEST_F(EnvelopePageTest, ASavedLayoutBringsBackTheArrangement) {
    // Saving first asks for a name and then reports success, so both answers are set up before the
    // command runs.
    AnswerInput("Office");
    dialogs.Answer("Ok");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    // The file name holds the layout's name and ends in the envelope's number, 1 for Business. The
    // list shows the name part alone, "Office".
    const fs::path file = fs::path(G().LayoutsDir) / "Office~0~1.lyt";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Messages().back(), "Envelope Layout \"Office\" Saved.");
    const labels::EnvelopeTypeRecord saved = page->Current();

    form->RunCommand("MoveAddress1Click");
    address->move(address->x() + 20, address->y() + 10);
    page->FinishMove();
    ASSERT_NE(page->Current().addressBlock, saved.addressBlock);

    // The callback works on the list form as a user would. A failed ASSERT inside it leaves the
    // callback alone, not the test, so the checks after the call still run.
    page->LoadLayout([](TLayoutListForm& list) {
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.List().item(0)->text(), "Office");
        list.List().setCurrentRow(0);
        list.LoadCMDClick();
    });
    EXPECT_EQ(page->Current(), saved);
    EXPECT_EQ(form->EnvLayoutObj()->LastFile(), file.string());

    // The same name again asks before overwriting; the last name is offered.
    AnswerInput("Office");
    // Refusing stops at the question, so the question has to be the last message and no "Saved"
    // message may follow it.
    dialogs.Answer("No");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    EXPECT_EQ(Messages().back(), "Do you want to overwrite \"Office?\r");
}

TEST_F(EnvelopePageTest, AnEnvelopeWithoutLayoutsSaysHowToSaveOne) {
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
    // The message names the envelope by its button's caption, so the expected text is built from
    // the caption rather than from a fixed word.
    const QString caption = Component<QAbstractButton>(*form, "PersonalCMD")->text();
    dialogs.Answer("Ok");
    form->RunCommand("LoadLayoutforthisEnvelope1Click",
                     form->MenuAction("LoadLayoutforthisEnvelope1"));
    EXPECT_EQ(Messages().back(),
              "There are no Layouts available for the " + caption.toStdString() +
                  " envelope.\r\r First configure the envelope the way you want it,\r then use "
                  "the \"Save Current Layout\" menu item.\r\rYou can save many Layouts for "
                  "future use.\r\r");
}

TEST_F(EnvelopePageTest, DeletingALayoutAsksFirst) {
    AnswerInput("Gone");
    dialogs.Answer("Ok");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    const fs::path file = fs::path(G().LayoutsDir) / "Gone~0~1.lyt";
    ASSERT_TRUE(fs::exists(file));
    // The answers are used in the order they were queued. The first deletion is refused and the
    // list keeps its one entry; the second is agreed to, and both the entry and the file go.
    dialogs.Answer("No");
    dialogs.Answer("Yes");
    page->LoadLayout([](TLayoutListForm& list) {
        list.List().setCurrentRow(0);
        list.DeleteCMDClick();
        EXPECT_EQ(list.Count(), 1);
        list.DeleteCMDClick();
        EXPECT_EQ(list.Count(), 0);
    });
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Messages().back(), "Delete Gone?");
}

TEST_F(EnvelopePageTest, APrefixGoesInFrontOfTheCaretsLineOrTheFirst) {
    auto* prefixes = Component<QListWidget>(*form, "lbTitles");
    ASSERT_GT(prefixes->count(), 1);
    struct Case {
        int caretLine;
        const char* expected;
    };
    for (const Case& c : {Case{1, "Ann Smith\nMr 10 Elm Street\nSpringfield"},
                          Case{2, "Mr Ann Smith\n10 Elm Street\nSpringfield"}}) {
        SetAddress("Ann Smith\n10 Elm Street\nSpringfield");
        QTextCursor cursor(address->document()->findBlockByNumber(c.caretLine));
        address->setTextCursor(cursor);
        Component<QAbstractButton>(*form, "PrefixCMD")->click();
        EXPECT_TRUE(prefixes->isVisible());
        // Looks up the row of "Mr" rather than relying on its place in the list. Row 0 is the
        // fallback when there is no such entry, which saves indexing an empty result.
        prefixes->setCurrentRow(prefixes->findItems("Mr", Qt::MatchExactly).value(0) != nullptr
                                    ? prefixes->row(prefixes->findItems("Mr", Qt::MatchExactly)[0])
                                    : 0);
        QTest::keyClick(prefixes, Qt::Key_Return);
        EXPECT_FALSE(prefixes->isVisible());
        EXPECT_EQ(address->toPlainText().toStdString(), c.expected) << c.caretLine;
    }
    Component<QAbstractButton>(*form, "PrefixCMD")->click();
    QTest::keyClick(prefixes, Qt::Key_Escape);
    EXPECT_FALSE(prefixes->isVisible());
}

TEST_F(EnvelopePageTest, ABlockFontIsStoredWithTheEnvelopeAndNamedInItsMenu) {
    QFont chosen("DejaVu Serif");
    chosen.setPointSize(16);
    chosen.setItalic(true);
    // Replacing the hook keeps the font dialog from opening. The lambda refers to the local font,
    // which is fine while the page uses it within this test.
    page->ChooseFont = [&](const BlockFont&) {
        return std::optional<BlockFont>(BlockFont{chosen, platform::colors::kNavy});
    };
    page->ChangeBlockFont(Item::Note);
    EXPECT_EQ(Stored(1).noteBlock.fontName, "DejaVu Serif");
    EXPECT_EQ(Stored(1).noteBlock.fontSize, 16);
    // Italic is the one style set on the chosen font, and 2 is the number the record keeps for it.
    // The colour is stored as a plain number and is turned back into a Color before comparing.
    EXPECT_EQ(Stored(1).noteBlock.fontStyle, 2);
    EXPECT_EQ(platform::Color(static_cast<std::uint32_t>(Stored(1).noteBlock.fontColor)),
              platform::colors::kNavy);
    const std::unique_ptr<QMenu> menu = page->PopupMenu(Item::Note);
    EXPECT_EQ(menu->actions().value(0)->text(), "&Note Font  (DejaVu Serif)");
    // A cancelled font dialog keeps the font.
    page->ChooseFont = [](const BlockFont&) { return std::optional<BlockFont>(); };
    page->ChangeBlockFont(Item::Note);
    EXPECT_EQ(Stored(1).noteBlock.fontSize, 16);
}

// The envelope's own font dialog is the letter window's, with its colours.
TEST_F(EnvelopePageTest, TheFontDialogGivesTheBlockItsColourToo) {
    OnModal<letters::TLetterFontDialog>([](letters::TLetterFontDialog& dialog) {
        dialog.Colors().setCurrentIndex(1);
        dialog.accept();
    });
    page->ChangeBlockFont(Item::Address);
    EXPECT_EQ(platform::Color(static_cast<std::uint32_t>(Stored(1).addressBlock.fontColor)),
              letters::FontColorFromIndex(1));
    // Guards the check above: if the colour at index 1 were black, the comparison could not show
    // that the dialog's choice had been carried over.
    EXPECT_NE(letters::FontColorFromIndex(1), platform::colors::kBlack);
}

TEST_F(EnvelopePageTest, TheNoteListEditorRefillsTheNoteBox) {
    page->DriveDialog = [](QDialog& dialog) {
        // The cast to a reference throws if another kind of dialog is opened, so the test fails at
        // once instead of working on the wrong form.
        auto& editor = dynamic_cast<addresses::TEditNotesForm&>(dialog);
        editor.SetLines({"NONE", "FRAGILE"});
        editor.SaveListCMDClick();
    };
    form->RunCommand("EditNoteList1Click");
    auto* notes = Component<QComboBox>(*form, "NoteBox");
    // Exactly two entries means that the box was refilled from the new list, not added to.
    ASSERT_EQ(notes->count(), 2);
    EXPECT_EQ(notes->itemText(1), "FRAGILE");
}

// A pop-up menu's item by its name.
QAction* MenuItem(const QMenu& menu, const char* name) {
    // Looks through the menu's direct actions, not its submenus. Null means there is no such item,
    // so callers whose item might be missing check before they use it.
    for (QAction* action : menu.actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

// Paste from the pop-up menus of the return address and the note replaces the box's text, and
// one undo in the box brings the old text back.
TEST_F(EnvelopePageTest, PopupPasteIntoTheReturnAddressAndTheNoteIsUndone) {
    auto* returnBox = Component<QPlainTextEdit>(*form, "ReturnMemo");
    auto* note = Component<QLineEdit>(*form, "edNote");
    returnBox->setPlainText("Old Return\n1 Main St");
    // setPlainText and QLineEdit's setText both clear the undo history, so the paste is the first
    // step that an undo can take back.
    note->setText("OLD NOTE");
    QApplication::clipboard()->setText("Pasted");
    for (const auto& [item, paste] : {std::pair{Item::Return, "PastefromClipboard2"},
                                      std::pair{Item::Note, "PastefromClipboard3"}}) {
        // The caller owns the menu, and it has to stay alive until its action has been triggered.
        const std::unique_ptr<QMenu> menu = page->PopupMenu(item);
        QAction* action = MenuItem(*menu, paste);
        ASSERT_NE(action, nullptr) << paste;
        action->trigger();
    }
    EXPECT_EQ(returnBox->toPlainText(), "Pasted");
    EXPECT_EQ(note->text(), "Pasted");
    returnBox->undo();
    note->undo();
    EXPECT_EQ(returnBox->toPlainText(), "Old Return\n1 Main St");
    EXPECT_EQ(note->text(), "OLD NOTE");
}

// Each envelope button's pop-up saves and loads the layouts of its own envelope.
TEST_F(EnvelopePageTest, EachEnvelopeButtonsPopUpSavesAndLoadsItsOwnLayouts) {
    struct Case {
        int number;
        const char* menu;
        const char* save;
        const char* load;
    };
    const Case cases[] = {{1, "PopupBusiness", "SaveCurrentLayout2", "LoadLayout1"},
                          {2, "PopupPersonal", "SaveCurrentLayout3", "LoadLayout2"},
                          {3, "PopupCatalog", "SaveCurrentLayout4", "LoadLayout3"},
                          {4, "PopupCard", "SaveCurrentLayout5", "LoadLayout4"}};
    for (const Case& c : cases) {
        const std::unique_ptr<QMenu> menu = page->EnvelopeButtonMenu(c.number);
        EXPECT_EQ(menu->objectName(), c.menu);
        ASSERT_NE(MenuItem(*menu, c.save), nullptr) << c.menu;
        ASSERT_NE(MenuItem(*menu, c.load), nullptr) << c.menu;
        EXPECT_EQ(MenuItem(*menu, c.save)->text(), "&Save Current Layout");
        EXPECT_EQ(MenuItem(*menu, c.load)->text(), "&Load Layout");
    }
    // Saved from the Catalog button's pop-up while Business is chosen: a Catalog layout.
    Component<QAbstractButton>(*form, "BusinessCMD")->click();
    AnswerInput("Wide");
    dialogs.Answer("Ok");
    // The menu is a temporary that lives until the end of the full statement, so it outlasts the
    // trigger and the input form that opens inside it. Saving from this pop-up must also make
    // Catalog the current envelope.
    MenuItem(*page->EnvelopeButtonMenu(3), "SaveCurrentLayout4")->trigger();
    EXPECT_EQ(G().CurrentEnvelopeNumber, 3);
    EXPECT_TRUE(fs::exists(fs::path(G().LayoutsDir) / "Wide~0~3.lyt"));
    EXPECT_FALSE(fs::exists(fs::path(G().LayoutsDir) / "Wide~0~1.lyt"));
    const labels::EnvelopeTypeRecord saved = page->Current();

    // Loaded again from the same pop-up after Business was chosen.
    Component<QAbstractButton>(*form, "BusinessCMD")->click();
    ASSERT_EQ(G().CurrentEnvelopeNumber, 1);
    // The checks inside the handler count for nothing if the list form never opens; this flag
    // makes that case fail.
    bool listed = false;
    OnModal<TLayoutListForm>([&](TLayoutListForm& list) {
        listed = true;
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.List().item(0)->text(), "Wide");
        list.List().setCurrentRow(0);
        list.LoadCMDClick();
    });
    MenuItem(*page->EnvelopeButtonMenu(3), "LoadLayout3")->trigger();
    EXPECT_TRUE(listed);
    EXPECT_EQ(G().CurrentEnvelopeNumber, 3);
    EXPECT_EQ(page->Current(), saved);
}

// A right click on an envelope button shows its pop-up; the Card's Load Layout says there are
// none for the Card envelope.
TEST_F(EnvelopePageTest, ARightClickOnAnEnvelopeButtonShowsItsMenu) {
    auto* card = Component<QAbstractButton>(*form, "CardCMD");
    QString shown;
    auto* timer = new QTimer(form);
    // Showing the menu holds up the call that asks for it, so the test reaches the menu from a
    // timer. It looks every 5 ms until a pop-up is active and returns early when there is none
    // yet.
    QObject::connect(timer, &QTimer::timeout, [&shown, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        timer->stop();
        shown = menu->objectName();
        QAction* load = MenuItem(*menu, "LoadLayout4");
        // The action is found first, then the menu is closed so that the waiting call can go on.
        // Closing chooses nothing, so the action is triggered by hand.
        menu->close();
        if (load != nullptr) load->trigger();
    });
    timer->start(5);
    dialogs.Answer("Ok");
    emit card->customContextMenuRequested(QPoint(4, 4));
    // Stops the timer in case no menu ever came up. Its handler writes to a local of this test and
    // must not run after the test ends.
    timer->stop();
    EXPECT_EQ(shown, "PopupCard");
    EXPECT_EQ(G().CurrentEnvelopeNumber, 4);
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages().back().starts_with("There are no Layouts available for the " +
                                              card->text().toStdString() + " envelope."))
        << Messages().back();
}

// The item pop-ups carry their items' names.
TEST_F(EnvelopePageTest, TheItemPopUpsAreNamedWithTheirItems) {
    struct Case {
        Item item;
        const char* menu;
        std::vector<const char*> items;
    };
    // Item::None stands for the envelope itself and gives the menu of its face. The listed names
    // must be present, but further items in a menu do not fail the test.
    const Case cases[] = {
        {Item::Address,
         "mnuAddress",
         {"Font1", "MoveAddress1", "CopytoClipboard1", "PastefromClipboard1", "AddTitle1",
          "SavetoAddressBook1"}},
        {Item::Return,
         "mnuReturn",
         {"Font2", "MenuItem3", "MoveReturnAddress1", "CopytoClipboard2", "PastefromClipboard2",
          "ShiftReturnaddresstoRightofLogo1"}},
        {Item::Note,
         "mnuNote",
         {"Font3", "MenuItem4", "MoveNote1", "CopytoClipboard3", "PastefromClipboard3"}},
        {Item::Logo,
         "mnuLogo",
         {"SelectAddLogo1", "ResizeLogo1", "MoveLogo1", "ShiftReturnaddresstoRightofLogo2"}},
        {Item::Barcode, "mnuBarcode", {"MoveBarcode1"}},
        {Item::None,
         "mnuEnv",
         {"ReverttoDefaultSettings1", "OutlineTextAreas1", "SaveCurrentLayout6", "LoadLayout5"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMenu> menu = page->PopupMenu(c.item);
        EXPECT_EQ(menu->objectName(), c.menu);
        for (const char* name : c.items) EXPECT_NE(MenuItem(*menu, name), nullptr) << name;
    }
    // The note's Move item starts moving the note.
    MenuItem(*page->PopupMenu(Item::Note), "MoveNote1")->trigger();
    EXPECT_TRUE(page->Frame().IsAttached());
}

class EnvelopePageOnTableTest : public testing::ProgramTest {
  protected:
    // The table and the setting that names it are made in the constructor, before a test calls
    // Start, so the program finds both as it comes up.
    EnvelopePageOnTableTest() {
        const fs::path people = Data() / "Data" / "People.dat";
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, people);
        });
        tabledb::TLksTable cursor;
        cursor.SetTableName(people.string());
        cursor.Open();
        // Makes three records, from Last000 at 1 Main Street to Last002 at 3 Main Street. The
        // differing last names let the test tell which record is shown.
        for (int i = 0; i < 3; ++i) {
            cursor.Append();
            cursor.FieldByName("LAST").SetAsString("Last00" + std::to_string(i));
            cursor.FieldByName("FIRST").SetAsString("Ann");
            cursor.FieldByName("ADDRESS1").SetAsString(std::to_string(i + 1) + " Main Street");
            cursor.FieldByName("CITY").SetAsString("Lodi");
            cursor.FieldByName("STATE").SetAsString("CA");
            cursor.FieldByName("ZIP").SetAsString("95240");
            cursor.Post();
        }
        cursor.Close();
        lks::testing::WriteText(Ini(),
                                "[ADDRESS FILE]\nAddress File Name=" + people.string() + "\n");
    }
    // Reads the field from the record the program's own table stands on, which lets a test check
    // that the table moved along with the address box.
    std::string Current(const std::string& field) {
        return program->AddressTable().Module().tblAddress().FieldByName(field).AsString();
    }
};

TEST_F(EnvelopePageOnTableTest, TheNavigatorWalksTheTableAndTheAddressFollows) {
    TMainForm& form = Start();
    ASSERT_TRUE(form.Environment().globals.DatabaseMode);
    form.SelectTab(MainTab::Database);
    form.SelectTab(MainTab::Envelopes);
    auto* address = Component<QTextEdit>(form, "AddressMemo");
    const auto shows = [&](const char* last) { return address->toPlainText().contains(last); };
    // Last, Prior, First and Next should show Last002, Last001, Last000 and Last001 in turn. Each
    // step lands on another record, so a button that did nothing would be noticed.
    Component<QAbstractButton>(form, "DBNavigator1Last")->click();
    EXPECT_TRUE(shows("Last002")) << address->toPlainText().toStdString();
    EXPECT_EQ(Current("LAST"), "Last002");
    Component<QAbstractButton>(form, "DBNavigator1Prior")->click();
    EXPECT_TRUE(shows("Last001"));
    Component<QAbstractButton>(form, "DBNavigator1First")->click();
    EXPECT_TRUE(shows("Last000"));
    Component<QAbstractButton>(form, "DBNavigator1Next")->click();
    EXPECT_TRUE(shows("Last001"));
    EXPECT_EQ(Current("LAST"), "Last001");
}

// The default logo shows as the Envelopes tab first shows, or, switched off before then, as it
// is switched on again.
class EnvelopeLogoTest : public testing::ProgramTest {};

TEST_F(EnvelopeLogoTest, TheDefaultLogoShowsWhenTheTabOrTheLogoFirstShows) {
    for (const bool offFirst : {false, true}) {
        SCOPED_TRACE(offFirst ? "switched off before the tab shows" : "tab shown");
        // The program from the round before is ended before a new one starts. The check that the
        // logo switch is on then confirms that both rounds begin from the same state.
        program.reset();
        TMainForm& form = Start();
        auto* useLogo = Component<QCheckBox>(form, "cbUsingLogo");
        auto* logo = Component<QLabel>(form, "pnlLogo");
        ASSERT_TRUE(useLogo->isChecked());
        if (offFirst) useLogo->click();
        form.SelectTab(MainTab::Envelopes);
        QApplication::processEvents();
        if (offFirst) {
            EXPECT_FALSE(logo->isVisible());
            useLogo->click();
        }
        EXPECT_TRUE(logo->isVisible());
        const QImage expected = form.Environment().bitmaps.Bitmap(kDefaultLogoBitmap).toImage();
        // Two null images compare equal, so without this check a missing bitmap and an empty label
        // would pass as a match.
        EXPECT_FALSE(expected.isNull());
        EXPECT_EQ(logo->pixmap().toImage(), expected);
    }
}

}  // namespace
}  // namespace lks::shell

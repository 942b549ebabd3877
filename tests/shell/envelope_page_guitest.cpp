// The Envelopes tab's page on the main window: the envelope chosen, the address box's commands,
// the print switches and the note stored with the envelope, and items moved with the frame.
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
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <filesystem>
#include <string>

#include "addresses/forms/edit_notes_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/envelopes/envelope_layout_form.h"
#include "shell/main_form.h"
#include "shell/my_stretch_move.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Component;
using testing::MainFormHarness;
using Item = EnvelopePage::Item;
using testing::MessageTexts;

class EnvelopePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = &h.Create();
        h.ShowAndActivate();
        form->resize(900, 600);
        form->SelectTab(MainTab::Envelopes);
        QApplication::processEvents();
        page = FindEnvelopePage(*form);
        ASSERT_NE(page, nullptr);
        address = Component<QTextEdit>(*form, "AddressMemo");
    }
    // The envelope types as stored in their file.
    labels::EnvelopeTypeRecord Stored(int number) {
        platform::ScriptedDialogs quiet;
        labels::EnvelopeTypes types(quiet);
        types.ResetEnvelopeTypes(h.globals.MetricMode);
        if (!fs::exists(h.globals.EnvelopeTypeFileName)) return types.Slot(number);
        types.LoadEnvelopeTypes(h.globals.EnvelopeTypeFileName, h.globals.MetricMode);
        return types.Slot(number);
    }
    void SetAddress(const QString& text) {
        address->setPlainText(text);
        address->moveCursor(QTextCursor::End);
    }

    MainFormHarness h;
    TMainForm* form = nullptr;
    EnvelopePage* page = nullptr;
    QTextEdit* address = nullptr;
};

TEST_F(EnvelopePageTest, ChoosingAnEnvelopeMarksItsButtonAndLaysOutItsSize) {
    Component<QAbstractButton>(*form, "CatalogCMD")->click();
    EXPECT_EQ(h.globals.CurrentEnvelopeNumber, 3);
    EXPECT_EQ(page->Current(), page->Types().Slot(3));
    EXPECT_EQ(Component<QAbstractButton>(*form, "CatalogCMD")->styleSheet(), "color: red;");
    EXPECT_TRUE(Component<QAbstractButton>(*form, "BusinessCMD")->styleSheet().isEmpty());
    const EnvelopePreviewLayout& layout = page->Layout();
    EXPECT_EQ(Component<QWidget>(*form, "pnlEnv")->width(), layout.face.width);
    EXPECT_EQ(layout.face.width, NearestEven(layout.scale * page->Current().width));
    EXPECT_NE(h.IniText().find("WHICH ENVELOPE=3"), std::string::npos);
}

TEST_F(EnvelopePageTest, CaseCommandsConvertTheSelectionOrEveryLine) {
    struct Case {
        const char* handler;
        bool selectFirstWord;
        const char* expected;
    };
    const Case cases[] = {
        {"UpperCaseCMDClick", false, "ANN SMITH\n10 ELM STREET"},
        {"LowerCaseCMDClick", false, "ann smith\n10 elm street"},
        {"MixedCaseCMDClick", false, "Ann Smith\n10 Elm Street"},
        {"UpperCaseCMDClick", true, "ANN smITH\n10 elM street"},
    };
    for (const Case& c : cases) {
        SetAddress("ann smITH\n10 elM street");
        if (c.selectFirstWord) {
            QTextCursor cursor = address->textCursor();
            cursor.setPosition(0);
            cursor.setPosition(3, QTextCursor::KeepAnchor);
            address->setTextCursor(cursor);
        }
        form->RunCommand(c.handler);
        EXPECT_EQ(address->toPlainText().toStdString(), c.expected) << c.handler;
    }
}

TEST_F(EnvelopePageTest, ClearFromTheMenuKeepsTheNoteTheToolbarClearsIt) {
    auto* note = Component<QLineEdit>(*form, "edNote");
    h.globals.EnvelopeNoteOperation = 1;  // the note stays when the address changes
    SetAddress("Ann Smith\n10 Elm Street");
    note->setText("URGENT");
    form->RunCommand("ClearCMDClick", form->MenuAction("ClearAddress1"));
    EXPECT_TRUE(address->toPlainText().isEmpty());
    EXPECT_EQ(note->text(), "URGENT");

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
    EXPECT_EQ(Component<QLabel>(*form, "Barcode1")->property("Data").toString().left(10),
              "62701-1234");

    form->RunCommand("CopyAddresstoClipboard1Click");
    EXPECT_EQ(QApplication::clipboard()->text(), address->toPlainText());
    QTextCursor cursor = address->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    address->setTextCursor(cursor);
    form->RunCommand("CopyAddresstoClipboard1Click");
    EXPECT_EQ(QApplication::clipboard()->text(), "Ann");
}

TEST_F(EnvelopePageTest, JustificationAlignsTheAddressAndIsStored) {
    form->RunCommand("CenterJustifyAddress2Click");
    EXPECT_EQ(address->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_NE(h.IniText().find("Envelope Address Justification=2"), std::string::npos);
    form->RunCommand("RightJustifyAddress1Click");
    EXPECT_EQ(h.globals.EnvelopeAddressJustification, 1);
    EXPECT_TRUE(form->MenuAction("RightJustifyAddress1")->isChecked());
}

TEST_F(EnvelopePageTest, TheSwitchesAreStoredWithTheEnvelopeAndInTheSettings) {
    auto* logo = Component<QCheckBox>(*form, "cbUsingLogo");
    ASSERT_TRUE(logo->isChecked());
    logo->click();
    EXPECT_FALSE(page->Current().printLogo);
    EXPECT_FALSE(Stored(1).printLogo);
    EXPECT_FALSE(Component<QLabel>(*form, "pnlLogo")->isVisible());
    EXPECT_NE(h.IniText().find("Print Logo=0"), std::string::npos);

    Component<QCheckBox>(*form, "cbUsingReturn")->click();
    EXPECT_FALSE(Stored(1).printReturnAddress);
    EXPECT_TRUE(Component<QWidget>(*form, "pnlNoGood")->isVisible());

    // Another envelope keeps its own switches.
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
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
    emit notes->activated(urgent);
    EXPECT_EQ(note->text(), "URGENT");
    EXPECT_EQ(Stored(1).reserved3, "URGENT");
    EXPECT_EQ(h.globals.DefaultEnvelopeNote, "URGENT");
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
    EXPECT_TRUE(note->text().isEmpty());
    Component<QAbstractButton>(*form, "BusinessCMD")->click();
    EXPECT_EQ(note->text(), "URGENT");
}

TEST_F(EnvelopePageTest, EnterIsRefusedWhenTheAddressHoldsSixLines) {
    SetAddress("1\n2\n3\n4\n5\n6");
    h.dialogs.Answer("OK");  // the reason is given
    QTest::keyClick(address, Qt::Key_Return);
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
    form->RunCommand("MoveAddress1Click");
    EXPECT_EQ(page->MovingItem(), Item::Address);
    EXPECT_TRUE(page->Frame().IsAttached());
    EXPECT_TRUE(address->toPlainText().contains("This is Line number 2"));
    EXPECT_TRUE(form->MenuAction("OutlineTextAreas2")->isChecked());

    const int halfStep = scale / 2;  // whole pixels
    address->move(address->x() + halfStep, address->y() + scale);
    page->FinishMove();
    EXPECT_EQ(page->MovingItem(), Item::None);
    EXPECT_FALSE(page->Frame().IsAttached());
    EXPECT_EQ(address->toPlainText(), "Ann Smith\n10 Elm Street");
    const labels::EnvelopeTypeRecord after = Stored(1);
    EXPECT_NEAR(after.addressBlock.x - before.addressBlock.x, halfStep / double(scale), 1e-4);
    EXPECT_NEAR(after.addressBlock.y - before.addressBlock.y, 1.0, 1e-4);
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
    ASSERT_NE(Stored(1).returnBlock, original.returnBlock);
    h.globals.ShiftReturnForLogo = false;
    form->RunCommand("RestoreDefaultPositions1Click");
    labels::EnvelopeTypeRecord expected = Stored(1);
    labels::ResetEnvelopeGeometry(expected);
    EXPECT_EQ(Stored(1), expected);
    EXPECT_EQ(Stored(1).returnBlock, original.returnBlock);
    EXPECT_TRUE(h.globals.ShiftReturnForLogo);
}

TEST_F(EnvelopePageTest, ASavedLayoutBringsBackTheArrangement) {
    h.dialogs.AnswerInput(true, "Office");
    h.dialogs.Answer("Ok");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    const fs::path file = fs::path(h.globals.LayoutsDir) / "Office~0~1.lyt";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "Envelope Layout \"Office\" Saved.");
    const labels::EnvelopeTypeRecord saved = page->Current();

    form->RunCommand("MoveAddress1Click");
    address->move(address->x() + 20, address->y() + 10);
    page->FinishMove();
    ASSERT_NE(page->Current().addressBlock, saved.addressBlock);

    page->LoadLayout([](TLayoutListForm& list) {
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.List().item(0)->text(), "Office");
        list.List().setCurrentRow(0);
        list.LoadCMDClick();
    });
    EXPECT_EQ(page->Current(), saved);
    EXPECT_EQ(form->EnvLayoutObj()->LastFile(), file.string());

    // The same name again asks before overwriting; the last name is offered.
    h.dialogs.AnswerInput(true, "Office");
    h.dialogs.Answer("No");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "Do you want to overwrite \"Office?\r");
}

TEST_F(EnvelopePageTest, AnEnvelopeWithoutLayoutsSaysHowToSaveOne) {
    Component<QAbstractButton>(*form, "PersonalCMD")->click();
    const QString caption = Component<QAbstractButton>(*form, "PersonalCMD")->text();
    h.dialogs.Answer("Ok");
    form->RunCommand("LoadLayoutforthisEnvelope1Click",
                     form->MenuAction("LoadLayoutforthisEnvelope1"));
    EXPECT_EQ(MessageTexts(h.dialogs).back(),
              "There are no Layouts available for the " + caption.toStdString() +
                  " envelope.\r\r First configure the envelope the way you want it,\r then use "
                  "the \"Save Current Layout\" menu item.\r\rYou can save many Layouts for "
                  "future use.\r\r");
}

TEST_F(EnvelopePageTest, DeletingALayoutAsksFirst) {
    h.dialogs.AnswerInput(true, "Gone");
    h.dialogs.Answer("Ok");
    form->RunCommand("SavecurrentLayout1Click", form->MenuAction("SavecurrentLayout1"));
    const fs::path file = fs::path(h.globals.LayoutsDir) / "Gone~0~1.lyt";
    ASSERT_TRUE(fs::exists(file));
    h.dialogs.Answer("No");
    h.dialogs.Answer("Yes");
    page->LoadLayout([](TLayoutListForm& list) {
        list.List().setCurrentRow(0);
        list.DeleteCMDClick();
        EXPECT_EQ(list.Count(), 1);
        list.DeleteCMDClick();
        EXPECT_EQ(list.Count(), 0);
    });
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "Delete Gone?");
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
    page->ChooseFont = [&](const QFont&) { return std::optional<QFont>(chosen); };
    page->ChangeBlockFont(Item::Note);
    EXPECT_EQ(Stored(1).noteBlock.fontName, "DejaVu Serif");
    EXPECT_EQ(Stored(1).noteBlock.fontSize, 16);
    EXPECT_EQ(Stored(1).noteBlock.fontStyle, 2);
    const std::unique_ptr<QMenu> menu = page->PopupMenu(Item::Note);
    EXPECT_EQ(menu->actions().value(0)->text(), "&Note Font  (DejaVu Serif)");
    // A cancelled font dialog keeps the font.
    page->ChooseFont = [](const QFont&) { return std::optional<QFont>(); };
    page->ChangeBlockFont(Item::Note);
    EXPECT_EQ(Stored(1).noteBlock.fontSize, 16);
}

TEST_F(EnvelopePageTest, TheNoteListEditorRefillsTheNoteBox) {
    page->DriveDialog = [](QDialog& dialog) {
        auto& editor = dynamic_cast<addresses::TEditNotesForm&>(dialog);
        editor.SetLines({"NONE", "FRAGILE"});
        editor.SaveListCMDClick();
    };
    form->RunCommand("EditNoteList1Click");
    auto* notes = Component<QComboBox>(*form, "NoteBox");
    ASSERT_EQ(notes->count(), 2);
    EXPECT_EQ(notes->itemText(1), "FRAGILE");
}

TEST(EnvelopePageNavigation, TheNavigatorWalksTheTableAndTheAddressFollows) {
    testing::AddressTableForm t(testing::NumberedRows(3));
    ASSERT_TRUE(t.h.globals.DatabaseMode);
    t.form->SelectTab(MainTab::Envelopes);
    auto* address = Component<QTextEdit>(*t.form, "AddressMemo");
    const auto shows = [&](const char* last) { return address->toPlainText().contains(last); };
    Component<QAbstractButton>(*t.form, "DBNavigator1Last")->click();
    EXPECT_TRUE(shows("Last002")) << address->toPlainText().toStdString();
    EXPECT_EQ(t.Current("LAST"), "Last002");
    Component<QAbstractButton>(*t.form, "DBNavigator1Prior")->click();
    EXPECT_TRUE(shows("Last001"));
    Component<QAbstractButton>(*t.form, "DBNavigator1First")->click();
    EXPECT_TRUE(shows("Last000"));
    Component<QAbstractButton>(*t.form, "DBNavigator1Next")->click();
    EXPECT_TRUE(shows("Last001"));
    EXPECT_EQ(t.Current("LAST"), "Last001");
}

}  // namespace
}  // namespace lks::shell

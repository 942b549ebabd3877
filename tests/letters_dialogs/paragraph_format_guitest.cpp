// The paragraph format form over an editor: the current paragraph's values as it opens, the
// three kinds of line spacing, the example, and Update / OK / Cancel on the editor.
#include "letters/dialogs/paragraph_format_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

// A base class is built before the members of the class that derives from it, so the application
// exists by the time the test class constructs its editor widget. Qt widgets cannot be created
// without one.
struct WithApplication {
    WithApplication() { testing::TestApplication(); }
};

class ParagraphFormatTest : public ::testing::Test, WithApplication {
  protected:
    ParagraphFormatTest() {
        // DialogUnitType is global and other dialogs change it, so each test sets it anew. The
        // euPt expectations below rest on it.
        DialogUnitType = TRtEditUnit::euPt;
        edit.resize(500, 300);
        edit.InputString(u"First paragraph of the letter.\rSecond one.");
        // Current() follows the caret, so the caret goes back to the first paragraph after the
        // typing.
        edit.SetCaretPos(0);
    }

    const richtext::TParagraph& Current() { return *edit.RtfText().Cursor().Par; }
    // The button is found by its object name, not its caption. A name that no child has gives a
    // null pointer.
    void Click(TRtParagraphProp& form, const char* button) {
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // The number a value box shows, without its unit.
    static double Shown(const TRtValueEdit& box) {
        // Takes what stands before the first blank: "15 pt" gives 15. A multiple such as "1.5" has
        // no unit, so the whole text is read.
        return box.text().section(' ', 0, 0).toDouble();
    }
    void ChooseSpacing(TRtParagraphProp& form, int kind) {
        form.SpacingType().setCurrentIndex(kind);
        // Setting the index from code does not send activated, which Qt keeps for a user's choice,
        // so it is sent by hand.
        emit form.SpacingType().activated(kind);
    }

    richtext::TRtCustomRtfEdit edit;
};

// The sign and the flag of the stored spacing carry its kind: negative is exact, positive is at
// least, and with multiple set the number counts 240ths of a line.
struct SpacingCase {
    const char* what;
    int32_t lineSpacing;
    bool multiple;
    int wantKind;
    TRtEditUnit wantUnit;
    double wantShown;
    int32_t wantWritten;  // by OK, unchanged
};

TEST_F(ParagraphFormatTest, OpensWithTheParagraphsLineSpacingAndWritesItBack) {
    using P = TRtParagraphProp;
    // In points the value is divided by 20, so 300 twips show as 15. As a multiple it is divided
    // by 240, so 360 shows as 1.5. Automatic opens as one line and is written back as 240 with the
    // multiple flag, not as 0.
    const SpacingCase cases[] = {
        {"exact 300", -300, false, P::kExactly, TRtEditUnit::euPt, 15, -300},
        {"at least 400", 400, false, P::kAtLeast, TRtEditUnit::euPt, 20, 400},
        {"one and a half lines", 360, true, P::kMultiple, TRtEditUnit::euMultiple, 1.5, 360},
        {"automatic", 0, false, P::kMultiple, TRtEditUnit::euMultiple, 1, 240},
    };
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The form reads the paragraph while it is built, so the spacing must be set first. This
        // also replaces what OK wrote in the case before.
        edit.RtfText().SetSpacing(false, 0, c.lineSpacing, 0, c.multiple);
        TRtParagraphProp form(edit, false);
        EXPECT_EQ(form.SpacingType().currentIndex(), c.wantKind);
        EXPECT_EQ(form.SpacingBetween().UnitType(), c.wantUnit);
        EXPECT_DOUBLE_EQ(Shown(form.SpacingBetween()), c.wantShown);
        Click(form, "ButOK");
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(Current().LineSpacing(), c.wantWritten);
        // The number alone does not tell the kind: 360 is one and a half lines with this flag and
        // at least 18 pt without it.
        EXPECT_EQ((Current().ParFlags() & richtext::kParLineSpacingMultiple) != 0,
                  c.wantKind == P::kMultiple);
    }
}

TEST_F(ParagraphFormatTest, SwitchingFromMultipleToExactlyShowsZeroAndWritesAutomatic) {
    edit.RtfText().SetSpacing(false, 0, 360, 0, true);
    TRtParagraphProp form(edit, false);
    ChooseSpacing(form, TRtParagraphProp::kExactly);
    EXPECT_EQ(form.SpacingBetween().UnitType(), TRtEditUnit::euPt);
    // The 360 of the multiple is dropped, not converted to points.
    EXPECT_EQ(form.SpacingBetween().Value(), 0);
    Click(form, "ButOK");
    EXPECT_EQ(Current().LineSpacing(), 0);
    EXPECT_EQ(Current().ParFlags() & richtext::kParLineSpacingMultiple, 0u);
    // The form lives on the stack, so it can still be used after OK. Going back to multiple starts
    // at one line, 240, and not at the earlier 360.
    ChooseSpacing(form, TRtParagraphProp::kMultiple);
    EXPECT_EQ(form.SpacingBetween().Value(), 240);
}

TEST_F(ParagraphFormatTest, ExactlyTypedInTheBoxIsWrittenNegative) {
    TRtParagraphProp form(edit, false);
    ChooseSpacing(form, TRtParagraphProp::kExactly);
    form.SpacingBetween().setText("18");
    Click(form, "ButOK");
    // 18 pt are 18 * 20 = 360 twips. The user types a positive number and the form adds the minus
    // that marks an exact spacing.
    EXPECT_EQ(Current().LineSpacing(), -360);
}

TEST_F(ParagraphFormatTest, AHangingFirstLineIsAcceptedAndANegativeLeftIndentShowsZero) {
    edit.RtfText().SetIndents(false, -360, 720, 0);
    {
        TRtParagraphProp form(edit, false);
        EXPECT_EQ(form.FirstIndent().Value(), -360);
        EXPECT_EQ(form.LeftIndent().Value(), 720);
    }
    // The first form is gone by now, and the second one reads the new indents as it is built.
    edit.RtfText().SetIndents(false, 0, -360, 0);
    TRtParagraphProp form(edit, false);
    EXPECT_EQ(form.LeftIndent().Value(), 0);
}

TEST_F(ParagraphFormatTest, UpdateAppliesAtOnceAndCancelKeepsWhatUpdateApplied) {
    TRtParagraphProp form(edit, false);
    form.LeftIndent().SetValue(720);
    // The enum value serves as the index, so the combo box must list the alignments in the order
    // of TParAlign.
    form.Alignment().setCurrentIndex(static_cast<int>(richtext::TParAlign::paralCenter));
    EXPECT_EQ(Current().IndentLeft(), 0) << "nothing reaches the editor before Update";
    Click(form, "ButUpdate");
    EXPECT_EQ(Current().IndentLeft(), 720);
    EXPECT_EQ(Current().Alignment(), richtext::TParAlign::paralCenter);
    // Set after Update and followed by Cancel, so this indent must not reach the paragraph, while
    // the 720 from Update stays.
    form.RightIndent().SetValue(500);
    Click(form, "ButCancel");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(Current().IndentLeft(), 720);
    EXPECT_EQ(Current().IndentRight(), 0);
    EXPECT_TRUE(edit.Modified());
}

// OK's indents, alignment and spacing are one change: one undo puts the paragraph back.
TEST_F(ParagraphFormatTest, OneUndoTakesBackEverythingOkApplied) {
    TRtParagraphProp form(edit, false);
    form.LeftIndent().SetValue(720);
    form.Alignment().setCurrentIndex(static_cast<int>(richtext::TParAlign::paralCenter));
    form.SpacingBefore().SetValue(240);
    Click(form, "ButOK");
    // These must hold first, or the checks after the undo would pass on a paragraph that had not
    // changed.
    ASSERT_EQ(Current().IndentLeft(), 720);
    ASSERT_EQ(Current().Alignment(), richtext::TParAlign::paralCenter);
    ASSERT_EQ(Current().SpaceBefore(), 240);
    edit.Undo();
    EXPECT_EQ(Current().IndentLeft(), 0);
    EXPECT_EQ(Current().Alignment(), richtext::TParAlign::paralLeft);
    EXPECT_EQ(Current().SpaceBefore(), 0);
    // The undo stops at the form's change and leaves the typing before it. The "\r" that was typed
    // reads back as "\r\n".
    EXPECT_EQ(edit.GetPlainText(), u"First paragraph of the letter.\r\nSecond one.");
}

TEST_F(ParagraphFormatTest, TheExampleHoldsTheCaretLinesAndFollowsTheValues) {
    TRtParagraphProp form(edit, false);
    const std::u16string example = form.Example().GetPlainText();
    // rfind from position 0 tests for a prefix, so more text may follow in the example.
    EXPECT_EQ(example.rfind(u"First paragraph of the letter.", 0), 0u);
    EXPECT_EQ(edit.GetCaretCharPos(), 0) << "the source caret is put back";
    // Setting a box changes the example at once, while the letter's own paragraph waits for Update
    // or OK.
    form.LeftIndent().SetValue(1000);
    EXPECT_EQ(form.Example().RtfText().Cursor().Par->IndentLeft(), 1000);
    EXPECT_EQ(Current().IndentLeft(), 0);
}

TEST_F(ParagraphFormatTest, TheSelectedParagraphsAllChange) {
    // The first paragraph has 30 characters, so 40 ends inside the second one and both are
    // touched.
    edit.SelectText(0, 40);
    TRtParagraphProp form(edit, false);
    form.RightIndent().SetValue(360);
    Click(form, "ButOK");
    const richtext::TParagraph* first = edit.RtfText().FirstPar();
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(first->IndentRight(), 360);
    EXPECT_EQ(first->Next()->IndentRight(), 360);
}

TEST_F(ParagraphFormatTest, InATableCellTheAfterBoxIsHidden) {
    // One row of two cells, followed by an ordinary paragraph. Position 0 lies in the cell "A".
    edit.SetText(R"({\rtf1 \trowd\cellx2000\cellx4000\intbl A\cell B\cell\row\pard End\par})");
    edit.SetCaretPos(0);
    ASSERT_TRUE(edit.RtfText().Cursor().Par->IsTableCell());
    TRtParagraphProp form(edit, false);
    // The form is not shown here, so isVisible() would be false for every child. isHidden() tells
    // whether this box itself was hidden.
    EXPECT_TRUE(form.SpacingAfter().isHidden());
    EXPECT_TRUE(form.AfterLabel().isHidden());
    EXPECT_EQ(form.BeforeLabel().text(), "Before/After");
}

TEST_F(ParagraphFormatTest, AutoUpdateHidesUpdateAndExecuteNeedsAnEditor) {
    TRtParagraphPropDlg dialog;
    EXPECT_FALSE(dialog.Execute());
    dialog.SetEditBox(&edit);
    dialog.AutoUpdate = true;
    bool updateHidden = false;
    dialog.ModalRunner = [&](QDialog& form) {
        // Noted inside the runner, where the form is at hand, and checked after Execute has
        // returned.
        updateHidden = form.findChild<QPushButton*>("ButUpdate")->isHidden();
        QTest::mouseClick(form.findChild<QPushButton*>("ButOK"), Qt::LeftButton);
        return form.result();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(updateHidden);
}

}  // namespace
}  // namespace lks::letters

// The page layout form over an editor: paper sizes from the built-in list and from the
// printer, margins kept within what a printer prints, orientation, and OK writing the page.
#include "letters/dialogs/page_layout_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <string>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

// The application exists before the test's widgets.
struct WithApplication {
    // Used as a base of the fixture, so it runs before the edit member is built.
    WithApplication() { testing::TestApplication(); }
};

class PageLayoutTest : public ::testing::Test, WithApplication {
  protected:
    PageLayoutTest() {
        // Set before a test builds its form, so that the forms all work in the same unit.
        DialogUnitType = TRtEditUnit::euCm;
        edit.resize(500, 400);
        // Left, right, top and bottom margins, then width and height, in twips of 1440 to the
        // inch: one-inch margins on A4.
        edit.RtfText().SetPageMargins(1440, 1440, 1440, 1440, 11906, 16838);
    }

    void ClickOk(TRtPageProp& form) {
        QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    }

    const richtext::TTextHeader& Header() { return edit.RtfText().Header(); }

    richtext::TRtCustomRtfEdit edit;
    platform::FakePrinterDevice printer;
};

struct PaperCase {
    const char* name;
    // In twips: 8 1/2 inches are 8.5 * 1440 = 12240.
    int32_t width;
    int32_t height;
};

TEST_F(PageLayoutTest, ChoosingABuiltInPaperSetsItsSizeAndOkWritesIt) {
    const PaperCase cases[] = {{"DIN A4 210 x 297 mm", 11906, 16838},
                               {"Letter 8 1/2 x 11 in", 12240, 15840},
                               {"Legal 8 1/2 x 14 in", 12240, 20160},
                               {"DIN A5 148 x 210 mm", 8391, 11906}};
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A size that none of the cases has, so the sizes checked below must come from the choice
        // made in the list.
        edit.RtfText().SetPageMargins(1440, 1440, 1440, 1440, 10000, 10000);
        TRtPageProp form(edit, nullptr, false, true);
        ASSERT_TRUE(form.BuiltInList());
        const int index = form.PaperList().findText(c.name);
        // Above zero, because -1 means the name was not found and entry 0 is the custom size.
        ASSERT_GT(index, 0);
        form.PaperList().setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, so after setCurrentIndex the test
        // has to send it itself.
        emit form.PaperList().activated(index);
        EXPECT_EQ(form.PW().Value(), c.width);
        EXPECT_EQ(form.PH().Value(), c.height);
        // A size from the list locks the boxes; only the custom entry opens them.
        EXPECT_FALSE(form.PW().isEnabled());
        ClickOk(form);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(Header().PageWidth(), c.width);
        EXPECT_EQ(Header().PageHeight(), c.height);
    }
}

// OK's paper and margins are a change of the letter like any other: one undo puts them back,
// and the letter's text stays as it is.
TEST_F(PageLayoutTest, OneUndoPutsThePaperAndMarginsBack) {
    // Entered before the page change, so the text still being there after one undo shows that the
    // undo took back the page change alone.
    edit.InputString(u"Dear Ann");
    TRtPageProp form(edit, nullptr, false, true);
    const int letter = form.PaperList().findText("Letter 8 1/2 x 11 in");
    ASSERT_GT(letter, 0);
    form.PaperList().setCurrentIndex(letter);
    emit form.PaperList().activated(letter);
    // Two inches, changed along with the paper so that the single undo has both to restore.
    form.ML().SetValue(2880);
    ClickOk(form);
    ASSERT_EQ(Header().PageWidth(), 12240);
    ASSERT_EQ(Header().LeftMargin(), 2880);
    edit.Undo();
    EXPECT_EQ(Header().PageWidth(), 11906);
    EXPECT_EQ(Header().PageHeight(), 16838);
    EXPECT_EQ(Header().LeftMargin(), 1440);
    EXPECT_EQ(edit.GetPlainText(), u"Dear Ann");
}

TEST_F(PageLayoutTest, TypingASizeSelectsItsEntryAndOnlyCustomLeavesTheBoxesOpen) {
    TRtPageProp form(edit, nullptr, false, true);
    // The fixture's page size matches this entry, so the form opens on it without a choice being
    // made.
    EXPECT_EQ(form.PaperList().currentText(), "DIN A4 210 x 297 mm");
    form.PaperList().setCurrentIndex(0);
    // Entry 0 is the custom size, which opens the width and height boxes.
    emit form.PaperList().activated(0);
    ASSERT_TRUE(form.PW().isEnabled());
    form.PW().SetValue(12240);
    // The width alone fits both Letter and Legal. Only with this height does the size match an
    // entry, and the boxes lock.
    form.PH().SetValue(15840);
    EXPECT_EQ(form.PaperList().currentText(), "Letter 8 1/2 x 11 in");
    EXPECT_FALSE(form.PW().isEnabled());
    EXPECT_FALSE(form.PH().isEnabled());
    // Setting a value from code works on a locked box too. No entry has this height, so the list
    // falls back to the custom size.
    form.PH().SetValue(15000);
    EXPECT_EQ(form.PaperList().currentIndex(), 0);
    EXPECT_TRUE(form.PW().isEnabled());
}

struct MarginCase {
    const char* what;
    int marginPixelsX;  // the printer's unprintable edge at 600 dpi
    int marginPixelsY;
    int32_t left, right, top, bottom;  // the page's margins before
    // The margins expected both in the form after CheckMargins and in the page after OK.
    int32_t wantLeft, wantRight, wantTop, wantBottom;
};

TEST_F(PageLayoutTest, MarginsStayWithinThePrintableAreaAndThePage) {
    // When two opposite margins exceed the page, the left or top one gives way: 12240 - 7000 =
    // 5240 and 15840 - 9000 = 6840, while the right and bottom keep their values.
    const MarginCase cases[] = {
        {"zero margins rise to the printer's edge", 60, 120, 0, 0, 0, 0, 144, 144, 288, 288},
        {"margins wider than the edge stay", 60, 120, 1440, 1440, 1440, 1440, 1440, 1440, 1440,
         1440},
        {"left and right together wider than the page", 0, 0, 7000, 7000, 1000, 1000, 5240, 7000,
         1000, 1000},
        {"top and bottom together higher than the page", 0, 0, 1000, 1000, 9000, 9000, 1000, 1000,
         6840, 9000},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.what);
        printer.marginX = c.marginPixelsX;
        printer.marginY = c.marginPixelsY;
        edit.RtfText().SetPageMargins(c.left, c.right, c.top, c.bottom, 12240, 15840);
        TRtPageProp form(edit, &printer, false, true);
        // Pixels at 600 dpi become twips: 60 * 1440 / 600 = 144, and 120 gives 288.
        EXPECT_EQ(form.MinLeft(), c.marginPixelsX * 1440 / 600);
        EXPECT_EQ(form.MinTop(), c.marginPixelsY * 1440 / 600);
        form.CheckMargins();
        EXPECT_EQ(form.ML().Value(), c.wantLeft);
        EXPECT_EQ(form.MR().Value(), c.wantRight);
        EXPECT_EQ(form.MT().Value(), c.wantTop);
        EXPECT_EQ(form.MB().Value(), c.wantBottom);
        ClickOk(form);
        EXPECT_EQ(Header().LeftMargin(), c.wantLeft);
        EXPECT_EQ(Header().RightMargin(), c.wantRight);
        EXPECT_EQ(Header().TopMargin(), c.wantTop);
        EXPECT_EQ(Header().BottomMargin(), c.wantBottom);
    }
}

TEST_F(PageLayoutTest, AMarginBoxLeftBelowThePrinterEdgeIsRaised) {
    printer.marginX = 100;  // 240 twips at 600 dpi
    TRtPageProp form(edit, &printer, false, true);
    form.ML().SetValue(0);
    // SetValue does not count as finishing an edit, so the signal that triggers the check is sent
    // by hand.
    emit form.ML().editingFinished();
    EXPECT_EQ(form.ML().Value(), 240);
}

TEST_F(PageLayoutTest, ThePrinterButtonRunsThePrinterSetupAndReadsTheEdgesAgain) {
    // With margins of zero, any edge the printer reports must push them up.
    edit.RtfText().SetPageMargins(0, 0, 0, 0, 12240, 15840);
    TRtPageProp form(edit, &printer, false, true);
    auto* button = form.findChild<QPushButton*>("btnPrinter");
    EXPECT_FALSE(button->isEnabled()) << "no printer setup to run";
    bool confirm = false;
    form.SetPrinterSetup([&](platform::PrinterDevice& device, QWidget*) {
        // The device changes even when the setup is cancelled, so the form has to go by the
        // returned value before it reads the edges again.
        static_cast<platform::FakePrinterDevice&>(device).marginX = 150;
        // Captured by reference, so the same runner first cancels and then confirms.
        return confirm;
    });
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(form.MinLeft(), 0) << "a cancelled setup changes nothing";
    confirm = true;
    button->click();
    // 150 pixels at 600 dpi are 150 * 1440 / 600 = 360 twips, and the margins of zero rise with
    // the edge.
    EXPECT_EQ(form.MinLeft(), 360);
    EXPECT_EQ(form.ML().Value(), 360);
    EXPECT_EQ(form.MR().Value(), 360);
}

TEST_F(PageLayoutTest, ThePrinterListOffersThePrintersPapersAndMatchesThePage) {
    // The printer gives sizes in tenths of a millimetre: 2159 is 215.9 mm, or 8.5 inches, which
    // makes 12240 twips.
    printer.papers = {{platform::paper::kLetter, "Letter", 2159, 2794},
                      {platform::paper::kA4, "A4", 2100, 2970}};
    TRtPageProp form(edit, &printer, true, true);
    ASSERT_FALSE(form.BuiltInList());
    // The two papers and the custom entry in front of them.
    ASSERT_EQ(form.PaperList().count(), 3);
    EXPECT_EQ(form.PaperList().itemText(0), "Custom Size");
    // 2100 tenths of a millimetre come to about 11905.5 twips, so finding A4 for a page 11906 wide
    // depends on rounding or some tolerance.
    EXPECT_EQ(form.PaperList().currentText(), "A4");
    // Only the signal is sent, so the handler has to work from the index it receives.
    emit form.PaperList().activated(1);
    EXPECT_EQ(form.PW().Value(), 12240);
    EXPECT_EQ(form.PH().Value(), 15840);
    ClickOk(form);
    EXPECT_EQ(Header().PageWidth(), 12240);
}

TEST_F(PageLayoutTest, APrinterWithoutAPaperListGetsTheBuiltInList) {
    // The printer's own list is asked for, but this printer names no papers, so the form falls
    // back to the built-in one.
    TRtPageProp form(edit, &printer, true, true);
    EXPECT_TRUE(form.BuiltInList());
    EXPECT_EQ(form.PaperList().count(), 8);
}

TEST_F(PageLayoutTest, LandscapeTurnsThePreviewButNotTheSize) {
    TRtPageProp form(edit, nullptr, false, true);
    form.resize(500, 420);
    form.show();
    const QRect portrait = form.PreviewPage();
    ASSERT_GT(portrait.height(), portrait.width());
    form.SetLandscape(true);
    const QRect landscape = form.PreviewPage();
    EXPECT_GT(landscape.width(), landscape.height());
    // The width and height stay as for portrait; landscape is kept as a separate setting, and OK
    // writes the two side by side.
    EXPECT_EQ(form.PW().Value(), 11906);
    EXPECT_EQ(form.PH().Value(), 16838);
    ClickOk(form);
    EXPECT_TRUE(Header().Landscape());
    EXPECT_EQ(Header().PageWidth(), 11906);
}

TEST_F(PageLayoutTest, ExecuteRefusesWithoutAnEditorAndUpdatesThePrinterOnOk) {
    TRtPagePropDlg dialog;
    // No editor has been set yet, so Execute returns false before any form is needed.
    EXPECT_FALSE(dialog.Execute());
    dialog.SetEditBox(&edit);
    dialog.Printer = &printer;
    dialog.UpdatePrinter = true;
    // Takes the place of the modal loop: it fills in the form, presses OK and hands back the
    // dialog's result.
    dialog.ModalRunner = [](QDialog& form) {
        // The cast relies on Execute passing a TRtPageProp to the runner.
        auto& page = static_cast<TRtPageProp&>(form);
        page.PW().SetValue(12240);
        page.PH().SetValue(15840);
        page.SetLandscape(true);
        QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        return form.result();
    };
    // The printer must offer Letter for 12240 x 15840 to be matched to a paper it knows.
    printer.papers = {{platform::paper::kLetter, "Letter", 2159, 2794}};
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(printer.paperSize, platform::paper::kLetter);
    EXPECT_EQ(printer.orientation, platform::PageOrientation::Landscape);
    dialog.ModalRunner = [](QDialog& form) {
        auto& page = static_cast<TRtPageProp&>(form);
        page.PW().SetValue(10000);
        // Escape rejects a QDialog, so the width typed just before must be dropped.
        QTest::keyClick(&form, Qt::Key_Escape);
        return form.result();
    };
    EXPECT_FALSE(dialog.Execute());
    // Still the width from the accepted run, not the 10000 of the cancelled one.
    EXPECT_EQ(Header().PageWidth(), 12240);
}

}  // namespace
}  // namespace lks::letters

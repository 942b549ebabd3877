// The Envelopes tab's set-up dialogs run from its menu: feed methods and adjustments, text
// margins, a new envelope's size and name, the name alone, and the fonts.
#include "shell/envelopes/envelope_setup_forms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <filesystem>
#include <string>

#include "labels/envelope_types.h"
#include "labels/label_kinds.h"
#include "platform/scripted_dialogs.h"
#include "shell/core/modal_result.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_printer_forms.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Component;
using testing::MainFormHarness;
using testing::MessageTexts;

class EnvelopeSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = &h.Create();
        form->SelectTab(MainTab::Envelopes);
        page = FindEnvelopePage(*form);
        ASSERT_NE(page, nullptr);
    }
    labels::EnvelopeTypeRecord Stored(int number) {
        platform::ScriptedDialogs quiet;
        labels::EnvelopeTypes types(quiet);
        types.LoadEnvelopeTypes(h.globals.EnvelopeTypeFileName, h.globals.MetricMode);
        return types.Slot(number);
    }
    // Runs the menu command with `drive` acting on its dialog.
    template <typename Form>
    void Run(const char* handler, const std::function<void(Form&)>& drive) {
        bool shown = false;
        page->DriveDialog = [&](QDialog& dialog) {
            auto* typed = dynamic_cast<Form*>(&dialog);
            ASSERT_NE(typed, nullptr) << handler;
            shown = true;
            drive(*typed);
        };
        form->RunCommand(handler);
        page->DriveDialog = nullptr;
        EXPECT_TRUE(shown) << handler;
    }

    MainFormHarness h;
    TMainForm* form = nullptr;
    EnvelopePage* page = nullptr;
};

TEST_F(EnvelopeSetupTest, ANewFeedResetsTheAdjustmentsAndSaysSoOnlyWhenOneWasSet) {
    h.globals.RotateEnvelope180 = true;
    h.dialogs.Answer("Ok");
    Run<TEnvFeedForm>("EnvelopeFeedMethodsClick", [&](TEnvFeedForm& feeds) {
        feeds.ChooseFeed(6);
        EXPECT_TRUE(feeds.FeedModeText().startsWith("Currently selected:   "));
        const std::size_t said = MessageTexts(h.dialogs).size();
        feeds.ChooseFeed(2);  // nothing set now: nothing said
        EXPECT_EQ(MessageTexts(h.dialogs).size(), said);
        EXPECT_TRUE(feeds.CloseCMDClick());
    });
    EXPECT_EQ(MessageTexts(h.dialogs).front(),
              "A new Envelope Feed has been selected\r\nFeed adjustments have been reset to "
              "defaults.");
    EXPECT_FALSE(h.globals.RotateEnvelope180);
    EXPECT_EQ(h.globals.EnvelopeFeedMethod, 2);
    EXPECT_NE(h.IniText().find("EnvelopeFeed=2"), std::string::npos);
    EXPECT_NE(h.IniText().find("Rotate 180 Degrees=0"), std::string::npos);
}

TEST_F(EnvelopeSetupTest, AcceptWithoutAFeedWarnsAndOkKeepsTheFormOpen) {
    h.globals.EnvelopeFeedMethod = 0;
    h.dialogs.Answer("Ok");
    h.dialogs.Answer("Cancel");
    Run<TEnvFeedForm>("EnvelopeFeedMethodsClick", [&](TEnvFeedForm& feeds) {
        EXPECT_FALSE(feeds.CloseCMDClick());
        EXPECT_TRUE(feeds.CloseCMDClick());
    });
    EXPECT_EQ(MessageTexts(h.dialogs).back(),
              "You must select a feed method to print envelopes correctly");
}

TEST_F(EnvelopeSetupTest, FeedAdjustmentsAreWrittenAtEachClick) {
    Run<TCorrectionForm>("EnvelopeFeedAdjust1Click", [&](TCorrectionForm& adjustments) {
        Component<QCheckBox>(adjustments, "cbRotate180")->click();
        Component<QRadioButton>(adjustments, "rbShiftLeft")->click();
        EXPECT_TRUE(h.globals.RotateEnvelope180);
        EXPECT_EQ(h.globals.ShiftEnvelope, 2);
        EXPECT_NE(h.IniText().find("Shift Envelope=2"), std::string::npos);
        adjustments.ResetCMDClick();
        EXPECT_FALSE(Component<QCheckBox>(adjustments, "cbRotate180")->isChecked());
        EXPECT_TRUE(Component<QRadioButton>(adjustments, "rbNoShift")->isChecked());
    });
    EXPECT_EQ(h.globals.ShiftEnvelope, 0);
}

TEST_F(EnvelopeSetupTest, TextMarginsAreSavedInInchesWhateverTheUnitShown) {
    Run<TMarginForm>("AdjustEnvelopeText1Click", [&](TMarginForm& margins) {
        margins.ChooseEnvelope(2);
        margins.Edit("dimAddTop").setText("2.50");
        margins.SetMillimetres(true);
        EXPECT_EQ(margins.Edit("dimAddTop").text(), "63.50");
        margins.SetMillimetres(false);
        EXPECT_EQ(margins.Edit("dimAddTop").text(), "2.50");
        margins.SetMillimetres(true);
        margins.Edit("dimLogoWidth").setText("25.4");
        margins.SaveCMDClick();
    });
    EXPECT_NEAR(Stored(2).addressBlock.y, 2.5, 0.01);
    EXPECT_NEAR(Stored(2).logoWidth, 1.0, 0.01);
    EXPECT_NEAR(page->Types().Slot(2).addressBlock.y, 2.5, 0.01);
}

TEST_F(EnvelopeSetupTest, RevertWithoutAnEnvelopeAsksForOne) {
    h.dialogs.Answer("Ok");
    Run<TMarginForm>("AdjustEnvelopeText1Click",
                     [&](TMarginForm& margins) { margins.DefaultsCMDClick(); });
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "Select an envelope first");
}

TEST_F(EnvelopeSetupTest, ANewSizeAsksOnlyBeyondHalfAHundredthAndMovesTheBlocks) {
    struct Case {
        const char* width;
        const char* answer;  // nullptr: no question
        float stored;
    };
    const Case cases[] = {{"9.503", nullptr, 9.5F}, {"9.51", "No", 9.5F}, {"10.00", "Yes", 10.0F}};
    for (const Case& c : cases) {
        const std::size_t before = MessageTexts(h.dialogs).size();
        if (c.answer != nullptr) h.dialogs.Answer(c.answer);
        Run<TDefineCustomForm>("CreateNewEnvelope1Click", [&](TDefineCustomForm& envelope) {
            envelope.ChooseEnvelope(1);
            envelope.Width().setText(c.width);
            envelope.Name().setText("Wide");
            envelope.SaveCMDClick();
        });
        EXPECT_EQ(MessageTexts(h.dialogs).size(), before + (c.answer != nullptr ? 1 : 0))
            << c.width;
        EXPECT_FLOAT_EQ(Stored(1).width, c.stored) << c.width;
    }
    labels::EnvelopeTypeRecord expected = Stored(1);
    labels::ResetEnvelopeGeometry(expected);
    EXPECT_EQ(Stored(1), expected);
    EXPECT_EQ(h.globals.BusinessCaption, "Wide");
    EXPECT_NE(h.IniText().find("Business Caption=Wide"), std::string::npos);
    EXPECT_EQ(Component<QAbstractButton>(*form, "BusinessCMD")->text(), "Wide");
    EXPECT_FLOAT_EQ(page->Current().width, 10.0F);
}

TEST_F(EnvelopeSetupTest, ANameFromTheDimensionsAndBackAgain) {
    Run<TDefineCustomForm>("ChangeEnvelopeName1Click", [&](TDefineCustomForm& name) {
        name.ChooseEnvelope(3);
        name.Name().setText("Mine");
        name.UseDimensions().click();
        EXPECT_EQ(name.Name().text(), " 9.50 x 6.50 ");
        name.UseDimensions().click();
        EXPECT_EQ(name.Name().text(), "Mine");
        name.SaveCMDClick();
    });
    EXPECT_EQ(h.globals.CatalogCaption, "Mine");
    EXPECT_EQ(Component<QAbstractButton>(*form, "CatalogCMD")->text(), "Mine");
}

TEST(EnvelopeFontsTest, TheChosenBlockTakesTheFontAndACancelledQuestionStillSaves) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    EnvelopePage* page = FindEnvelopePage(form);
    ASSERT_NE(page, nullptr);
    labels::LabelKindTable kinds(h.dialogs);
    kinds.SetLabelKindFile(labels::LabelKindFileName(h.globals.ConfigDir, false), false);
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(14);
    chosen.setBold(true);
    EnvelopeFormContext context{
        h.globals, *h.settings, h.dialogs, page->Types(), h.labels, h.bitmaps, [&](const QFont&) {
            return std::optional<QFont>(chosen);
        }};
    TAdjFontForm fonts(context, h.dialogs, kinds);
    h.dialogs.AnswerThreeButton(mrNo);  // "Return Address Text"
    fonts.EnvelopeFonts(2);
    labels::EnvelopeTypeRecord stored = page->Types().Slot(2);
    EXPECT_EQ(stored.returnBlock.fontName, "DejaVu Sans");
    EXPECT_EQ(stored.returnBlock.fontSize, 14);
    EXPECT_EQ(stored.returnBlock.fontStyle, 1);
    EXPECT_TRUE(fs::exists(h.globals.EnvelopeTypeFileName));

    fs::remove(h.globals.EnvelopeTypeFileName);
    h.dialogs.AnswerThreeButton(mrAbort);  // the question's own Cancel
    fonts.EnvelopeFonts(1);
    EXPECT_NE(page->Types().Slot(1).addressBlock.fontName, "DejaVu Sans");
    EXPECT_TRUE(fs::exists(h.globals.EnvelopeTypeFileName));

    h.dialogs.AnswerAsk(1);  // "Address Text" of sheet kind slot 1 (5160)
    fonts.LabelFonts(1, "5160");
    EXPECT_EQ(kinds.Slot(1).addressBlock.fontName, "DejaVu Sans");
    EXPECT_TRUE(fs::exists(kinds.LabelKindFileName()));
}

TEST_F(EnvelopeSetupTest, TheEnvelopePrinterIsChosenFromTheList) {
    h.printer.installed = {"Office", "Labels"};
    h.dialogs.Answer("Yes");
    Run<TDefPrinterForm>("WrenfieldDefaultPrinter1Click", [&](TDefPrinterForm& printers) {
        ASSERT_EQ(printers.List().count(), 2);
        printers.List().setCurrentRow(1);
        printers.accept();
    });
    EXPECT_EQ(h.globals.DefaultPrinterName, "Labels");
    EXPECT_NE(h.IniText().find("Default Printer=Labels"), std::string::npos);
    EXPECT_EQ(h.printer.Name(), "Labels");
    // Asked again, now naming the chosen printer; No keeps it.
    h.dialogs.Answer("No");
    form->RunCommand("WrenfieldDefaultPrinter1Click");
    EXPECT_EQ(MessageTexts(h.dialogs).back(),
              "The currently selected Wrenfield default printer is:\n\rLabels.\n\r\n\rDo you "
              "want to select a different printer to use in Wrenfield?");
}

TEST_F(EnvelopeSetupTest, PrinterEnvelopeSettingsNeedOneEnvelopeConfigured) {
    EnvelopeFormContext context{h.globals, *h.settings, h.dialogs,       page->Types(),
                                h.labels,  h.bitmaps,   page->ChooseFont};
    ASSERT_NE(form->StorePrn(), nullptr);
    bool setUp = false;
    TPaperSizeForm sizes(context, *form->StorePrn(), [&] { return setUp = true; });
    h.dialogs.Answer("Ok");
    EXPECT_FALSE(sizes.AcceptCMDClick());
    EXPECT_TRUE(MessageTexts(h.dialogs).back().starts_with(
        "You have elected to use your printer driver commands for feed and envelope size "
        "configuration, but you haven't Configured any of the envelope buttons."));
    sizes.ConfigureEnvelope(3);
    EXPECT_TRUE(setUp);
    ASSERT_TRUE(fs::exists(sizes.SettingsFileOf(3)));
    h.dialogs.Answer("Yes");
    EXPECT_TRUE(sizes.AcceptCMDClick());
    const std::string asked = MessageTexts(h.dialogs).back();
    EXPECT_NE(asked.find("configuration files exist for: \rThe "), std::string::npos) << asked;
    EXPECT_EQ(asked.find("\rThe " +
                         Component<QAbstractButton>(*form, "BusinessCMD")->text().toStdString()),
              std::string::npos);
    EXPECT_EQ(h.globals.EnvelopeFeedMethod, 11);
    // Cancel brings back the feed in force when the form opened.
    h.globals.EnvelopeFeedMethod = 4;
    TPaperSizeForm again(context, *form->StorePrn(), [] { return false; });
    h.globals.EnvelopeFeedMethod = 11;
    again.CancelCMDClick();
    EXPECT_EQ(h.globals.EnvelopeFeedMethod, 4);
}

TEST_F(EnvelopeSetupTest, ThePaperSourceIsChosenFromThePrintersTrays) {
    h.printer.paperSources = {"Auto", "Tray2", "Manual"};
    h.printer.paperSource = "Auto";
    Run<TPaperSourceForm>("PrinterPaperSource1Click", [&](TPaperSourceForm& source) {
        ASSERT_EQ(source.Bins().count(), 3);
        EXPECT_TRUE(source.Bins().isEnabled());
        EXPECT_EQ(source.Bins().currentText(), "Auto");
        source.BinChosen(2);
        source.CloseCMDClick();
    });
    EXPECT_EQ(h.printer.paperSource, "Manual");
    EXPECT_EQ(h.globals.DefaultPaperSource, 2);
    EXPECT_NE(h.IniText().find("Default Paper Source=2"), std::string::npos);
    h.printer.paperSources.clear();
    Run<TPaperSourceForm>("PrinterPaperSource1Click", [&](TPaperSourceForm& source) {
        EXPECT_FALSE(source.Bins().isEnabled());
        source.CloseCMDClick();
    });
}

}  // namespace
}  // namespace lks::shell

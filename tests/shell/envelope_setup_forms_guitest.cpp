// The Envelopes tab's set-up dialogs run from its menu in the program as it ships: feed
// methods and adjustments, text margins, a new envelope's size and name, the name alone, and
// the fonts of envelopes and label sheets. Only the printer is a stand-in.
#include "shell/envelopes/envelope_setup_forms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "labels/envelope_types.h"
#include "labels/label_kinds.h"
#include "letters/font_dialog.h"
#include "platform/scripted_dialogs.h"
#include "shell/choice_form.h"
#include "shell/core/globals.h"
#include "shell/envelopes/envelope_page.h"
#include "shell/envelopes/envelope_printer_forms.h"
#include "shell/help_commands.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/main_form.h"
#include "shell/question_form.h"
#include "shell/url_form.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/main_form_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Component;
using testing::OnModal;

// Drives the set-up dialogs through the main window's own commands and checks each change where it
// must arrive: in the globals, the settings file, the stored envelope or label table, and the open
// page. The constructor plugs in the fake printer before SetUp starts the program and shows the
// Envelopes tab. Dialogs opened by the page are reached through its DriveDialog hook in Run, and
// other modal windows through OnModal, which has to be armed before the command that opens them.
// Message boxes take the answers queued in dialogs, in the order they were queued.
class EnvelopeSetupTest : public testing::ProgramTest {
  protected:
    EnvelopeSetupTest() {
        // The program calls this when it starts, so it has to be in place before SetUp. The
        // program takes ownership of the device; printer is only a borrowed pointer for looking
        // inside it, good for as long as the program keeps the device.
        places.makePrinter = [this] {
            auto device = std::make_unique<platform::FakePrinterDevice>();
            printer = device.get();
            return device;
        };
    }
    void SetUp() override {
        form = &Start();
        form->SelectTab(MainTab::Envelopes);
        page = FindEnvelopePage(*form);
        ASSERT_NE(page, nullptr);
    }
    Globals& G() { return form->Environment().globals; }
    std::string IniText() const { return lks::testing::ReadText(Ini()); }
    // Reads the envelope table afresh from its file, so a test sees what was really written and
    // not what the page holds in memory. Its own scripted dialogs keep anything said during
    // loading out of the fixture's messages.
    labels::EnvelopeTypeRecord Stored(int number) {
        platform::ScriptedDialogs quiet;
        labels::EnvelopeTypes types(quiet);
        types.LoadEnvelopeTypes(G().EnvelopeTypeFileName, G().MetricMode);
        return types.Slot(number);
    }
    // Runs the menu command with `drive` acting on its dialog.
    template <typename Form>
    void Run(const char* handler, const std::function<void(Form&)>& drive) {
        bool shown = false;
        // The hook captures locals by reference, so it is taken away again before Run returns. A
        // dialog of another type fails the assertion, which leaves only the hook: drive is then
        // not called, shown stays false and the last check fails too.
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

    TMainForm* form = nullptr;
    EnvelopePage* page = nullptr;
    platform::FakePrinterDevice* printer = nullptr;
};

TEST_F(EnvelopeSetupTest, ANewFeedResetsTheAdjustmentsAndSaysSoOnlyWhenOneWasSet) {
    // One adjustment is set beforehand so that the first change of feed has something to reset.
    // Just one answer is queued, for the one message expected; the second choice finds everything
    // at its default and stays quiet.
    G().RotateEnvelope180 = true;
    dialogs.Answer("Ok");
    Run<TEnvFeedForm>("EnvelopeFeedMethodsClick", [&](TEnvFeedForm& feeds) {
        feeds.ChooseFeed(6);
        EXPECT_TRUE(feeds.FeedModeText().startsWith("Currently selected:   "));
        const std::size_t said = Messages().size();
        feeds.ChooseFeed(2);  // nothing set now: nothing said
        EXPECT_EQ(Messages().size(), said);
        EXPECT_TRUE(feeds.CloseCMDClick());
    });
    EXPECT_EQ(Messages().front(),
              "A new Envelope Feed has been selected\r\nFeed adjustments have been reset to "
              "defaults.");
    EXPECT_FALSE(G().RotateEnvelope180);
    EXPECT_EQ(G().EnvelopeFeedMethod, 2);
    // The settings file must carry both the new feed and the cleared rotation, or the old
    // adjustment would come back at the next start.
    EXPECT_NE(IniText().find("EnvelopeFeed=2"), std::string::npos);
    EXPECT_NE(IniText().find("Rotate 180 Degrees=0"), std::string::npos);
}

TEST_F(EnvelopeSetupTest, AcceptWithoutAFeedWarnsAndOkKeepsTheFormOpen) {
    G().EnvelopeFeedMethod = 0;
    // The two answers serve the two calls below in turn: Ok makes CloseCMDClick return false, so
    // the form stays open to choose a feed, and Cancel makes it return true although none is
    // chosen.
    dialogs.Answer("Ok");
    dialogs.Answer("Cancel");
    Run<TEnvFeedForm>("EnvelopeFeedMethodsClick", [&](TEnvFeedForm& feeds) {
        EXPECT_FALSE(feeds.CloseCMDClick());
        EXPECT_TRUE(feeds.CloseCMDClick());
    });
    EXPECT_EQ(Messages().back(), "You must select a feed method to print envelopes correctly");
}

TEST_F(EnvelopeSetupTest, FeedAdjustmentsAreWrittenAtEachClick) {
    Run<TCorrectionForm>("EnvelopeFeedAdjust1Click", [&](TCorrectionForm& adjustments) {
        Component<QCheckBox>(adjustments, "cbRotate180")->click();
        Component<QRadioButton>(adjustments, "rbShiftLeft")->click();
        // These checks run while the dialog is still open, so they show that a click is stored at
        // once and does not wait for the form to close.
        EXPECT_TRUE(G().RotateEnvelope180);
        EXPECT_EQ(G().ShiftEnvelope, 2);
        EXPECT_NE(IniText().find("Shift Envelope=2"), std::string::npos);
        // The reset has to reach the controls as well as the globals: the boxes are checked here,
        // the stored shift after the dialog has closed.
        adjustments.ResetCMDClick();
        EXPECT_FALSE(Component<QCheckBox>(adjustments, "cbRotate180")->isChecked());
        EXPECT_TRUE(Component<QRadioButton>(adjustments, "rbNoShift")->isChecked());
    });
    EXPECT_EQ(G().ShiftEnvelope, 0);
}

TEST_F(EnvelopeSetupTest, TextMarginsAreSavedInInchesWhateverTheUnitShown) {
    Run<TMarginForm>("AdjustEnvelopeText1Click", [&](TMarginForm& margins) {
        margins.ChooseEnvelope(2);
        margins.Edit("dimAddTop").setText("2.50");
        // Switching the unit converts the text in the boxes: 2.50 inches times 25.4 is 63.50
        // millimetres, and switching back must give 2.50 again without drift.
        margins.SetMillimetres(true);
        EXPECT_EQ(margins.Edit("dimAddTop").text(), "63.50");
        margins.SetMillimetres(false);
        EXPECT_EQ(margins.Edit("dimAddTop").text(), "2.50");
        margins.SetMillimetres(true);
        // Typed while millimetres are shown, 25.4 has to be stored as 1.0 inch. The top margin,
        // typed in inches, is saved in the same step and must still come out as 2.5.
        margins.Edit("dimLogoWidth").setText("25.4");
        margins.SaveCMDClick();
    });
    EXPECT_NEAR(Stored(2).addressBlock.y, 2.5, 0.01);
    EXPECT_NEAR(Stored(2).logoWidth, 1.0, 0.01);
    // The page keeps its own table in memory, so saving has to refresh that as well as the file.
    EXPECT_NEAR(page->Types().Slot(2).addressBlock.y, 2.5, 0.01);
}

TEST_F(EnvelopeSetupTest, RevertWithoutAnEnvelopeAsksForOne) {
    dialogs.Answer("Ok");
    Run<TMarginForm>("AdjustEnvelopeText1Click",
                     [&](TMarginForm& margins) { margins.DefaultsCMDClick(); });
    EXPECT_EQ(Messages().back(), "Select an envelope first");
}

TEST_F(EnvelopeSetupTest, ANewSizeAsksOnlyBeyondHalfAHundredthAndMovesTheBlocks) {
    struct Case {
        const char* width;
        const char* answer;  // nullptr: no question
        float stored;
    };
    // The envelope starts 9.5 inches wide. 9.503 is 0.003 off, within half a hundredth, so nothing
    // is asked and 9.5 stays; 9.51 is 0.01 off, so it is asked about and No keeps 9.5; 10.00 is
    // accepted with Yes. The accepted case must come last, because the checks after the loop
    // expect a width of 10.
    const Case cases[] = {{"9.503", nullptr, 9.5F}, {"9.51", "No", 9.5F}, {"10.00", "Yes", 10.0F}};
    for (const Case& c : cases) {
        const std::size_t before = Messages().size();
        if (c.answer != nullptr) dialogs.Answer(c.answer);
        Run<TDefineCustomForm>("CreateNewEnvelope1Click", [&](TDefineCustomForm& envelope) {
            envelope.ChooseEnvelope(1);
            envelope.Width().setText(c.width);
            envelope.Name().setText("Wide");
            envelope.SaveCMDClick();
        });
        // The count grows by one only where an answer was queued, so a needless question fails as
        // surely as a missing one.
        EXPECT_EQ(Messages().size(), before + (c.answer != nullptr ? 1 : 0)) << c.width;
        EXPECT_FLOAT_EQ(Stored(1).width, c.stored) << c.width;
    }
    // Resetting the geometry of a copy must change nothing: that shows the blocks were already
    // laid out for the new width when the record was saved.
    labels::EnvelopeTypeRecord expected = Stored(1);
    labels::ResetEnvelopeGeometry(expected);
    EXPECT_EQ(Stored(1), expected);
    EXPECT_EQ(G().BusinessCaption, "Wide");
    EXPECT_NE(IniText().find("Business Caption=Wide"), std::string::npos);
    EXPECT_EQ(Component<QAbstractButton>(*form, "BusinessCMD")->text(), "Wide");
    EXPECT_FLOAT_EQ(page->Current().width, 10.0F);
}

TEST_F(EnvelopeSetupTest, ANameFromTheDimensionsAndBackAgain) {
    Run<TDefineCustomForm>("ChangeEnvelopeName1Click", [&](TDefineCustomForm& name) {
        name.ChooseEnvelope(3);
        name.Name().setText("Mine");
        // The first click replaces the typed name with one made from the envelope's size, with a
        // space at each end; the second brings the typed name back, so the form has to remember it
        // in between.
        name.UseDimensions().click();
        EXPECT_EQ(name.Name().text(), " 9.50 x 6.50 ");
        name.UseDimensions().click();
        EXPECT_EQ(name.Name().text(), "Mine");
        name.SaveCMDClick();
    });
    EXPECT_EQ(G().CatalogCaption, "Mine");
    EXPECT_EQ(Component<QAbstractButton>(*form, "CatalogCMD")->text(), "Mine");
}

// Runs Configure > Fonts with `drive` acting on the open font form.
void RunFonts(TMainForm& form, const std::function<void(TAdjFontForm&)>& drive) {
    bool shown = false;
    // Armed before the command, which does not return until the font form closes. That is also why
    // the lambda may hold shown and drive by reference, and why it ends with accept(): without it
    // the command would keep waiting.
    OnModal<TAdjFontForm>([&](TAdjFontForm& fonts) {
        shown = true;
        drive(fonts);
        fonts.accept();
    });
    form.RunCommand("Fonts2Click");
    EXPECT_TRUE(shown);
}

// Chooses `family` in the next font dialog at 14 points bold; gives the family the dialog took.
std::shared_ptr<QString> ChooseInNextFontDialog(const QString& family) {
    // Shared ownership, because the dialog opens after this function has returned: the lambda
    // fills the string later and the caller reads it then. For the same reason the family is
    // captured by value.
    auto taken = std::make_shared<QString>();
    OnModal<letters::TLetterFontDialog>([family, taken](letters::TLetterFontDialog& dialog) {
        QFont font(family);
        font.setPointSize(14);
        font.setBold(true);
        // The name is read back from the dialog and not taken from the argument, so the tests
        // still compare the right family where the machine lacks the requested font and another is
        // chosen.
        dialog.Fonts().setCurrentFont(font);
        *taken = QString::fromStdString(dialog.Font().Name);
        dialog.accept();
    });
    return taken;
}

TEST_F(EnvelopeSetupTest, AnEnvelopeBlockTakesTheChosenFontAndACancelledQuestionStillSaves) {
    // Armed first, since the font dialog opens from inside the font form that RunFonts drives. The
    // question about which block to change is armed there, just before the click that raises it.
    const auto taken = ChooseInNextFontDialog("Liberation Serif");
    RunFonts(*form, [](TAdjFontForm& fonts) {
        OnModal<TDlgForm>([](TDlgForm& question) { question.Button2->click(); });  // Return
        Component<QAbstractButton>(fonts, "PersonalCMD")->click();
    });
    const labels::EnvelopeTypeRecord stored = Stored(2);
    EXPECT_EQ(stored.returnBlock.fontName, taken->toStdString());
    EXPECT_EQ(stored.returnBlock.fontSize, 14);
    // Bold alone is stored as style 1.
    EXPECT_EQ(stored.returnBlock.fontStyle, 1);
    EXPECT_EQ(page->Types().Slot(2).returnBlock.fontName, taken->toStdString());

    // With the file gone, finding it again at the end proves that the cancelled question still led
    // to a save. The address font is compared to show that cancelling changed no font.
    fs::remove(G().EnvelopeTypeFileName);
    RunFonts(*form, [](TAdjFontForm& fonts) {
        OnModal<TDlgForm>([](TDlgForm& question) { question.AbortCMD->click(); });
        Component<QAbstractButton>(fonts, "BusinessCMD")->click();
    });
    EXPECT_NE(page->Types().Slot(1).addressBlock.fontName, taken->toStdString());
    EXPECT_TRUE(fs::exists(G().EnvelopeTypeFileName));
}

// The Help menus of the feed and font forms show their topics; the feed form's support item
// runs the main window's.
TEST_F(EnvelopeSetupTest, TheFeedAndFontFormsHelpShowsTheirTopics) {
    RecordingHelpViewer viewer;
    auto* help = form->findChild<HelpCommands*>("HelpCommands");
    ASSERT_NE(help, nullptr);
    help->SetViewer(&viewer);
    const auto item = [](QWidget& dialog, const char* name) {
        auto* action = dialog.findChild<QAction*>(name);
        // The lambda returns a value, so a fatal assertion, which needs a void function, cannot be
        // used here; the exception ends the test before a null action is used.
        if (action == nullptr) throw std::logic_error(std::string("no item ") + name);
        return action;
    };
    RunFonts(*form, [&](TAdjFontForm& fonts) {
        EXPECT_EQ(item(fonts, "EnvelopeFonts1")->text(), "&Envelope Fonts");
        item(fonts, "EnvelopeFonts1")->trigger();
        item(fonts, "LabelFonts1")->trigger();
    });
    Run<TEnvFeedForm>("EnvelopeFeedMethodsClick", [&](TEnvFeedForm& feeds) {
        EXPECT_EQ(item(feeds, "EnvelopeFeedHelp1")->text(), "&Envelope Feed Help");
        item(feeds, "EnvelopeFeedHelp1")->trigger();
        item(feeds, "SupportViaInternet1")->trigger();
    });
    // The viewer is a local of this test while the help commands live on with the main window, so
    // the pointer is withdrawn before it goes out of scope.
    help->SetViewer(nullptr);
    // Three topics for four triggered items: the support item shows no topic but opens the contact
    // window checked next.
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"topic 90", "topic 261", "topic 94"}));
    auto* contact = form->findChild<TURLform*>();
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(contact->isVisible());
    contact->close();
}

// A label sheet's font changed here before the Labels tab was ever opened used to be stored
// nowhere ("can't make " with no file name) and was lost.
TEST_F(EnvelopeSetupTest, ALabelFontChosenBeforeTheLabelsTabOpensIsStoredAndPrintedWith) {
    dialogs.Answer("Ok");  // takes the failure the old road showed, so the test can say it
    const auto taken = ChooseInNextFontDialog("Liberation Serif");
    RunFonts(*form, [](TAdjFontForm& fonts) {
        OnModal<TDiaForm>([](TDiaForm& question) { question.Btn1->click(); });  // Address Text
        Component<QAbstractButton>(fonts, "Label5160CMD")->click();
    });
    // The queued answer is still waiting, so no message box came up on the way. If one did, its
    // text is printed with the failure.
    EXPECT_EQ(dialogs.PendingAnswers(), 1U) << (Messages().empty() ? "" : Messages().back());
    const std::string file = labels::LabelKindFileName(G().ConfigDir, false);
    ASSERT_TRUE(fs::exists(file));
    // A second table loaded from the file shows what was stored, independent of any table the
    // program holds.
    platform::ScriptedDialogs quiet;
    labels::LabelKindTable stored(quiet);
    stored.SetLabelKindFile(file, false);
    stored.EnsureLabelKindsLoaded();
    EXPECT_EQ(stored.Kind(1).addressBlock.fontName, taken->toStdString());
    EXPECT_EQ(stored.Kind(1).addressBlock.fontSize, 14);

    // The label window of that sheet works with the font.
    form->SelectTab(MainTab::Labels);
    Component<QAbstractButton>(*form, "Label5160CMD")->click();
    auto* commands = form->findChild<LabelTabCommands*>("LabelTabCommands");
    ASSERT_NE(commands, nullptr);
    ASSERT_NE(commands->Window(), nullptr);
    EXPECT_EQ(commands->Window()->Working().addressBlock.fontName, taken->toStdString());
}

// The sizes in metric units are their own file: a font chosen there stays out of the US one.
TEST_F(EnvelopeSetupTest, ALabelFontInMetricUnitsGoesToTheMetricFile) {
    // The units are switched before the font form opens, because the flag decides which of the two
    // files is written. The US file must not even be created.
    form->RunCommand("MetricSizes1Click");
    ASSERT_TRUE(G().MetricMode);
    const auto taken = ChooseInNextFontDialog("Liberation Serif");
    RunFonts(*form, [](TAdjFontForm& fonts) {
        OnModal<TDiaForm>([](TDiaForm& question) { question.Btn2->click(); });  // Return
        Component<QAbstractButton>(fonts, "Label5163CMD")->click();
    });
    EXPECT_FALSE(fs::exists(labels::LabelKindFileName(G().ConfigDir, false)));
    const std::string file = labels::LabelKindFileName(G().ConfigDir, true);
    ASSERT_TRUE(fs::exists(file));
    platform::ScriptedDialogs quiet;
    labels::LabelKindTable stored(quiet);
    stored.SetLabelKindFile(file, true);
    stored.EnsureLabelKindsLoaded();
    EXPECT_EQ(stored.Slot(5).returnBlock.fontName, taken->toStdString());
}

TEST_F(EnvelopeSetupTest, TheEnvelopePrinterIsChosenFromTheList) {
    printer->installed = {"Office", "Labels"};
    // Yes answers the question that comes before the list; only then does the list of installed
    // printers open. Row 1 counts from zero and is Labels.
    dialogs.Answer("Yes");
    Run<TDefPrinterForm>("WrenfieldDefaultPrinter1Click", [&](TDefPrinterForm& printers) {
        ASSERT_EQ(printers.List().count(), 2);
        printers.List().setCurrentRow(1);
        printers.accept();
    });
    EXPECT_EQ(G().DefaultPrinterName, "Labels");
    EXPECT_NE(IniText().find("Default Printer=Labels"), std::string::npos);
    EXPECT_EQ(printer->Name(), "Labels");
    // Asked again, now naming the chosen printer; No keeps it.
    dialogs.Answer("No");
    // Run would fail here, as it expects a dialog to appear and No is answered before any list
    // opens. The command is therefore sent directly.
    form->RunCommand("WrenfieldDefaultPrinter1Click");
    EXPECT_EQ(Messages().back(),
              "The currently selected Wrenfield default printer is:\n\rLabels.\n\r\n\rDo you "
              "want to select a different printer to use in Wrenfield?");
}

TEST_F(EnvelopeSetupTest, PrinterEnvelopeSettingsNeedOneEnvelopeConfigured) {
    MainFormEnvironment& env = form->Environment();
    // The form is built by hand from the program's own parts so that the test can supply the
    // set-up callback: here it reports success and records that it was called.
    EnvelopeFormContext context{
        G(),         env.settings,    env.dialogs, page->Types(), env.envelopeLabels,
        env.bitmaps, page->ChooseFont};
    ASSERT_NE(form->StorePrn(), nullptr);
    bool setUp = false;
    TPaperSizeForm sizes(context, *form->StorePrn(), [&] { return setUp = true; });
    dialogs.Answer("Ok");
    // No envelope has a settings file yet, so accepting is refused with a message. After envelope
    // 3 is configured the same call asks for confirmation instead and, on Yes, switches the feed
    // to 11.
    EXPECT_FALSE(sizes.AcceptCMDClick());
    EXPECT_TRUE(Messages().back().starts_with(
        "You have elected to use your printer driver commands for feed and envelope size "
        "configuration, but you haven't Configured any of the envelope buttons."));
    sizes.ConfigureEnvelope(3);
    EXPECT_TRUE(setUp);
    ASSERT_TRUE(fs::exists(sizes.SettingsFileOf(3)));
    dialogs.Answer("Yes");
    EXPECT_TRUE(sizes.AcceptCMDClick());
    const std::string asked = Messages().back();
    EXPECT_NE(asked.find("configuration files exist for: \rThe "), std::string::npos) << asked;
    // Only envelope 3 was configured, so the list in the question must leave out the Business
    // envelope, which is number 1.
    EXPECT_EQ(asked.find("\rThe " +
                         Component<QAbstractButton>(*form, "BusinessCMD")->text().toStdString()),
              std::string::npos);
    EXPECT_EQ(G().EnvelopeFeedMethod, 11);
    // Cancel brings back the feed in force when the form opened.
    G().EnvelopeFeedMethod = 4;
    // The form notes the feed when it is built, here 4. The change to 11 afterwards must therefore
    // be undone by Cancel; setting it before this line would make 11 the value restored.
    TPaperSizeForm again(context, *form->StorePrn(), [] { return false; });
    G().EnvelopeFeedMethod = 11;
    again.CancelCMDClick();
    EXPECT_EQ(G().EnvelopeFeedMethod, 4);
}

TEST_F(EnvelopeSetupTest, ThePaperSourceIsChosenFromThePrintersTrays) {
    printer->paperSources = {"Auto", "Tray2", "Manual"};
    printer->paperSource = "Auto";
    Run<TPaperSourceForm>("PrinterPaperSource1Click", [&](TPaperSourceForm& source) {
        ASSERT_EQ(source.Bins().count(), 3);
        EXPECT_TRUE(source.Bins().isEnabled());
        EXPECT_EQ(source.Bins().currentText(), "Auto");
        // Trays are counted from zero, so 2 is Manual. The printer gets the tray by name, while
        // the globals and the settings file keep its index.
        source.BinChosen(2);
        source.CloseCMDClick();
    });
    EXPECT_EQ(printer->paperSource, "Manual");
    EXPECT_EQ(G().DefaultPaperSource, 2);
    EXPECT_NE(IniText().find("Default Paper Source=2"), std::string::npos);
    // A printer that reports no trays leaves nothing to choose: the list is disabled, and the form
    // must still open and close normally.
    printer->paperSources.clear();
    Run<TPaperSourceForm>("PrinterPaperSource1Click", [&](TPaperSourceForm& source) {
        EXPECT_FALSE(source.Bins().isEnabled());
        source.CloseCMDClick();
    });
}

}  // namespace
}  // namespace lks::shell

// The preferences dialog of the program as shipped (its own start-up wiring, in this process):
// what " &Save Changes " writes, in its order; what " Cancel " puts back; the folder changes of
// the Directories page; the page keys. Only the message boxes are answered by a script.
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_formats.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fax/qt/cover_page_form.h"
#include "letters/charset_form.h"
#include "letters/font_settings.h"
#include "letters/memo_form.h"
#include "letters/page_numbers.h"
#include "letters/spell_check_form.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/core/spell_settings.h"
#include "shell/core/startup_password.h"
#include "shell/documents/spell_setup_form.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/preferences_form.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::OnModal;

// "SECTION/Key" of every key of the settings file, in file order.
std::vector<std::string> KeysInOrder(const fs::path& ini) {
    // Example: "[OPTIONS]" has its bracket at index 8, so substr(1, 7) gives OPTIONS, and a
    // following "Start up Tab=4" becomes "OPTIONS/Start up Tab". Repeated keys are kept, and lines
    // that are neither a header nor contain "=" are passed over.
    std::vector<std::string> keys;
    std::string section;
    std::istringstream in(lks::testing::ReadText(ini));
    for (std::string line; std::getline(in, line);) {
        // getline stops at the line feed and leaves the carriage return of a CRLF file on the
        // line, where it would end up in the text compared.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("[")) {
            section = line.substr(1, line.find(']') - 1);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            keys.push_back(section + "/" + line.substr(0, equals));
        }
    }
    return keys;
}

// Finds a key by name alone, whatever its section, and takes the first one. The leading line feed
// keeps "Left Margin" from matching the tail of a longer key, but also means that a key on the
// very first line is not found.
std::string ValueOf(const fs::path& ini, const std::string& key) {
    const std::string text = lks::testing::ReadText(ini);
    const auto at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "(none)";
    // Steps over the line feed, the key and the equals sign: for "Left Margin", 11 characters, the
    // value begins 13 after the match. If no line end follows, the rest of the file is the value.
    const auto start = at + key.size() + 2;
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

class PreferencesTest : public testing::ProgramTest {
  protected:
    // Opens the dialog through the Documents tab's "&Preferences...", lets `work` act on it.
    void WithPreferences(TMainForm& form, const std::function<void(TPrefForm&)>& work) {
        // trigger() returns only after the dialog has closed, so the handler is registered first.
        // The flag tells a dialog that never opened from one whose checks passed.
        bool shown = false;
        OnModal<TPrefForm>([&](TPrefForm& dialog) {
            shown = true;
            work(dialog);
            // Work that neither saves nor cancels would leave the modal loop running, so the
            // dialog is rejected for it.
            if (dialog.isVisible()) dialog.reject();
        });
        form.MenuAction("Preferences1")->trigger();
        ASSERT_TRUE(shown);
    }
};

// Works on any button by its object name. On a check box a click toggles, so the result depends on
// the state before it.
void Click(TPrefForm& dialog, const char* name) {
    Child<QAbstractButton>(dialog, name).click();
}

// Every setting of every page changed, then saved into an emptied settings file: each key
// lands in the order the dialog stores them, section by section.
TEST_F(PreferencesTest, SaveChangesWritesEveryPageInItsOrder) {
    TMainForm& form = Start();
    WithPreferences(form, [&](TPrefForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Larkspur Preferences");
        EXPECT_EQ(dialog.Pages()->count(), 8);
        EXPECT_EQ(dialog.Pages()->currentIndex(), 0);
        // Two boxes are left alone: a newly set password box brings up a question on saving, and
        // cbApply would carry the paper settings into the open document.
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->objectName() != "cbPasswordRequired" && box->objectName() != "cbApply")
                box->click();
        // Each pair is the choice to make and a fallback for when that choice is already set,
        // since clicking a checked radio button changes nothing. An empty fallback means that the
        // first is clicked in either case.
        const std::pair<const char*, const char*> radios[] = {
            {"rgWordWrap_1", "rgWordWrap_0"},
            {"rgHints_0", "rgHints_1"},
            {"rgFlatButtons_0", "rgFlatButtons_1"},
            {"rgTabs_3", "rgTabs_0"},
            {"rgRefDate_2", "rgRefDate_0"},
            {"rgEnvNoteClear_2", "rgEnvNoteClear_0"},
            {"rgWhenToUseAddress_2", ""},
            {"rgSpellStart_0", "rgSpellStart_1"},
            {"rgPrintBlankAddressLines_1", ""},
            {"rgDefLabel_8", ""},
            {"rgWhichFax_0", ""},
        };
        // Example: if rgTabs_3 is not yet checked it is clicked, and the start-up tab becomes 3,
        // as checked at the end; if it were checked already, rgTabs_0 would be clicked to make a
        // change.
        for (const auto& [choice, other] : radios) {
            auto& button = Child<QRadioButton>(dialog, choice);
            if (button.isChecked() && *other != '\0')
                Click(dialog, other);
            else
                button.click();
        }
        // No default label is stored as -1 already: item 0 is a change.
        if (form.Environment().globals.DefaultLabelSize < 0) Click(dialog, "rgDefLabel_0");
        Child<QSpinBox>(dialog, "spMaximumFaxLogLines").setValue(25);
        Child<QSpinBox>(dialog, "spMaximumEmailLogLines").setValue(30);
        Child<QSpinBox>(dialog, "spMaximumEnvelopeLogEntries").setValue(40);
        Child<QDoubleSpinBox>(dialog, "edTop").setValue(1.5);
        // Emptied while the dialog is open, after the program has read its settings. Keys already
        // in the file would otherwise keep their old places and hide the order in which the dialog
        // writes.
        lks::testing::WriteText(Ini(), "");
        Click(dialog, "SaveChangesCMD");
    });
    // The list runs in the order of writing across sections. The loop below compares five of them;
    // the entries of the others, such as FAX DATA and EDITOR, are not compared.
    const std::vector<std::string> expected{
        "VIEW OPTIONS/Show Hints",
        "FORMATTING/Wrap Text to Window",
        "OPTIONS/Confirm Printing",
        "FAX DATA/Use Cover Page",
        "OPTIONS/Confirm Saved File",
        "SPELL CHECK/Starting Point",
        "SPELL CHECK/Live Spell Check",
        "VIEW OPTIONS/Tool Bar Appearance",
        "PAPER MARGINS/Top Margin",
        "VIEW OPTIONS/Show Database - Address Book Label",
        "PREFERENCES/Warn for Text Overflow",
        "PREFERENCES/Confirm Envelope Print",
        "PREFERENCES/Confirm Label Print",
        "PREFERENCES/Shift Return Address for Logo",
        "OPTIONS/Automatic Zip Code Lookup",
        "OPTIONS/Load Last Document",
        "ADDRESS FILE/Address Active Format",
        "PREFERENCES/Update RefDate On Edit",
        "OPTIONS/Envelope Note Operation",
        "OPTIONS/When to Use Current Address",
        "PREFERENCES/Update Reference Date",
        "OPTIONS/Start up Tab",
        "PREFERENCES/Warn for Back Up Data",
        "OPTIONS/Start Maximized",
        "OPTIONS/Comma After City",
        "OPTIONS/Period After Initial",
        "OPTIONS/Human Readable BarCode",
        "OPTIONS/Use Delivery Point In Barcode",
        "OPTIONS/Use Built In Phone Dialer",
        "PREFERENCES/Small Bar Code on Labels",
        "OPTIONS/Log Envelope Print Jobs",
        "OPTIONS/Log Fax Print Jobs",
        "OPTIONS/Log Email Print Jobs",
        "OPTIONS/Max Email Log Lines",
        "OPTIONS/Max Fax Log Lines",
        "OPTIONS/Max Log Envelope Entries",
        "OPTIONS/Address Heading",
        "OPTIONS/Return Address Heading",
        "OPTIONS/Save Label Heading Settings",
        "OPTIONS/Center Label Horizontally",
        "OPTIONS/Center Label Vertically",
        "OPTIONS/Save Label Centering Settings",
        "OPTIONS/Default Label Size",
        "OPTIONS/Which Fax Method",
        "EDITOR/Printing Mode",
        "PREFERENCES/Print Blank Address Lines",
    };
    // The order of first writing, each key once: the sections keep their keys together, so
    // compare the keys of each section in the order they were first written.
    const std::vector<std::string> written = KeysInOrder(Ini());
    for (const std::string section :
         {"OPTIONS", "PREFERENCES", "VIEW OPTIONS", "SPELL CHECK", "FORMATTING"}) {
        // Both lists are cut down to one section and must match exactly, so an extra key in that
        // section fails as well as a missing or misplaced one.
        std::vector<std::string> want, got;
        for (const std::string& key : expected)
            if (key.starts_with(section + "/")) want.push_back(key);
        for (const std::string& key : written)
            if (key.starts_with(section + "/")) got.push_back(key);
        EXPECT_EQ(got, want) << section;
    }
    // The fax and e-mail limits are entered in units of four lines: 25 is stored as 100 and 30 as
    // 120. The envelope limit is a plain count, so 40 stays 40.
    EXPECT_EQ(ValueOf(Ini(), "Max Fax Log Lines"), "100");
    EXPECT_EQ(ValueOf(Ini(), "Max Email Log Lines"), "120");
    EXPECT_EQ(ValueOf(Ini(), "Max Log Envelope Entries"), "40");
    EXPECT_EQ(ValueOf(Ini(), "Which Fax Method"), "0");
    // Margins are entered in inches and stored in twips, 1440 to the inch: 1.5 gives 2160.
    EXPECT_EQ(ValueOf(Ini(), "Top Margin"), "2160");
    // The running program must follow at once, not just the file: the globals hold the new values
    // and the main window's label is hidden.
    const Globals& g = form.Environment().globals;
    EXPECT_EQ(g.MaxFaxLogLines, 100);
    EXPECT_EQ(g.StartupTab, 3);
    EXPECT_FALSE(g.ShowDatabaseBookLabel);
    EXPECT_FALSE(form.findChild<QWidget*>("lblMode")->isVisible());
}

// Each page's settings as stored show when the dialog opens; Cancel writes nothing and puts
// back the values the dialog changed in memory.
TEST_F(PreferencesTest, TheStoredSettingsShowAndCancelPutsBackWhatChangedInMemory) {
    // Written before Start(), so the program reads these values as it comes up.
    lks::testing::WriteText(Ini(),
                            "[OPTIONS]\nMax Fax Log Lines=101\nDefault Label Size=-1\n"
                            "Which Fax Method=2\nStart up Tab=4\n"
                            "[FORMATTING]\nWrap Text to Window=1\n");
    TMainForm& form = Start();
    Globals& g = form.Environment().globals;
    const int format = form.AddrFrmtObj()->Formats()->CurrentFormat();
    // Read after the start, so that anything the start itself wrote is part of the comparison.
    const std::string before = lks::testing::ReadText(Ini());
    WithPreferences(form, [&](TPrefForm& dialog) {
        // The stored 101 lines are shown in units of four, and the division drops the remainder:
        // 101 / 4 gives 25.
        EXPECT_EQ(Child<QSpinBox>(dialog, "spMaximumFaxLogLines").value(), 25);
        // A default label size of -1 shows as the button rgDefLabel_8, and a fax method of 2
        // leaves both buttons checked below off.
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rgDefLabel_8").isChecked());
        EXPECT_FALSE(Child<QRadioButton>(dialog, "rgWhichFax_0").isChecked());
        EXPECT_FALSE(Child<QRadioButton>(dialog, "rgWhichFax_1").isChecked());
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rgTabs_4").isChecked());
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rgWordWrap_1").isChecked());
        // This includes the password box. The list of messages must still be empty at the end, so
        // its question comes with saving and not with the click.
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->click();
        Click(dialog, "rgWordWrap_0");
        // Picks whichever address format is not in use, so that there is a change for Cancel to
        // undo: with format 0 it clicks rgMemo2.
        Click(dialog, (format == 0) ? "rgMemo2" : "rgMemo1");
        Child<QDoubleSpinBox>(dialog, "edLeft").setValue(2);
        Click(dialog, "Button1");
    });
    // The whole text is compared, so even a rewrite with the same values in another layout would
    // fail.
    EXPECT_EQ(lks::testing::ReadText(Ini()), before);
    // The file holds 1 and the dialog was switched to rgWordWrap_0; the value in memory must be
    // back to the stored one.
    EXPECT_TRUE(g.WrapTextToWindow);
    EXPECT_EQ(form.AddrFrmtObj()->Formats()->CurrentFormat(), format);
    EXPECT_TRUE(Messages().empty());
}

// Ctrl+Tab on the last page shows the first; Ctrl+Shift+Tab on the first shows the last; each
// page sets its help context.
TEST_F(PreferencesTest, PageKeysWrapRoundAndEachPageSetsItsHelpContext) {
    TMainForm& form = Start();
    WithPreferences(form, [&](TPrefForm& dialog) {
        QTabWidget& pages = *dialog.Pages();
        EXPECT_EQ(dialog.HelpContext(), 188);
        // The argument gives the direction: false goes back, so page 0 of the eight wraps to page
        // 7, and true then goes from 7 to 0.
        dialog.ShowNextPage(false);
        EXPECT_EQ(pages.currentIndex(), 7);
        EXPECT_EQ(pages.tabText(7), "Directories");
        dialog.ShowNextPage(true);
        EXPECT_EQ(pages.currentIndex(), 0);
        // Walks forward over pages 1 to 6 and compares each context with the form's own table at
        // the same index.
        for (int page = 1; page < 7; ++page) {
            dialog.ShowNextPage(true);
            EXPECT_EQ(dialog.HelpContext(), TPrefForm::kPageHelpContexts[page]) << page;
        }
        // The sizes group follows the Envelope and Mail Label pages.
        pages.setCurrentIndex(3);
        // There is one sizes group, which is moved to the page being shown, so its parent's name
        // tells where it now sits.
        EXPECT_EQ(dialog.findChild<QWidget*>("rgUsMetricSizes")->parentWidget()->objectName(),
                  "pnlLabelMetricMode");
        pages.setCurrentIndex(2);
        EXPECT_EQ(dialog.findChild<QWidget*>("rgUsMetricSizes")->parentWidget()->objectName(),
                  "pnlenvmetricMode");
    });
}

// The folder changes of the Directories page, by the answers given; files already in the new
// folder are never replaced.
TEST_F(PreferencesTest, AFolderChangeMovesOnlyWhenAskedAndNeverOverwrites) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // after the folder is chosen
        bool switched;
        bool moved;
    };
    // The first answer confirms the change and the second says whether to move the files. Cancel
    // at the move leads to one more question, and neither Yes nor No there switches the folder.
    // The last OK of the first case belongs to a box that comes up after the move.
    const Case cases[] = {
        {"yes moves the files", {"OK", "Yes", "OK"}, true, true},
        {"no switches without moving", {"OK", "No"}, true, false},
        {"cancel at the confirmation", {"Cancel"}, false, false},
        {"cancel at the move, then yes", {"OK", "Cancel", "Yes"}, false, false},
        {"cancel at the move, then no", {"OK", "Cancel", "No"}, false, false},
    };
    TMainForm& form = Start();
    Globals& g = form.Environment().globals;
    const std::string original = g.FiltersDir;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier round may have switched the folder, so each one starts again from the
        // original.
        g.FiltersDir = original;
        // The counter gives each round a folder of its own, shared0, shared1 and so on, so a file
        // moved in an earlier round cannot be taken for this one's.
        const fs::path target = scratch.path() / ("shared" + std::to_string(round++));
        fs::create_directories(target);
        // Written anew each round because a move takes mine.flt away. clash.flt stands in both
        // folders with different text, to show which copy survives.
        lks::testing::WriteText(fs::path(original) / "mine.flt", "old");
        lks::testing::WriteText(fs::path(original) / "clash.flt", "ours");
        lks::testing::WriteText(target / "clash.flt", "theirs");
        // The first answer goes to the folder chooser; the case's own answers follow in the order
        // of the boxes.
        dialogs.Answer(target.string());
        for (const std::string& answer : c.answers) dialogs.Answer(answer);
        // Nothing here presses Save Changes: a folder change takes effect by itself and holds
        // after the dialog has been rejected.
        WithPreferences(
            form, [&](TPrefForm& dialog) { dialog.ChangeFolderClick(TPrefForm::Folder::Filters); });
        // No answer may be left over, which shows that each expected box did come up.
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        // The program keeps its folders with a closing slash, which the path built here lacks.
        EXPECT_EQ(g.FiltersDir == target.string() + "/", c.switched) << g.FiltersDir;
        EXPECT_EQ(fs::exists(target / "mine.flt"), c.moved);
        // Even in the round that moves files, the clashing one stays on both sides: the target
        // keeps its text and the original is not removed.
        EXPECT_EQ(lks::testing::ReadText(target / "clash.flt"), "theirs");
        EXPECT_EQ(lks::testing::ReadText(fs::path(original) / "clash.flt"), "ours");
        if (c.switched) {
            // A switched folder is also recorded in the locations file, not just in memory.
            const std::string loc = lks::testing::ReadText(g.ConfigDirLocFile);
            EXPECT_NE(loc.find(target.string()), std::string::npos) << loc;
        }
    }
    // The folder in use: nothing but the notice.
    g.FiltersDir = original;
    // The same folder is chosen again; the OK answers the notice, and no question about moving
    // follows.
    dialogs.Answer(original);
    dialogs.Answer("OK");
    WithPreferences(
        form, [&](TPrefForm& dialog) { dialog.ChangeFolderClick(TPrefForm::Folder::Filters); });
    EXPECT_EQ(Messages().back(), original + " is already being used");
    EXPECT_EQ(g.FiltersDir, original);
}

// The password box turned on asks Yes or Cancel, and Cancel leaves the password off; turned
// off, the password file is deleted on save.
TEST_F(PreferencesTest, ThePasswordBoxTurnsTheStartupPasswordOnOnlyWithAPasswordAndOffAtOnce) {
    TMainForm& form = Start();
    Globals& g = form.Environment().globals;
    // Answers the question that saving brings up once the box is set.
    dialogs.Answer("Cancel");
    WithPreferences(form, [&](TPrefForm& dialog) {
        EXPECT_FALSE(Child<QCheckBox>(dialog, "cbPasswordRequired").isChecked());
        Click(dialog, "cbPasswordRequired");
        Click(dialog, "SaveChangesCMD");
    });
    EXPECT_FALSE(g.PasswordRequired);
    EXPECT_FALSE(fs::exists(g.PasswordFile));
    // rfind with position 0 looks at the beginning of the text only, so 0 means that the message
    // starts with these words.
    EXPECT_EQ(Messages().front().rfind("You have checked the \"Password Required\" checkbox.", 0),
              0u);
    EXPECT_EQ(dialogs.Messages().front().buttons, platform::Buttons::YesCancel);

    // Saves a password directly in the program's password file while it runs, so the next dialog
    // has to find it and show the box checked.
    StartupPassword(g.PasswordFile, form.Environment().settings).Save("Sesame42");
    WithPreferences(form, [&](TPrefForm& dialog) {
        EXPECT_TRUE(Child<QCheckBox>(dialog, "cbPasswordRequired").isChecked());
        Click(dialog, "cbPasswordRequired");
        Click(dialog, "SaveChangesCMD");
    });
    EXPECT_FALSE(g.PasswordRequired);
    EXPECT_FALSE(fs::exists(g.PasswordFile));
}

}  // namespace
}  // namespace lks::shell

namespace lks::shell {
namespace {

// The paper settings show the document's page and the caret paragraph's indents; saved, they
// go to the settings file always and to the whole document only with "Apply to this Document".
TEST_F(PreferencesTest, PaperSettingsComeFromTheDocumentAndApplyToItOnlyWhenAsked) {
    // The four margins and three indents all differ, so a mix-up between fields shows. "\pard"
    // resets the indents, so the second and third paragraphs have none.
    const fs::path letter = scratch.path() / "letter.rtf";
    lks::testing::WriteText(letter,
                            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840"
                            "\\margl1000\\margr1100\\margt1200\\margb1300\\f0\\fs20 "
                            "\\pard\\li360\\fi-180\\ri200 one\\par\\pard two\\par three}");
    TMainForm& form = Start();
    // Casting to a reference throws if the form is of another type, so no null check is needed
    // after it.
    auto& memo = dynamic_cast<letters::TMemoForm&>(*form.MemoForm());
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "applied" : "not applied");
        // Loaded again in each round, so the second starts from the file's margins and indents,
        // with the document unmodified.
        ASSERT_TRUE(memo.LoadDocumentFile(letter.string()));
        WithPreferences(form, [&](TPrefForm& dialog) {
            const PageSettingsRecord& page = dialog.WorkingPage();
            EXPECT_EQ(page.LeftMargin, 1000);
            EXPECT_EQ(page.RightMargin, 1100);
            EXPECT_EQ(page.TopMargin, 1200);
            EXPECT_EQ(page.BottomMargin, 1300);
            EXPECT_EQ(page.LeftIndent, 360);
            EXPECT_EQ(page.FirstIndent, -180);
            EXPECT_EQ(page.RightIndent, 200);
            // -180 twips are -0.125 inch. The tolerance leaves room for a field that rounds to two
            // decimals, which would be 0.005 off.
            EXPECT_NEAR(Child<QDoubleSpinBox>(dialog, "edFirstIndent").value(), -0.125, 0.006);
            // In twips, 2 inches are 2880 and half an inch is 720, the values looked for in the
            // file and in the document.
            Child<QDoubleSpinBox>(dialog, "edLeft").setValue(2);
            Child<QDoubleSpinBox>(dialog, "edLeftIndent").setValue(0.5);
            Child<QCheckBox>(dialog, "cbApply").setChecked(apply);
            Click(dialog, "SaveChangesCMD");
        });
        EXPECT_EQ(ValueOf(Ini(), "Left Margin"), "2880");
        EXPECT_EQ(ValueOf(Ini(), "Left Indent"), "720");
        richtext::TRtRTFTextInput& text = memo.Editor().RtfText();
        // The left margin was changed in the dialog and the right one was not, so the right stays
        // 1100 whether or not the settings are applied.
        EXPECT_EQ(text.Header().LeftMargin(), apply ? 2880 : 1000);
        EXPECT_EQ(text.Header().RightMargin(), 1100);
        std::vector<int> indents;
        for (const richtext::TParagraph* par = text.FirstPar(); par != nullptr;
             par = par->Next().get())
            indents.push_back(par->IndentLeft());
        // Applied, the indent reaches all three paragraphs and not only the one with the caret;
        // not applied, they keep the 360, 0 and 0 of the file.
        const std::vector<int> want =
            apply ? std::vector<int>{720, 720, 720} : std::vector<int>{360, 0, 0};
        EXPECT_EQ(indents, want);
        // Reaching the whole document must not leave its text selected.
        EXPECT_EQ(memo.Editor().GetSelLength(), 0);
        // Settings that went to the file alone must not mark the letter as changed.
        EXPECT_EQ(memo.IsModified(), apply);
    }
    EXPECT_TRUE(Messages().empty());
}

// Picks the font in the next font dialog and confirms it; answers the family it settled on.
std::shared_ptr<QString> AnswerFontDialog(const QFont& wanted) {
    // Shared between the handler and the caller, because the handler runs after this function has
    // returned. The string is empty until the dialog has been answered, so callers read it only
    // after the click that opens it.
    auto family = std::make_shared<QString>();
    OnModal<QFontDialog>([wanted, family](QFontDialog& dialog) {
        dialog.setCurrentFont(wanted);
        *family = dialog.currentFont().family();
        dialog.accept();
    });
    return family;
}

// The page-number group and both font buttons: " &Save Changes " writes PAGE NUMBERS and
// STARTUP FONT, which the letter window then prints and types with; " Cancel " writes neither.
TEST_F(PreferencesTest, PageNumbersAndFontsAreWrittenBySaveChangesOnly) {
    TMainForm& form = Start();
    const SettingsFile& settings = form.Environment().settings;
    auto& memo = dynamic_cast<letters::TMemoForm&>(*form.MemoForm());
    // The cancelled round has to come first: the second opens by checking the built-in values,
    // which holds only if cancelling wrote nothing.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "cancelled");
        std::shared_ptr<QString> numberFamily, defaultFamily;
        WithPreferences(form, [&](TPrefForm& dialog) {
            // The stored settings (here the built-in ones) show.
            EXPECT_TRUE(Child<QRadioButton>(dialog, "rgPrinting_1").isChecked());
            EXPECT_TRUE(Child<QRadioButton>(dialog, "rgvAlign_1").isChecked());
            EXPECT_TRUE(Child<QRadioButton>(dialog, "rghAlign_0").isChecked());
            EXPECT_TRUE(Child<QCheckBox>(dialog, "cbMakeLine").isChecked());
            EXPECT_EQ(Child<QLineEdit>(dialog, "edPgNumBeforeText").text(), "page ");
            EXPECT_EQ(Child<QSpinBox>(dialog, "rxspStartPage").value(), 2);
            Click(dialog, "rgPrinting_0");
            Click(dialog, "rgvAlign_0");
            Click(dialog, "rghAlign_2");
            Click(dialog, "cbMakeLine");
            // Longer than what is kept: of the 90 characters 80 are stored, as the expected record
            // below says.
            Child<QLineEdit>(dialog, "edPgNumBeforeText").setText(QString(90, 'x'));
            Child<QLineEdit>(dialog, "edPgNumAfterText").setText("of the letter");
            Child<QSpinBox>(dialog, "rxspStartPage").setValue(1);
            QFont numberFont("DejaVu Serif", 14);
            numberFont.setBold(true);
            // Registered before the click, because the font dialog blocks until it has been
            // answered.
            numberFamily = AnswerFontDialog(numberFont);
            Click(dialog, "FontCMD");
            QFont startFont("DejaVu Sans", 16);
            startFont.setItalic(true);
            startFont.setUnderline(true);
            defaultFamily = AnswerFontDialog(startFont);
            Click(dialog, "ChangeDefaultFontCMD");
            // The dialog's working copies take the chosen fonts at once, before it is known
            // whether they will be saved.
            EXPECT_EQ(dialog.PageNumbers().FontSize, 14);
            EXPECT_EQ(dialog.DefaultFont().Size, 16);
            Click(dialog, save ? "SaveChangesCMD" : "Button1");
        });
        // Read back from the settings, not from the dialog, so the comparison covers what was
        // really stored.
        letters::TPgNumInfo numbers;
        letters::LoadPageNumberInfo(settings, numbers);
        const letters::FontSettingsRecord font = letters::ReadFontSettings(
            settings, letters::DefaultStartupFont(), letters::kStartupFontSection);
        if (!save) {
            EXPECT_EQ(numbers, letters::TPgNumInfo{});
            EXPECT_EQ(font, letters::DefaultStartupFont());
            continue;
        }
        // Starts from the defaults, so the fields the dialog did not touch are compared as well.
        // The choices map as rgPrinting_0 to printing on, rgvAlign_0 to the top and rghAlign_2 to
        // the right; the line was on, so its click turns it off.
        letters::TPgNumInfo want;
        want.PrintPageNumbers = true;
        want.Where = letters::TPgNumInfo::Top;
        want.Align = letters::TPgNumInfo::Right;
        want.DrawLine = false;
        want.TextBefore = std::string(80, 'x');
        want.TextAfter = "of the letter";
        want.StartPage = 1;
        // The font name for page numbers is cut to 20 characters. "DejaVu Serif" has 12 and would
        // stay whole, but the dialog may settle on a family with a longer name. The start-up
        // font's name below is not cut.
        want.FontName = numberFamily->left(20).toStdString();
        want.FontSize = 14;
        want.FontBold = true;
        EXPECT_EQ(numbers, want);
        // The letter window takes the stored numbers in when told to read them again, and must
        // arrive at the same record.
        memo.InitPageNumberInfo();
        EXPECT_EQ(memo.PageNumbers(), want);
        letters::FontSettingsRecord wantFont = letters::DefaultStartupFont();
        wantFont.Name = defaultFamily->toStdString();
        wantFont.Size = 16;
        wantFont.Italic = true;
        wantFont.Underline = true;
        EXPECT_EQ(font, wantFont);
    }
    EXPECT_TRUE(Messages().empty());
}

// The initial-address font: written to INITIAL ADDRESS by " &Save Changes " only while it
// has a name (the letter window starts with it empty).
TEST_F(PreferencesTest, TheInitialAddressFontIsWrittenOnlyWhileItHasAName) {
    TMainForm& form = Start();
    auto& memo = dynamic_cast<letters::TMemoForm&>(*form.MemoForm());
    EXPECT_EQ(memo.InitialAddressFont(), letters::FontSettingsRecord{});
    WithPreferences(form, [&](TPrefForm& dialog) { Click(dialog, "SaveChangesCMD"); });
    const auto keys = KeysInOrder(Ini());
    // The save must not leave even one key of the section behind while the font has no name.
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                            [](const std::string& k) { return k.starts_with("INITIAL ADDRESS/"); }),
              0);

    // Set directly in the letter window; the next save takes the font from there, without a step
    // in the dialog.
    memo.InitialAddressFont() = {"Courier New", 12, 3, true, false, false, true};
    WithPreferences(form, [&](TPrefForm& dialog) { Click(dialog, "SaveChangesCMD"); });
    // The fallback passed is an empty record, so a match can come only from what the file holds.
    const letters::FontSettingsRecord read =
        letters::ReadFontSettings(form.Environment().settings, {}, letters::kInitialAddressSection);
    EXPECT_EQ(read, memo.InitialAddressFont());
    const auto written = KeysInOrder(Ini());
    // Looks for the section and key by their literal names, which a matching write and read alone
    // would not prove.
    EXPECT_NE(std::find(written.begin(), written.end(), "INITIAL ADDRESS/FontUnderline"),
              written.end());
}

// "International Character Sets": clicking through the sets and cancelling leaves everything
// as it was; an accepted set is written, reaches the input dialog and tags the letter's font,
// so that its RTF names the set and 8-bit text files are read in it.
TEST_F(PreferencesTest, TheCharacterSetChooserPutsTheAcceptedSetInForce) {
    TMainForm& form = Start();
    Globals& g = form.Environment().globals;
    auto& memo = dynamic_cast<letters::TMemoForm&>(*form.MemoForm());
    ASSERT_EQ(g.InternationalCharSet, 0);
    ASSERT_FALSE(g.UseInternationalCharSet);
    // Kept as found, even when it is "(none)", for comparison after the cancel.
    const std::string stored = ValueOf(Ini(), "International Character Set");
    WithPreferences(form, [&](TPrefForm& dialog) {
        EXPECT_EQ(Child<QAbstractButton>(dialog, "CharsetCMD").text(),
                  "International Character Sets");
        bool shown = false;
        OnModal<letters::TCharsetForm>([&](letters::TCharsetForm& chooser) {
            shown = true;
            EXPECT_EQ(chooser.windowTitle(), "Character set Selection Form");
            auto& list = Child<QListWidget>(chooser, "ListBox1");
            ASSERT_EQ(list.count(), 19);
            EXPECT_EQ(list.item(3)->text(), "MAC_CHARSET");
            EXPECT_EQ(list.currentItem()->text(), "ANSI_CHARSET");
            // Row 15 puts set 204 in force in the globals while the chooser is still open, and the
            // sample text changes to Cyrillic with it.
            chooser.ListBox1Click(15);
            EXPECT_EQ(g.InternationalCharSet, 204);
            EXPECT_TRUE(g.UseInternationalCharSet);
            EXPECT_TRUE(Child<QPlainTextEdit>(chooser, "Memo1").toPlainText().contains("Ж"));
            // Going back to the first row leaves the flag on, so turning it off again is left to
            // Cancel, as checked after the chooser closes.
            chooser.ListBox1Click(0);
            EXPECT_TRUE(g.UseInternationalCharSet);
            Child<QPushButton>(chooser, "CancelCMD").click();
        });
        Click(dialog, "CharsetCMD");
        EXPECT_TRUE(shown);
        EXPECT_EQ(g.InternationalCharSet, 0);
        EXPECT_FALSE(g.UseInternationalCharSet);
        EXPECT_EQ(ValueOf(Ini(), "International Character Set"), stored);

        OnModal<letters::TCharsetForm>([&](letters::TCharsetForm& chooser) {
            chooser.ListBox1Click(9);  // GREEK_CHARSET
            Child<QPushButton>(chooser, "AcceptCMD").click();
        });
        Click(dialog, "CharsetCMD");
        Click(dialog, "Button1");  // the chooser wrote its setting; Cancel keeps it
    });
    EXPECT_EQ(ValueOf(Ini(), "International Character Set"), "161");
    EXPECT_EQ(g.InternationalCharSet, 161);
    EXPECT_EQ(form.InputDialog().CharSet, 161);

    // Starts a new letter after the set was accepted; the Greek text typed into it must be saved
    // in a font tagged with set 161.
    form.MenuAction("New1")->trigger();
    memo.TypeText("Ωμέγα");
    const fs::path rtf = scratch.path() / "greek.rtf";
    memo.RichEditor().SaveToFile(rtf.string());
    const std::string written = lks::testing::ReadText(rtf);
    EXPECT_NE(written.find("\\fcharset161"), std::string::npos) << written;

    const fs::path txt = scratch.path() / "greek.txt";
    // Four bytes of 8-bit text in the Greek set: e1, e2 and e3 are alpha, beta and gamma, and d9
    // is capital omega. Read in another set they would come out as other letters.
    lks::testing::WriteText(txt, "\xe1\xe2\xe3 \xd9");
    ASSERT_TRUE(memo.LoadDocumentFile(txt.string()));
    EXPECT_EQ(memo.Text(), "αβγ Ω");
}

// " Configure Spell Check " offers the installed dictionaries with the stored one chosen; OK
// keeps the choice in "spell.cfg", and the letter window checks with it at once.
TEST_F(PreferencesTest, ConfigureSpellCheckChoosesTheDictionaryTheLetterWindowUses) {
    if (InstalledDictionaries().empty()) GTEST_SKIP() << "no hunspell dictionary installed";
    const fs::path spellFile = Data() / "spell.cfg";
    // Names a dictionary that does not exist, before the program starts, so the first check has to
    // fail with a message naming the file.
    lks::testing::WriteText(spellFile, "[Speller]\nDictionary=xx_XX\n");
    TMainForm& form = Start();
    auto& memo = dynamic_cast<letters::TMemoForm&>(*form.MemoForm());
    dialogs.Answer(platform::DialogResult::Ok);
    EXPECT_FALSE(memo.SpellCMDClick());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("XX_XX.DIC"), std::string::npos) << Messages()[0];

    // Cancelled first, when xx_XX must survive, then confirmed, which leaves en_US for the check
    // after the loop.
    for (const bool confirm : {false, true}) {
        WithPreferences(form, [&](TPrefForm& dialog) {
            bool shown = false;
            OnModal<TSpellSetupForm>([&](TSpellSetupForm& setup) {
                shown = true;
                auto& list = Child<QComboBox>(setup, "cbDictionary");
                EXPECT_EQ(list.count(), static_cast<int>(InstalledDictionaries().size()));
                list.setCurrentIndex(list.findText("en_US"));
                if (confirm)
                    Child<QAbstractButton>(setup, "btnOK").click();
                else
                    setup.reject();
            });
            Click(dialog, "SpellSetUpCMD");
            EXPECT_TRUE(shown);
            // The preferences are cancelled in both rounds, so the choice is kept by the OK of the
            // setup window and does not depend on Save Changes.
            Click(dialog, "Button1");
        });
        EXPECT_EQ(ReadSpellSettings(spellFile, "Speller").Dictionary, confirm ? "en_US" : "xx_XX");
    }
    dialogs.Answer(platform::DialogResult::Ok);
    // The same call that failed before now succeeds without a restart, and its closing message is
    // that of a completed check.
    EXPECT_TRUE(memo.SpellCMDClick());
    EXPECT_EQ(Messages().back(), letters::TSpellCheckForm::kCompleteText);
}

// " Preview " opens the cover-page editor on the cover sheet chosen in the list.
TEST_F(PreferencesTest, PreviewShowsTheChosenCoverSheet) {
    TMainForm& form = Start();
    const fs::path books = form.Environment().globals.FaxBooksDir;
    // With an empty folder name the two sheets below would be written relative to the working
    // directory.
    ASSERT_FALSE(books.empty());
    fs::create_directories(books);
    // Two sheets are put in place before the dialog opens, so that the preview has to follow the
    // choice and cannot pass by showing the only one there is.
    lks::testing::WriteText(books / "Plain.cvr", "{\\rtf1\\ansi Plain sheet\\par}");
    lks::testing::WriteText(books / "Office.cvr", "{\\rtf1\\ansi Office cover sheet\\par}");
    bool previewed = false;
    WithPreferences(form, [&](TPrefForm& dialog) {
        auto& list = Child<QComboBox>(dialog, "comboCoverPages");
        const int office = list.findText("Office.cvr");
        // findText gives -1 for a missing entry. A failure here leaves the handler only, and the
        // flag checked at the end then stays false.
        ASSERT_GE(office, 0);
        list.setCurrentIndex(office);
        auto& preview = Child<QPushButton>(dialog, "PreviewCMD");
        EXPECT_EQ(preview.text(), " Preview ");
        OnModal<fax::TCoverPgForm>([&](fax::TCoverPgForm& editor) {
            previewed = true;
            EXPECT_EQ(editor.FileName(), books / "Office.cvr");
            // The name alone could be right with the editor empty, so the sheet's own text is
            // looked for too.
            EXPECT_NE(editor.Rtf().find("Office cover sheet"), std::string::npos);
            editor.reject();
        });
        preview.click();
    });
    EXPECT_TRUE(previewed);
}

}  // namespace
}  // namespace lks::shell

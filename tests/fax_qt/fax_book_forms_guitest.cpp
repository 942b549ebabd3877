// The phone-book panel's questions and guards, the port chooser and "Enter Fax Data", and the
// cover-page editor's saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fax/fax_book.h"
#include "fax/qt/cover_page_form.h"
#include "fax/qt/fax_book_panel.h"
#include "fax/qt/fax_settings_forms.h"
#include "letters/editor_frame.h"
#include "platform/qt/glyph_buttons.h"
#include "platform/scripted_dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/ruler.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// The fixture keeps a real book on disk, with Adams untagged at index 0 and Baker tagged at index
// 1. The panel opens the same file, so a test can check what the panel wrote by opening a second
// FaxBook on the folder.
class FaxBookPanelTest : public ::testing::Test {
  protected:
    FaxBookPanelTest() {
        lks::testing::TestApplication();
        fs::create_directories(folder_);
        FaxBook book(folder_);
        // The name is given without an extension, and the book is then found as "Clients.fbk".
        book.NewBook("Clients");
        book.AddEntry({"Adams", "", "1", "", false});
        book.AddEntry({"Baker", "", "2", "", false});
        book.ToggleTag(1);
    }

    // askName reads typed_ at the moment of the call, so a test can change the name between clicks
    // on one panel. The panel keeps the address of dialogs_ and must not outlive the fixture.
    std::unique_ptr<FaxBookPanel> Panel() {
        FaxBookServices services;
        services.dialogs = &dialogs_;
        services.askName = [this](const std::string&) { return typed_; };
        return std::make_unique<FaxBookPanel>(folder_, "Clients.fbk", services);
    }

    lks::testing::ScratchFolder scratch_;
    // Initialised from scratch_, so it has to stay declared after it.
    const fs::path folder_ = scratch_.path() / "FaxBooks";
    platform::ScriptedDialogs dialogs_;
    std::optional<std::string> typed_;
};

TEST_F(FaxBookPanelTest, SaveTaggedRefusesTheOpenBookAndNamesTheFileItWouldOverwrite) {
    auto panel = Panel();
    ASSERT_EQ(panel->Book().Name(), "Clients.fbk");
    // The three spellings cover a missing extension, the exact name and another letter case. Each
    // must be recognised as the open book.
    for (const char* name : {"clients", "Clients.fbk", "CLIENTS.FBK"}) {
        SCOPED_TRACE(name);
        typed_ = name;
        // Answers are used in order: Yes to the first question, then OK to the refusal.
        dialogs_.Answer("Yes");
        dialogs_.Answer("OK");
        panel->SaveTagged1Click();
        EXPECT_EQ(
            dialogs_.Messages().back().text,
            std::string(name) + " is the current phone book name, please select another name");
    }
    EXPECT_EQ(panel->Book().Count(), 2u);

    // The content is no phone book; the file only has to exist for the overwrite question to come.
    std::ofstream(folder_ / "Picked.fbk") << "old";
    typed_ = "Picked";
    // Yes goes to the first question and No to the overwrite one. The overwrite question is still
    // the last message afterwards, so nothing is reported as saved.
    dialogs_.Answer("Yes");
    dialogs_.Answer("No");
    panel->SaveTagged1Click();
    EXPECT_EQ(dialogs_.Messages().back().title, "File Exists!");
    EXPECT_EQ(dialogs_.Messages().back().text,
              "Do you want to overwrite " + (folder_ / "Picked.fbk").string() + "?");
    // The second round needs three answers: the first question, the overwrite question and the
    // closing message that names the file.
    dialogs_.Answer("Yes");
    dialogs_.Answer("Yes");
    dialogs_.Answer("OK");
    panel->SaveTagged1Click();
    EXPECT_EQ(dialogs_.Messages().back().text,
              "Tagged Records saved to :" + (folder_ / "Picked.fbk").string());
    // Read back through a separate FaxBook, so the file itself is checked. Of the two entries only
    // Baker was tagged, hence a count of one.
    FaxBook picked(folder_);
    picked.OpenBook("Picked.fbk");
    ASSERT_EQ(picked.Count(), 1u);
    EXPECT_EQ(picked.Entry(0).last, "Baker");
}

TEST_F(FaxBookPanelTest, NewBookOverANameInUseNamesTheFile) {
    auto panel = Panel();
    typed_ = "Clients";
    dialogs_.Answer("No");
    dialogs_.Answer("OK");
    panel->NewBookCMDClick();
    // Fatal, because the next lines index the first two messages.
    ASSERT_GE(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[0].text, "Clients.fbk already exists.\r\nOverwrite?");
    EXPECT_EQ(dialogs_.Messages()[1].text, "unable to start new phone book");
    // Still two entries: after the No, the panel keeps the old book open with its contents.
    EXPECT_EQ(panel->Book().Count(), 2u);
}

// Baker is tagged already and tagging index 0 adds Adams, which makes two. The inner block
// destroys the panel, and only then is the file read, so the tags must have been written by that
// time.
TEST_F(FaxBookPanelTest, TagClicksAreKeptWhenThePanelGoes) {
    {
        auto panel = Panel();
        panel->ToggleTagAt(0);
        EXPECT_EQ(panel->Book().CountTagged(), 2);
    }
    FaxBook book(folder_);
    book.OpenBook("Clients.fbk");
    EXPECT_EQ(book.CountTagged(), 2);
}

TEST_F(FaxBookPanelTest, AnEntryTheBookRefusesComesBackAsTypedToBeCorrected) {
    auto panel = Panel();
    // "\u0141" (a barred L) has no byte in the book's character set.
    const FaxBookEntry typed{"\u0141ukasz", "Ann", "555-0150", "Acme", false};
    // Records what the edit dialog is given each time it opens: first the initial entry, then the
    // refused one.
    std::vector<FaxBookEntry> shown;
    panel->editEntry = [&](const FaxBookEntry& entry,
                           const QString&) -> std::optional<FaxBookEntry> {
        shown.push_back(entry);
        // The first call returns the name the book cannot encode. The second starts from the entry
        // it is handed and changes only the last name, so "Acme" in the saved entry proves that
        // the other fields came back too.
        if (shown.size() == 1) return typed;
        FaxBookEntry corrected = entry;
        corrected.last = "Lukasz";
        return corrected;
    };
    dialogs_.Answer("OK");
    panel->AddCMDClick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], typed);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].text.find("cannot hold"), std::string::npos);
    FaxBook book(folder_);
    book.OpenBook("Clients.fbk");
    // Adams and Baker plus the corrected entry; the refused version must not have been stored as a
    // fourth.
    ASSERT_EQ(book.Count(), 3u);
    EXPECT_EQ(book.Entry(2).last, "Lukasz");
    EXPECT_EQ(book.Entry(2).org, "Acme");
}

// A lower-case "b" finds Baker, so case is ignored. "bx" would match nothing, so the "x" is
// dropped and the search stays "b".
TEST_F(FaxBookPanelTest, TypeAheadKeepsOnlyCharactersThatMatch) {
    auto panel = Panel();
    panel->TypeAhead('b');
    EXPECT_EQ(panel->SearchText(), "b");
    EXPECT_EQ(panel->CurrentIndex(), 1u);
    panel->TypeAhead('x');
    EXPECT_EQ(panel->SearchText(), "b");
    panel->TypeAhead('\b');
    // The first backspace empties the search; the second meets an empty one and must leave it
    // empty.
    panel->TypeAhead('\b');
    EXPECT_EQ(panel->SearchText(), "");
    panel->TypeAhead('A');
    EXPECT_EQ(panel->CurrentIndex(), 0u);
}

TEST(FaxSettingsFormsTest, ThePortChooserListsAndKeepsDevicePaths) {
    lks::testing::TestApplication();
    // The list depends on the machine and may be empty, in which case the loop checks nothing.
    for (const platform::SerialDevice& port : TGetComPortForm::ListComPorts())
        EXPECT_EQ(port.path.rfind("/dev/", 0), 0u) << port.path;
    // One OK for each of the next two clicks: the "no com port selected" message and the
    // confirmation of the second row.
    platform::ScriptedDialogs dialogs{"OK", "OK"};
    TGetComPortForm chooser(dialogs,
                            {{"/dev/ttyS0", {}, true, {}}, {"/dev/ttyUSB0", {}, true, {}}});
    chooser.Button1Click();
    EXPECT_EQ(dialogs.Messages().back().text, "no com port selected");
    auto* list = chooser.findChild<QListWidget*>("ListBox1");
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(1);
    chooser.Button1Click();
    EXPECT_EQ(chooser.ChosenPort(), "/dev/ttyUSB0");
    EXPECT_EQ(dialogs.Messages().back().text.rfind("/dev/ttyUSB0 selected.\r\n", 0), 0u);

    // A device the list lacks is typed in: a full path, tried like a listed one.
    TGetComPortForm other(dialogs, {{"/dev/ttyS0", {}, true, {}}});
    auto* typed = other.findChild<QLineEdit*>("edOtherPort");
    ASSERT_NE(typed, nullptr);
    dialogs.Answer("OK");
    // A bare name is refused and no port is kept, since only a full path is accepted.
    QTest::keyClicks(typed, "ttyFAX");
    other.Button1Click();
    EXPECT_EQ(dialogs.Messages().back().text, "Type the device's full path, such as /dev/ttyUSB0.");
    EXPECT_TRUE(other.ChosenPort().empty());
    // keyClicks adds to the text already there; without clearing, the field would read
    // "ttyFAX/dev/ttyFAX9".
    typed->clear();
    dialogs.Answer("OK");
    QTest::keyClicks(typed, "/dev/ttyFAX9");
    other.Button1Click();
    // The typed port is kept although the message says it is listed as not available.
    EXPECT_EQ(other.ChosenPort(), "/dev/ttyFAX9");
    EXPECT_EQ(dialogs.Messages().back().text.rfind(
                  "/dev/ttyFAX9 selected.\r\nport is listed as not available.", 0),
              0u);

    // askComPort takes the place of the chooser, so no second dialog opens. The chosen device must
    // reach Data() on accept, while dialAttempts, untouched here, comes through as 3.
    TFaxDataForm data(dialogs, FaxUserData{});
    data.askComPort = [] { return std::optional<std::string>("/dev/ttyUSB0"); };
    data.SetCommCMDClick();
    data.AcceptCMDClick();
    EXPECT_EQ(data.Data().device, "/dev/ttyUSB0");
    EXPECT_EQ(data.Data().dialAttempts, 3);
}

TEST(FaxSettingsFormsTest, TheAreaCodeDialogOffersTheSendersCode) {
    lks::testing::TestApplication();
    // With the first argument empty, the code comes from the phone number: "(415) 555-1234" gives
    // "415" without the brackets.
    TStripAreaCodeForm form("", "(415) 555-1234");
    EXPECT_EQ(form.AreaCode(), "415");
}

TEST(CoverPageFormTest, SavingOverAnExistingPageAsksAndNoKeepsItUntitled) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "FaxBooks";
    fs::create_directories(folder);
    std::ofstream(folder / "Mine.cvr") << "{\\rtf1 old}";
    platform::ScriptedDialogs dialogs;
    std::string typed = "Mine";
    // The name callback captures typed by reference, so changing the variable later changes the
    // name the same editor is given at its next save.
    TCoverPgForm editor({dialogs,
                         folder,
                         [&](const std::string&) { return std::optional<std::string>(typed); },
                         {}});
    EXPECT_EQ(editor.windowTitle(), " Create Fax Cover Page   Untitled");
    editor.InsertClick("[Recipient]");
    dialogs.Answer("No");
    editor.SaveCoverSheet1Click();
    EXPECT_EQ(dialogs.Messages().back().text, "Mine.cvr exists. Overwrite Mine.cvr?");
    EXPECT_EQ(editor.FileName(), "Untitled");
    // After the refusal the text must still count as unsaved, or it could be lost on closing
    // without a question.
    EXPECT_TRUE(editor.Editor().Modified());

    typed = "New";
    // No answer is queued because New.cvr does not exist yet, so no overwrite question is due.
    editor.SaveCoverSheet1Click();
    EXPECT_EQ(editor.FileName(), folder / "New.cvr");
    EXPECT_FALSE(editor.Editor().Modified());
    std::ifstream in(folder / "New.cvr");
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(saved.find("[Recipient]"), std::string::npos);

    // A second editor loads the saved file from disk. It has no name callback because loading
    // needs only SetFileName, called before LoadCoverPage.
    TCoverPgForm reopened({dialogs, folder, {}, {}});
    reopened.SetFileName(folder / "New.cvr");
    ASSERT_TRUE(reopened.LoadCoverPage());
    EXPECT_EQ(reopened.windowTitle(), " Create Fax Cover Page   New.cvr");
    EXPECT_NE(reopened.Editor().GetPlainText().find(u"[Recipient]"), std::u16string::npos);
}

TEST(CoverPageFormTest, DeletingHandsThePageToTheTrashAndRetitlesTheOpenDialog) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "FaxBooks";
    fs::create_directories(folder);
    std::ofstream(folder / "Old.cvr") << "{\\rtf1 old}";
    platform::ScriptedDialogs dialogs;
    std::vector<std::string> trashed;
    // The fourth service receives the file to be thrown away. This one notes the path and removes
    // the file, so both the hand-over and the result can be checked.
    TCoverPgForm editor({dialogs, folder, {}, [&](const std::string& file) {
                             trashed.push_back(file);
                             return fs::remove(file);
                         }});
    dialogs.Answer((folder / "Old.cvr").string());
    editor.DeleteCoverSheet1Click();
    EXPECT_EQ(trashed, std::vector<std::string>{(folder / "Old.cvr").string()});
    EXPECT_FALSE(fs::exists(folder / "Old.cvr"));
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].title, "Select a Cover Sheet to Delete");
    // The open request is cancelled at once, as only its title matters: it is still the one the
    // deletion set.
    dialogs.Answer("Cancel");
    editor.OpenCMDClick();
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select a Cover Sheet to Delete");
}

TEST(CoverPageFormTest, ANewPageIsALetterPageWithTheCoverMarginsInAnEditor45InchesHigh) {
    lks::testing::TestApplication();
    platform::ScriptedDialogs dialogs;
    TCoverPgForm editor({dialogs, "/nonexistent", {}, {}});
    richtext::TRtCustomRtfEdit& text = editor.Editor();
    EXPECT_EQ(text.height(), qRound(editor.logicalDpiY() * 4.5));
    // Page measures are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, and the
    // top margin of 1440 is one inch.
    const richtext::TTextHeader& page = text.RtfText().Header();
    EXPECT_EQ(page.PageWidth(), 12240);
    EXPECT_EQ(page.PageHeight(), 15840);
    EXPECT_EQ(page.LeftMargin(), 1880);
    EXPECT_EQ(page.RightMargin(), 1880);
    EXPECT_EQ(page.TopMargin(), 1440);
    EXPECT_EQ(page.BottomMargin(), 1440);
    EXPECT_EQ(page.DefaultTabstop(), 720);
    // Setting up the page must not count as an edit, or closing an untouched page would ask to
    // save it.
    EXPECT_FALSE(text.Modified());
    // The ruler's tab-kind selector shows no kind.
    EXPECT_EQ(editor.Frame().Ruler().TabKind(), 4);
    // The Insert Field menu in the order the fields are offered.
    auto* fields = editor.findChild<QMenu*>("mnuInsert");
    ASSERT_NE(fields, nullptr);
    QStringList captions;
    for (QAction* item : fields->actions()) captions << item->text();
    EXPECT_EQ(captions,
              (QStringList{"[Date]", "[Time]", "[Total Pages]", "[Recipient]", "[Recipient Phone]",
                           "[Recipient Company]", "[Sender]", "[Sender Phone]", "[Title]"}));
}

TEST(CoverPageFormTest, ThePagesOwnButtonsShowAPictureAboveTheirCaption) {
    lks::testing::TestApplication();
    platform::ScriptedDialogs dialogs;
    for (const bool flat : {true, false}) {
        // Built as a named object because flatButtons has to be set before the editor takes the
        // services.
        fax::CoverPageFormServices services{dialogs, "/nonexistent", {}, {}};
        services.flatButtons = flat;
        TCoverPgForm editor(std::move(services));
        const std::pair<const char*, const char*> buttons[] = {
            {"CloseCMD", "Close"},         {"NewCMD", "New Cover"},
            {"OpenCMD", "Open Cover"},     {"SaveCMD", "Save Cover"},
            {"InsertCMD", "Insert Field"}, {"LHeadCMD", "Letterhead"},
            {"ContinueCMD", " &Continue "}};
        for (const auto& [name, caption] : buttons) {
            SCOPED_TRACE(name);
            const auto* button = editor.findChild<QToolButton*>(name);
            ASSERT_NE(button, nullptr);
            // text() returns the caption unchanged, so the spaces and the mnemonic "&" of "
            // &Continue " are part of the comparison.
            EXPECT_EQ(button->text(), caption);
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            EXPECT_EQ(button->height(), platform::ScaleForScreen(42));
            // The note's Continue stands alone under the page and is never flat.
            EXPECT_EQ(button->autoRaise(), flat && QString(name) != "ContinueCMD");
        }
        EXPECT_EQ(editor.findChild<QWidget*>("pnlToolbar")->height(), platform::ScaleForScreen(46));
    }
}

TEST(CoverPageFormTest, ClosingAModifiedPageAsksToSaveExceptInNoteMode) {
    lks::testing::TestApplication();
    platform::ScriptedDialogs dialogs;
    {
        TCoverPgForm editor({dialogs, "/nonexistent", {}, {}});
        editor.InsertClick("[Sender]");
        dialogs.Answer("No");
        editor.findChild<QToolButton*>("CloseCMD")->click();
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].text, "Do you want to save Untitled first?");
    }
    // The same scripted dialogs serve both editors, so the one message from the first close is
    // still in the list. Finding one again after Continue shows that the note closed without a
    // question, although text had been typed.
    TCoverPgForm note({dialogs, "/nonexistent", {}, {}});
    note.StartNote("{\\rtf1\\ansi Fax Cover Sheet\\par}");
    EXPECT_EQ(note.windowTitle(), "Add Note to Fax Cover Page");
    // isHidden() reports an explicit hide. isVisible() would be of no use here, since the form
    // itself is never shown and its children would all be invisible.
    EXPECT_TRUE(note.findChild<QWidget*>("pnlToolbar")->isHidden());
    EXPECT_TRUE(note.findChild<QLineEdit*>("Memo2")->isHidden());
    EXPECT_FALSE(note.findChild<QWidget*>("pnlAddNote")->isHidden());
    note.Editor().InputText(u"Call me");
    note.findChild<QToolButton*>("ContinueCMD")->click();
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(note.Rtf().find("Call me"), std::string::npos);
}

TEST(CoverPageFormTest, APictureTheEditorRefusesIsSaidAndTheTextStaysAsItWas) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path picture = scratch.path() / "logo.png";
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Fatal, so the refusal tested below cannot come from a missing picture file.
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    platform::ScriptedDialogs dialogs;
    TCoverPgForm editor({dialogs, scratch.path(), {}, {}});
    // The order matters: the text goes in while the editor accepts input, the modified mark is
    // cleared so that a new change would show, and only then is the editor made read-only.
    editor.Editor().InputText(u"Fax");
    editor.Editor().SetModified(false);
    editor.Editor().SetReadOnly(true);
    // The first answer is the file picked in the dialog, the second closes the error message.
    dialogs.Answer(picture.string());
    dialogs.Answer("OK");
    EXPECT_FALSE(editor.SpeedButton3Click());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Unable to insert image.\r\rPerhaps the image size, plus the existing text is too "
              "large to fit in the allotted area.");
    EXPECT_EQ(editor.Editor().GetPlainText(), u"Fax");
    EXPECT_FALSE(editor.Editor().Modified());
}

}  // namespace
}  // namespace lks::fax

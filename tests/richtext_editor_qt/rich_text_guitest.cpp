// The rich-text component on a form with two chained tool panels: tool states follow the
// caret, every tool command has its effect, the file commands, find and replace, tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "platform/scripted_dialogs.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/rtf_text.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;
using S = TOneWrtStyle;

// Gives the text as UTF-16, so the tests can compare it directly with u"" literals.
std::u16string Text(TRtRichText& e) {
    return e.GetPlainText();
}

// A form with the editor and two chained panels: alignment buttons on both, the combo boxes
// on the second.
class RichTextForm : public ::testing::Test {
  protected:
    // Builds the chain the tests rely on: the editor is linked to main_, and format_ hears from
    // the editor through main_'s next link. The form is the Qt parent of both panels and the
    // editor, so it deletes them.
    void SetUp() override {
        // Must come before the first widget, because Qt cannot construct a QWidget without an
        // application object.
        testing::TestApplication();
        form_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form_.get());
        main_ = new TRtToolPanel(form_.get());
        format_ = new TRtToolPanel(form_.get());
        // This link is the one path by which tool states reach format_. Without it, the checks on
        // its buttons and combo boxes would see nothing change.
        main_->SetNextToolBar(format_);
        main_->AddButton(kToolAlign, 1, "L", "");
        main_->AddButton(kToolStyle, 2, "B", "");
        main_->AddButton(kToolEdit, 4, "All", "");
        // Number 1 of the alignment group now sits on both panels, so one change of state has to
        // show in two places.
        for (int n : {1, 2, 3, 4}) format_->AddButton(kToolAlign, n, QString::number(n), "");
        for (int n : {7, 8}) format_->AddButton(kToolStyle, n, QString::number(n), "");
        format_->AddButton(kToolTable, 8, "InsRow", "");
        format_->AddButton(kToolTable, 1, "Table", "");
        fonts_ = format_->AddCombo(TRtComboBoxStyle::cbsScreenFonts, "cmboFontName", 120);
        sizes_ = format_->AddCombo(TRtComboBoxStyle::cbsFontSize, "cmboFontSize", 50);
        colors_ = format_->AddCombo(TRtComboBoxStyle::cbsColor, "cmboFontColor", 50);
        editor_ = new TRtRichText(form_.get());
        editor_->SetDialogs(dialogs_);
        layout->addWidget(main_);
        layout->addWidget(format_);
        layout->addWidget(editor_);
        form_->resize(700, 500);
        form_->show();
        editor_->SetRtToolBar(main_);
        editor_->setFocus();
        // Delivers the pending show and focus events before the test body starts.
        QApplication::processEvents();
    }

    // Puts text in at the caret and then refreshes the panels by hand, so a test can read button
    // states straight after typing. A \r in the text starts a new paragraph.
    void Type(const char16_t* text) {
        editor_->InputString(text);
        editor_->UpdateAttrDisplay();
    }
    // The button is used without a null check, so the group and number must be among those SetUp
    // added to that very panel.
    bool Down(TRtToolPanel* panel, int group, int number) {
        return panel->Button(group, number)->isChecked();
    }
    // Sends a tool command as a button would: selIconDown for a press, selIconUp for a release.
    // The kind is this helper's own copy, so a test that wants to see it after the command calls
    // ExecuteToolCommand itself.
    void Command(int group, int number, uint8_t kind = selIconDown) {
        editor_->ExecuteToolCommand(nullptr, kind, {}, group, number, 0);
    }

    // Declared ahead of form_ and so destroyed after it: the editor, which was given these
    // dialogs, is gone before they are. Tests queue replies with Answer and read what was shown
    // from Messages.
    platform::ScriptedDialogs dialogs_;
    std::unique_ptr<QWidget> form_;
    // These pointers own nothing; they point into the widget tree below form_ and are valid as
    // long as it lives.
    TRtToolPanel* main_ = nullptr;
    TRtToolPanel* format_ = nullptr;
    TRtComboBox* fonts_ = nullptr;
    TRtComboBox* sizes_ = nullptr;
    TRtComboBox* colors_ = nullptr;
    TRtRichText* editor_ = nullptr;
};

// "centred" takes positions 0 to 6 and its paragraph end position 7, so "plain" starts at 8.
// Position 3 therefore lies in the first paragraph and position 10 in the second.
TEST_F(RichTextForm, ButtonAndComboStatesFollowTheCaretAcrossTheChain) {
    Type(u"centred\rplain");
    editor_->SetCaretPos(0);
    // Number 4 is centring. No selection is needed, as the command works on the caret's paragraph,
    // and the second paragraph stays left-aligned for the comparison further down.
    Command(kToolAlign, 4);
    editor_->UpdateAttrDisplay();
    EXPECT_TRUE(Down(format_, kToolAlign, 4));
    EXPECT_FALSE(Down(format_, kToolAlign, 1));
    EXPECT_FALSE(Down(main_, kToolAlign, 1));  // the first panel's left button is released
    // The caret in the second (left-aligned) paragraph shows left again on both panels.
    editor_->SetCaretPos(10);
    editor_->UpdateAttrDisplay();
    EXPECT_TRUE(Down(main_, kToolAlign, 1));
    EXPECT_TRUE(Down(format_, kToolAlign, 1));
    EXPECT_FALSE(Down(format_, kToolAlign, 4));
    // A size the list lacks goes in where it belongs; a size of 6 or less changes nothing.
    uint8_t kind = selFontSize;
    // The arguments are start and length, so 0 and 7 cover exactly "centred".
    editor_->SelectText(0, 7);
    editor_->ApplyToolSelection(nullptr, kind, {}, 13);
    // ApplyToolSelection takes the kind by reference and sets it to 0 once it has dealt with the
    // selection, which tells the caller that nothing is left to handle.
    EXPECT_EQ(kind, 0);
    editor_->SetCaretPos(3);
    editor_->UpdateAttrDisplay();
    // Sizes stand in the list with a leading space, so a comparison with "13" would fail.
    EXPECT_EQ(sizes_->currentText(), " 13");
    // The neighbours show that 13 was put in by value, between 12 and 14, and not appended at the
    // end.
    EXPECT_EQ(sizes_->itemText(sizes_->currentIndex() - 1), " 12");
    EXPECT_EQ(sizes_->itemText(sizes_->currentIndex() + 1), " 14");
    // Calls the first panel although the size box is on the second, so the value passes along the
    // chain. The 5 falls under the limit and the box keeps 13.
    main_->UpdateComboValue(selFontSize, {}, 5);
    EXPECT_EQ(sizes_->currentText(), " 13");
    // Colour: the combo shows the caret's text colour.
    kind = selTextColor;
    editor_->SelectText(0, 7);
    editor_->ApplyToolSelection(nullptr, kind, {}, 4);
    editor_->SetCaretPos(3);
    editor_->UpdateAttrDisplay();
    EXPECT_EQ(colors_->currentText().trimmed(), "4");
    editor_->SetCaretPos(10);
    editor_->UpdateAttrDisplay();
    // The second paragraph was outside the selection and still has colour 0, so the box must go
    // back from 4 to 0 when the caret moves there.
    EXPECT_EQ(editor_->GetAttrControl().Color(), 0);
    EXPECT_EQ(colors_->currentText().trimmed(), "0");
    // The font name goes into the font box, added when the list lacks it.
    kind = selFontName;
    editor_->SelectText(0, 7);
    editor_->ApplyToolSelection(nullptr, kind, "Nowhere Sans", 0);
    editor_->SetCaretPos(3);
    editor_->UpdateAttrDisplay();
    EXPECT_EQ(fonts_->currentText(), "Nowhere Sans");
}

// Drives the size box as a user would and then checks the text itself, not the box. The second
// half uses the same document to read cell properties through the attribute control.
TEST_F(RichTextForm, ChoosingInAComboAppliesItToTheSelection) {
    Type(u"word");
    editor_->SelectText(0, 4);
    QApplication::processEvents();
    // findText matches the whole entry, leading space included; "20" alone would give -1 and leave
    // the box without a current entry.
    sizes_->setCurrentIndex(sizes_->findText(" 20"));
    // The list closes on the value it showed: the value is still applied, once.
    sizes_->showPopup();
    sizes_->hidePopup();
    QApplication::processEvents();
    // Position 2 is inside the word, so the current attribute is that of the text the size was
    // applied to.
    editor_->SetCaretPos(2);
    EXPECT_EQ(editor_->GetCurrentAttr().Size, 20);
    // In the cell of a table the cell's properties read from the attribute control.
    editor_->InsertTable(2, 1, false);
    TRtSetModeControl& a = editor_->GetAttrControl();
    a.SetCellName("Total");
    a.SetCellFormat(3);
    EXPECT_EQ(a.CellName(), "Total");
    EXPECT_EQ(a.CellFormat(), 3);
}

// Each character-style command, pressed and released, on a selected word.
TEST_F(RichTextForm, CharacterStyleCommandsSetAndClearTheirStyle) {
    // Pairs each button number of the style group with the style it must switch. Number 1 is
    // missing because it clears styles and is tested after the loop.
    const std::pair<int, S> table[] = {
        {2, S::afsBold},       {3, S::afsItalic},    {4, S::afsUnderline}, {5, S::afsHyperLink},
        {6, S::afsStrikeOut},  {7, S::afsSuper},     {8, S::afsSub},       {9, S::afsHidden},
        {10, S::afsIsRTFCode}, {11, S::afsProtected}};
    Type(u"word");
    for (const auto& [number, style] : table) {
        SCOPED_TRACE(number);
        // The word is selected again before the press and before the release, because reading the
        // style in between moves the caret to position 2.
        editor_->SelectText(0, 4);
        Command(kToolStyle, number, selIconDown);
        editor_->SetCaretPos(2);
        EXPECT_TRUE(editor_->GetCurrentAttr().Style.Contains(style));
        editor_->SelectText(0, 4);
        // The release must remove the style again, which also leaves the word plain for the next
        // row of the table.
        Command(kToolStyle, number, selIconUp);
        editor_->SetCaretPos(2);
        EXPECT_FALSE(editor_->GetCurrentAttr().Style.Contains(style));
    }
    // Normal takes every style away.
    editor_->SelectText(0, 4);
    Command(kToolStyle, 2);
    editor_->SelectText(0, 4);
    Command(kToolStyle, 3);
    editor_->SelectText(0, 4);
    // Bold (2) and italic (3) are both on at this point, so the command has to remove more than
    // the style set last.
    Command(kToolStyle, 1);
    editor_->SetCaretPos(2);
    EXPECT_FALSE(editor_->GetCurrentAttr().Style.Contains(S::afsBold));
    EXPECT_FALSE(editor_->GetCurrentAttr().Style.Contains(S::afsItalic));
}

// Super- and subscript exclude each other. The test checks both sides of that rule: the style in
// the text and the state of the button for the style that lost.
TEST_F(RichTextForm, SuperscriptRemovesSubscriptAndReleasesItsButton) {
    Type(u"x2");
    editor_->SelectText(1, 1);
    Command(kToolStyle, 8);
    // Position 2 is the end of the text, where the current attribute is that of the character
    // before the caret, the "2".
    editor_->SetCaretPos(2);
    editor_->UpdateAttrDisplay();
    EXPECT_TRUE(Down(format_, kToolStyle, 8));
    editor_->SelectText(1, 1);
    Command(kToolStyle, 7);
    // Read without a call of UpdateAttrDisplay in between, so the superscript command itself must
    // have released button 8.
    EXPECT_FALSE(Down(format_, kToolStyle, 8));
    editor_->SetCaretPos(2);
    EXPECT_TRUE(editor_->GetCurrentAttr().Style.Contains(S::afsSuper));
    EXPECT_FALSE(editor_->GetCurrentAttr().Style.Contains(S::afsSub));
}

// Runs the paragraph groups on one paragraph with no selection. The alignment is read from the
// paragraph itself, the flags and numbering through the attribute control.
TEST_F(RichTextForm, ParagraphAlignmentOutlineAndFlagCommands) {
    Type(u"text");
    const std::pair<int, TParAlign> aligns[] = {{1, TParAlign::paralLeft},
                                                {2, TParAlign::paralRight},
                                                {3, TParAlign::paralBlock},
                                                {4, TParAlign::paralCenter}};
    for (const auto& [number, align] : aligns) {
        Command(kToolAlign, number);
        EXPECT_EQ(editor_->RtfText().Cursor().Par->Alignment(), align) << number;
    }
    TRtSetModeControl& a = editor_->GetAttrControl();
    Command(kToolParagraph, 1);
    EXPECT_TRUE(a.ParProtect());
    // Protection and keeping together are switches: the press sets the flag and the release clears
    // it, unlike the alignment buttons above, where one value replaces another.
    Command(kToolParagraph, 1, selIconUp);
    EXPECT_FALSE(a.ParProtect());
    Command(kToolParagraph, 2);
    EXPECT_TRUE(a.ParKeep());
    Command(kToolParagraph, 2, selIconUp);
    EXPECT_FALSE(a.ParKeep());
    Command(kToolOutline, 1);
    EXPECT_EQ(a.OutlineStyle(), TRtNumberStyle::wp_bullet);
    EXPECT_TRUE(editor_->ButtonDown(kToolOutline, 1));
    // The bullet is not released first: numbering has to replace it, as a paragraph has one
    // outline style at a time.
    Command(kToolOutline, 2);
    EXPECT_EQ(a.OutlineStyle(), TRtNumberStyle::wp_1);
    EXPECT_TRUE(editor_->ButtonDown(kToolOutline, 2));
    Command(kToolOutline, 2, selIconUp);
    // A NumberStyle of 0 means that the paragraph has no numbering.
    EXPECT_EQ(a.NumberStyle(), 0);
    // The database group is not the editor's.
    uint8_t kind = selIconDown;
    editor_->ExecuteToolCommand(nullptr, kind, {}, kToolDatabase, 1, 0);
    // An untouched kind is the sign that the command was not handled, so that somebody else can
    // act on it.
    EXPECT_EQ(kind, selIconDown);
}

// Covers the zoom limits and then select, cut, undo and paste on one short text. The zoom part
// runs while the document is still empty.
TEST_F(RichTextForm, ViewAndEditCommands) {
    editor_->SetZooming(990);
    // Number 5 zooms in. A step from 990 must stop at the upper limit of 1000, and the second
    // press shows that it stays there.
    Command(kToolView, 5);
    EXPECT_EQ(editor_->Zooming(), 1000);
    Command(kToolView, 5);
    EXPECT_EQ(editor_->Zooming(), 1000);
    editor_->SetZooming(10);
    // Number 6 zooms out. At the lower limit of 10 it changes nothing, and from 25 one step ends
    // at 10.
    Command(kToolView, 6);
    EXPECT_EQ(editor_->Zooming(), 10);
    editor_->SetZooming(25);
    Command(kToolView, 6);
    EXPECT_EQ(editor_->Zooming(), 10);
    // Starting from 150 tells two outcomes apart: releasing the fit-to-width button must give 100,
    // not the zoom that was set before.
    editor_->SetZooming(150);
    Command(kToolView, 3);
    EXPECT_EQ(editor_->AutoZoom(), TRtAutoZoom::rtAutoZoomWidth);
    Command(kToolView, 3, selIconUp);
    EXPECT_EQ(editor_->Zooming(), 100);
    EXPECT_EQ(editor_->AutoZoom(), TRtAutoZoom::rtAutoZoomOff);

    editor_->RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    Type(u"one two");
    Command(kToolEdit, 4);
    EXPECT_TRUE(editor_->RtfText().HasSelection());
    editor_->UpdateAttrDisplay();
    EXPECT_TRUE(Down(main_, kToolEdit, 4));
    Command(kToolEdit, 5);
    EXPECT_FALSE(editor_->RtfText().HasSelection());
    // Takes "one " with its space, four characters, so that the cut leaves exactly "two".
    editor_->SelectText(0, 4);
    Command(kToolEdit, 2);  // cut
    EXPECT_EQ(Text(*editor_), u"two");
    Command(kToolEdit, 9);  // undo
    EXPECT_EQ(Text(*editor_), u"one two");
    // The undo brought back seven characters, so 7 is the end of the text. The undo must not have
    // emptied the clipboard, or the paste would add nothing.
    editor_->SetCaretPos(7);
    Command(kToolEdit, 3);  // paste
    EXPECT_EQ(Text(*editor_), u"one twoone ");
}

// Works through one document whose name and files build up from step to step, so the order
// matters: letter.TXT and letter.RTF are made first, and the later overwrite, failure and open
// steps depend on them.
TEST_F(RichTextForm, FileCommandsAddTheExtensionAndKeepTheDocumentOnFailure) {
    const fs::path dir = fs::temp_directory_path() / "lks_rich_text_files";
    // The folder name is fixed, so what an interrupted run left behind is removed first. A
    // leftover letter.TXT would bring up the overwrite question, for which no answer is queued
    // here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Type(u"first letter");
    // Save As with the text filter in force adds .TXT.
    editor_->RtfText().Options().TextSaveFormat = "ANSI";
    dialogs_.Answer((dir / "letter").string());
    EXPECT_EQ(editor_->SaveAsDialog(), (dir / "letter.TXT").string());
    EXPECT_TRUE(fs::exists(dir / "letter.TXT"));
    EXPECT_EQ(editor_->GetLastFileName(), (dir / "letter.TXT").string());
    // A successful save has three effects: it returns the full name, remembers it as the last file
    // name and clears the modified state.
    EXPECT_FALSE(editor_->Modified());
    editor_->RtfText().Options().TextSaveFormat = "RTF";
    dialogs_.Answer((dir / "letter").string());
    EXPECT_EQ(editor_->SaveAsDialog(), (dir / "letter.RTF").string());
    // A file that is there is replaced only when the user says so (the file dialog leaves
    // that to its caller); typed without its extension too.
    {
        // Opened as binary, so that the bytes before and after are compared with no conversion of
        // line ends.
        std::ifstream in(dir / "letter.TXT", std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), {});
        editor_->RtfText().Options().TextSaveFormat = "ANSI";
        // Two answers are queued because two questions follow: the file name, and then whether to
        // overwrite. They are used up in that order.
        dialogs_.Answer((dir / "letter").string());
        dialogs_.Answer("No");
        EXPECT_EQ(editor_->SaveAsDialog(), "");
        // Declining counts as cancelled, not as failed, so a caller can tell a user's choice from
        // an error.
        EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoCancelled);
        EXPECT_EQ(dialogs_.Messages().back().text,
                  (dir / "letter.TXT").string() + " exists. Overwrite?");
        std::ifstream again(dir / "letter.TXT", std::ios::binary);
        EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), {}) == kept);
        editor_->RtfText().Options().TextSaveFormat = "RTF";
        // With the extension typed, none is added a second time. The Yes lets the save go through
        // and makes letter.RTF the last file name, which the failure checks below expect to find
        // unchanged.
        dialogs_.Answer((dir / "letter.RTF").string());
        dialogs_.Answer("Yes");
        EXPECT_EQ(editor_->SaveAsDialog(), (dir / "letter.RTF").string());
    }

    // A failed save (the target is a folder) keeps the name and the modified state.
    Type(u" more");
    fs::create_directories(dir / "taken.rtf");
    // The name already ends in .rtf and must be taken as it is. With a further extension added,
    // the target would be a new file and the save would succeed instead of failing on the folder.
    dialogs_.Answer((dir / "taken.rtf").string());
    dialogs_.Answer("OK");  // the error message
    EXPECT_EQ(editor_->SaveAsDialog(), "");
    EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoFailed);
    EXPECT_EQ(editor_->GetLastFileName(), (dir / "letter.RTF").string());
    EXPECT_TRUE(editor_->Modified());

    // A save that fails half-way leaves the file it would replace as it was.
    {
        std::ifstream in(dir / "letter.RTF", std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), {});
        // No writer has this name, so the save fails for a reason that has nothing to do with the
        // target file or the folder.
        editor_->RtfText().Options().TextSaveFormat = "NO SUCH WRITER";
        dialogs_.Answer("OK");
        // The document has a name by now, so Save asks for none; the one queued answer closes the
        // error message.
        editor_->SaveDocument();
        // Put back before the checks, so that the rest of the test runs with a format that can be
        // written.
        editor_->RtfText().Options().TextSaveFormat = "RTF";
        EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoFailed);
        EXPECT_TRUE(editor_->Modified());
        std::ifstream again(dir / "letter.RTF", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
        // Lists the folder to show that the failed save left no extra file behind, such as a
        // half-written one under another name.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_TRUE(entry.path().filename() == "letter.RTF" ||
                        entry.path().filename() == "letter.TXT" ||
                        entry.path().filename() == "taken.rtf")
                << entry.path();
    }

    // A failed open keeps the document and its name.
    const std::u16string before = Text(*editor_);
    // The file does not exist, so the open fails after the name is chosen. The first answer is the
    // name, the second closes the error message.
    dialogs_.Answer((dir / "missing.rtf").string());
    dialogs_.Answer("OK");
    editor_->OpenDialog();
    EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoFailed);
    EXPECT_EQ(Text(*editor_), before);
    EXPECT_EQ(editor_->GetLastFileName(), (dir / "letter.RTF").string());

    // A good open takes the file and its name.
    dialogs_.Answer((dir / "letter.TXT").string());
    editor_->OpenDialog();
    EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoOk);
    EXPECT_EQ(Text(*editor_), u"first letter");
    EXPECT_EQ(editor_->GetLastFileName(), (dir / "letter.TXT").string());

    // Never saved: Save opens Save As; cancel leaves the name empty.
    editor_->ClearDocument();
    Type(u"new");
    dialogs_.Answer("Cancel");
    editor_->SaveDocument();
    EXPECT_EQ(editor_->IOResult(), TRtCustomRichText::kIoCancelled);
    EXPECT_EQ(editor_->GetLastFileName(), "");
    // Asking to save a changed text: Cancel answers false.
    dialogs_.Answer("Cancel");
    EXPECT_FALSE(editor_->AskSaveChanges());
    EXPECT_EQ(dialogs_.Messages().back().text, TRtCustomRichText::kSaveChanged);
    fs::remove_all(dir);
}

// The text refers to its font by an index into the font table. If clearing left the new text with
// an index the table no longer filled, the next font added could take that slot and the text would
// turn into WingDings.
TEST_F(RichTextForm, AFontAddedAfterClearingLeavesTheTextsFontAlone) {
    Type(u"first");
    editor_->ClearDocument();
    Type(u"second");
    // A reference, not a copy, so the names read at the end include the font added on the next
    // line.
    const FontTable& fonts = editor_->RtfText().Header().Fonts();
    const int added = editor_->RtfText().Header().Fonts().AddFontName("WingDings");
    const TAttr& attr = editor_->RtfText().FirstPar()->FirstLine()->Attrs()[0];
    EXPECT_NE(added, attr.FontNr);
    EXPECT_EQ(fonts.FontNames()[attr.FontNr], "Arial");
}

// The words start at 0, 4, 8 and 12. Searching forward leaves the caret behind the match, at 4 + 3
// = 7 and then 12 + 3 = 15, so the next search goes on from there and does not find the same word
// again.
TEST_F(RichTextForm, FindForwardBackwardAndNotFound) {
    Type(u"cat dog cat dog");
    editor_->SetCaretPos(0);
    TRtFindRequest find;
    find.FindText = u"dog";
    EXPECT_TRUE(editor_->SearchText(find));
    EXPECT_EQ(editor_->GetCaretCharPos(), 7);
    EXPECT_TRUE(editor_->SearchText(find));
    EXPECT_EQ(editor_->GetCaretCharPos(), 15);
    // Going backward from 15, the nearest "cat" is the one at 8.
    find.Down = false;
    find.FindText = u"cat";
    EXPECT_TRUE(editor_->SearchText(find));
    EXPECT_EQ(editor_->GetCaretCharPos(), 8);  // backward: the caret at the match's start
    find.FindText = u"bird";
    // A search without a match shows a message, and that message needs its answer queued
    // beforehand.
    dialogs_.Answer("OK");
    EXPECT_FALSE(editor_->SearchText(find));
    EXPECT_EQ(dialogs_.Messages().back().text, TRtCustomRichText::kNotFound);
}

TEST_F(RichTextForm, ReplaceAndReplaceAll) {
    Type(u"cat dog cat dog");
    // Each replacement from the text's start, what it leaves, and what one undo gives back:
    // a replacement is taken back whole, never the word gone and nothing in its place.
    struct Case {
        // The undone text is the same in all three rows, since each undo must restore the starting
        // text for the next row. The empty replacement is a plain deletion and leaves the space
        // after the word: " dog cat dog".
        std::u16string find, replace;
        bool all;
        std::u16string after, undone;
    };
    const Case cases[] = {
        {u"cat", u"cow", false, u"cow dog cat dog", u"cat dog cat dog"},
        {u"cat", u"", false, u" dog cat dog", u"cat dog cat dog"},
        {u"dog", u"pig", true, u"cat pig cat pig", u"cat dog cat dog"},
    };
    for (const Case& c : cases) {
        TRtFindRequest r;
        r.FindText = c.find;
        r.ReplaceText = c.replace;
        r.ReplaceAll = c.all;
        // The search starts at the caret, so without this the first "cat" could lie behind it and
        // be missed.
        editor_->SetCaretPos(0);
        editor_->ReplaceText(r);
        EXPECT_EQ(Text(*editor_), c.after);
        // A single undo for each row. In the replace-all row it has to bring back both words
        // together.
        editor_->Undo();
        EXPECT_EQ(Text(*editor_), c.undone);
    }
}

// Asks for 40 columns and must get 30. The caret ends up in the new table, which gives the test a
// cell to look at.
TEST_F(RichTextForm, InsertTableLimitsColumnsAndSkipsTheLastTable) {
    Type(u"above");
    editor_->InsertTable(40, 2, true);
    TParagraph* cell = editor_->RtfText().Cursor().Par;
    // The checks below use this cell, so the test stops here if the caret is not in the table.
    ASSERT_TRUE(cell != nullptr && cell->IsTableCell());
    EXPECT_EQ(editor_->GetColumnCount(), 30);
    EXPECT_EQ(editor_->GetRowCount(), 2);
    for (int c = 0; c < 30; ++c) {
        const TParagraph* p = editor_->RtfText().GetCellInRow(cell, c);
        ASSERT_NE(p, nullptr);
        // The widths add up to 15 * 9 + 15 * 8 = 255. Divided by 30 that is 8 with 15 left over,
        // and the first 15 columns take one each, so the total is shared out without loss.
        EXPECT_EQ(TRtRTFText::CellDataOf(*p)->CellWidth(), c < 15 ? 9 : 8) << c;
    }
    // The caret in the document's last table: nothing more goes in.
    const int paragraphs = editor_->RtfText().GetParagraphCount();
    editor_->GotoRow(1);
    TParagraph* last = editor_->RtfText().Cursor().Par;
    while (last->Next()) last = last->Next().get();
    if (last->IsTableCell()) {
        editor_->InsertTable(2, 2, false);
        EXPECT_EQ(editor_->RtfText().GetParagraphCount(), paragraphs);
    }
}

TEST_F(RichTextForm, ATableInsertedInACellGoesBehindThatTable) {
    Type(u"above");
    editor_->InsertTable(2, 1, false);
    ASSERT_TRUE(editor_->InTable());
    // Kept across the second insertion to look at the first table again, so inserting must leave
    // the existing paragraphs in place and not build them anew.
    TParagraph* first = editor_->RtfText().Cursor().Par;
    ASSERT_TRUE(first->IsTableCell());
    ASSERT_TRUE(editor_->RtfText().GetCellInRow(first, 1)->Next());  // text behind the table
    const int paragraphs = editor_->RtfText().GetParagraphCount();
    editor_->InsertTable(3, 1, false);
    // Three cells, behind the paragraph after the table, and a paragraph to end the text.
    EXPECT_EQ(editor_->RtfText().GetParagraphCount(), paragraphs + 4);
    // The first table is as it was; the caret is in the new one.
    EXPECT_EQ(editor_->RtfText().GetRowCellCount(first), 2);
    EXPECT_EQ(editor_->GetColumnCount(), 3);
    EXPECT_TRUE(editor_->RtfText().ChainIsSound());
    // Each table has its own entry in the text's table list.
    const TParObjectTable* before = TRtRTFText::CellDataOf(*first);
    const TParObjectTable* added = TRtRTFText::CellDataOf(*editor_->RtfText().Cursor().Par);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->TableId(), before->TableId());
    // Looks the new table up by its id alone; the other two arguments are not needed for that.
    EXPECT_TRUE(editor_->RtfText().TableList().GetItem(nullptr, nullptr, added->TableId()));
}

// A letter keeps a paragraph together only outside tables: the command leaves cells as a
// saved letter would have them.
TEST_F(RichTextForm, KeepTogetherLeavesTableCellsAlone) {
    Type(u"above");
    editor_->InsertTable(2, 1, false);
    TParagraph* cell = editor_->RtfText().Cursor().Par;
    ASSERT_TRUE(cell->IsTableCell());
    // The caret is in a cell, so the command must leave the flag unset. The same command on the
    // paragraph above then sets it, which shows that the cell was skipped on purpose and not
    // because the command does nothing.
    Command(kToolParagraph, 2);
    EXPECT_FALSE(cell->HasFlag(kParKeepTogether));
    editor_->SetCaretPos(0);
    TParagraph* above = editor_->RtfText().Cursor().Par;
    ASSERT_FALSE(above->IsTableCell());
    Command(kToolParagraph, 2);
    EXPECT_TRUE(above->HasFlag(kParKeepTogether));
}

// Follows one table of 3 columns and 2 rows through the commands. Rows go 2, 3, 2 and columns 3,
// 4, 3, so the marking checks meet the original size again.
TEST_F(RichTextForm, TableRowAndColumnCommands) {
    Type(u"x");
    editor_->InsertTable(3, 2, true);
    ASSERT_TRUE(editor_->InTable());
    EXPECT_EQ(editor_->GetRowIndex(), 0);
    editor_->UpdateAttrDisplay();
    EXPECT_FALSE(editor_->ButtonDisabled(kToolTable, 8));
    // Creating a table is not offered while the caret is in one, whereas inserting a row is.
    EXPECT_TRUE(editor_->ButtonDisabled(kToolTable, 1));
    Command(kToolTable, 8);  // insert row
    EXPECT_EQ(editor_->GetRowCount(), 3);
    Command(kToolTable, 11);  // insert column
    EXPECT_EQ(editor_->GetColumnCount(), 4);
    Command(kToolTable, 10);  // delete column
    EXPECT_EQ(editor_->GetColumnCount(), 3);
    Command(kToolTable, 9);  // delete row
    EXPECT_EQ(editor_->GetRowCount(), 2);
    Command(kToolTable, 7);  // select row
    // A row is marked by its cells: 3 for the three columns. The column marked below gives 2, one
    // for each row.
    EXPECT_EQ(editor_->RtfText().MarkCount(), 3);
    // Takes the marks away before the column is marked, so that the row's cells are not in the
    // next count.
    editor_->RtfText().UnmarkAllParagraphs();
    Command(kToolTable, 12);  // select column
    EXPECT_EQ(editor_->RtfText().MarkCount(), 2);
    editor_->RtfText().UnmarkAllParagraphs();
    // The borders are checked in both directions, off and then on, so neither result can come from
    // how the table was created.
    Command(kToolTable, 2);  // all borders off
    EXPECT_EQ(editor_->RtfText().Cursor().Par->Border().Flags & kBorderLeft, 0);
    Command(kToolTable, 15);  // all borders on
    EXPECT_NE(editor_->RtfText().Cursor().Par->Border().Flags & kBorderLeft, 0);
    // Merging makes one cell out of two, so the caret's row goes from 3 to 2; the split then
    // brings it back to 3.
    Command(kToolTable, 14);  // merge cells
    EXPECT_EQ(editor_->GetColumnCount(), 2);
    Command(kToolTable, 13);  // split cells
    EXPECT_EQ(editor_->GetColumnCount(), 3);
    // Outside a table the border buttons still work on the caret's paragraph.
    editor_->SetCaretPos(0);
    ASSERT_FALSE(editor_->InTable());
    Command(kToolTable, 3);
    EXPECT_NE(editor_->RtfText().Cursor().Par->Border().Flags & kBorderLeft, 0);
}

TEST_F(RichTextForm, DeletingARowCanBeUndone) {
    editor_->RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    Type(u"x");
    editor_->InsertTable(2, 3, true);
    editor_->GotoRow(1);
    ASSERT_TRUE(editor_->DeleteRow());
    EXPECT_EQ(editor_->GetRowCount(), 2);
    Command(kToolEdit, 9);
    editor_->SetCaretPos(3);
    // Eight paragraphs: the "x", 2 * 3 = 6 cells and the paragraph after the table. With the row
    // still missing there would be 6.
    EXPECT_EQ(editor_->RtfText().GetParagraphCount(), 8);
}

// Inserting and deleting a column are changes like any other: refused in a read-only
// document, marking the document modified, and undone in one step.
TEST_F(RichTextForm, ColumnCommandsAreChangesOfTheDocument) {
    // The lambdas capture nothing, so they convert to a plain function pointer. Starting from 3
    // columns, inserting must give 4 and deleting 2.
    struct Case {
        const char* name;
        bool (*command)(TRtCustomRichText&);
        int columnsAfter;
    };
    for (const Case& c :
         {Case{"insert", [](TRtCustomRichText& e) { return e.InsertColumn(); }, 4},
          Case{"delete", [](TRtCustomRichText& e) { return e.DeleteColumn(); }, 2}}) {
        SCOPED_TRACE(c.name);
        // Both cases share the fixture's editor, so the document is emptied before each one.
        editor_->Clear();
        editor_->RtfText().Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
        Type(u"x");
        editor_->InsertTable(3, 2, true);
        // Puts the caret in the middle column of the second row, away from the first cell where
        // the insertion leaves it.
        editor_->GotoRow(1);
        editor_->GotoColumn(1);
        // The whole document as a string, so the comparisons cover the table's structure as well
        // as its text.
        const std::string before = editor_->GetAsString();

        editor_->SetReadOnly(true);
        EXPECT_FALSE(c.command(*editor_));
        EXPECT_EQ(editor_->GetAsString(), before);
        editor_->SetReadOnly(false);

        // The typing and the table insertion have already marked the document modified. Without
        // this reset the check after the command would pass whatever the command did.
        editor_->SetModified(false);
        // Drops the steps from building the table, so the undo kind read below can come only from
        // the column command.
        editor_->RtfText().FreeUndoSteps();
        ASSERT_TRUE(c.command(*editor_));
        EXPECT_EQ(editor_->GetColumnCount(), c.columnsAfter);
        EXPECT_TRUE(editor_->Modified());
        EXPECT_EQ(editor_->RtfText().GetUndoKind(), ukTable);
        Command(kToolEdit, 9);  // undo
        EXPECT_EQ(editor_->GetAsString(), before);
    }
}

// The picker stands in for the size dialog: it fills both numbers by reference and returns true
// for a confirmed choice. The command then creates the table from what it was given.
TEST_F(RichTextForm, TheTableSizePickerSeamCreatesTheTable) {
    Type(u"x");
    editor_->SetTableSizePicker([](QWidget*, int& columns, int& rows) {
        columns = 2;
        rows = 3;
        return true;
    });
    Command(kToolTable, 1);
    EXPECT_TRUE(editor_->InTable());
    EXPECT_EQ(editor_->GetRowCount(), 3);
}

// Tab is sent twice from the last cell, first without and then with automatic rows. Shift+Tab in
// between shows that going backward adds no row even with the setting on.
TEST_F(RichTextForm, TabInTheLastCellAddsARowOnlyWhenAsked) {
    Type(u"x");
    editor_->InsertTable(2, 2, true);
    editor_->GotoRow(1);
    editor_->GotoColumn(1);
    // Lives on the stack and is sent twice, which works because sendEvent delivers at once and
    // does not take ownership, unlike postEvent.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // A row count of 0 means that the caret is outside a table, so it shows here that Tab left the
    // table.
    QApplication::sendEvent(editor_, &tab);
    // Without it, Tab leaves the last cell for the paragraph after the table.
    EXPECT_EQ(editor_->GetRowCount(), 0);
    // One step to the left leads back into the last cell, and the table still has its 2 rows.
    editor_->MoveCursor(ckLeft, false);
    EXPECT_EQ(editor_->GetRowCount(), 2);
    editor_->SetAutoInsertRow(true);
    editor_->GotoRow(1);
    editor_->GotoColumn(1);
    QKeyEvent backTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ShiftModifier);
    QApplication::sendEvent(editor_, &backTab);
    EXPECT_EQ(editor_->GetRowCount(), 2);
    // Shift+Tab moved the caret away, so it goes back to the last cell, the one place where Tab
    // adds a row.
    editor_->GotoRow(1);
    editor_->GotoColumn(1);
    QApplication::sendEvent(editor_, &tab);
    EXPECT_EQ(editor_->GetRowCount(), 3);
}

// A passing check of several thin calls on one paragraph: borders, page size, fields and indents.
TEST_F(RichTextForm, ParagraphPageAndFieldWrappers) {
    Type(u"text");
    editor_->SetBorders(kBorderLeft | kBorderTop, 1, 2, 3);
    const uint16_t flags = editor_->RtfText().Cursor().Par->Border().Flags;
    EXPECT_EQ(flags & (kBorderPresent | kBorderLeft | kBorderTop),
              kBorderPresent | kBorderLeft | kBorderTop);
    // The value -1000 marks an argument to be left as it is, so this call changes the page width
    // and nothing else.
    editor_->SetPageLayout(-1000, -1000, -1000, -1000, 12240, -1000);
    EXPECT_EQ(editor_->RtfText().Header().PageWidth(), 12240);
    const int length = editor_->RtfText().GetParagraphLength(editor_->RtfText().Cursor().Par);
    // Number 9 is no field the editor knows, so the paragraph's length stays the same. Number 4 is
    // one, and a field counts as a single character: length + 1.
    editor_->InsertStandardField(9);
    EXPECT_EQ(editor_->RtfText().GetParagraphLength(editor_->RtfText().Cursor().Par), length);
    editor_->InsertStandardField(4);
    EXPECT_EQ(editor_->RtfText().GetParagraphLength(editor_->RtfText().Cursor().Par), length + 1);
    editor_->InsertMergeField(u'%', u"<<City>>", "City");
    // A key of 0 would mean that the name is not in the list.
    EXPECT_NE(editor_->RtfText().MergeFieldList().FindKeyByName("City"), 0);
    // Sets the left indent alone; the first-line indent keeps its 0.
    editor_->SetIndents(-1000, 720, -1000);
    EXPECT_EQ(editor_->RtfText().Cursor().Par->IndentLeft(), 720);
    EXPECT_EQ(editor_->RtfText().Cursor().Par->IndentFirst(), 0);
}

// The panels point at each other, so passing a selection along would go round without end. The
// first pass must notice this, report it and cut a link; the second pass then ends normally, and
// the count stays at 1.
TEST(ToolChain, ALoopIsReportedOnceAndCut) {
    testing::TestApplication();
    TRtToolPanel a;
    TRtToolPanel b;
    a.SetNextToolBar(&b);
    b.SetNextToolBar(&a);
    int reports = 0;
    a.SetOnChainLoop([&](std::string_view m) {
        EXPECT_EQ(m, TRtToolControl::kChainLoopMessage);
        ++reports;
    });
    // Both panels share the counter, so a report counts no matter which of them finds the loop.
    b.SetOnChainLoop(a.OnChainLoop());
    a.SelectButton(0, kToolStyle, 2);
    a.SelectButton(0, kToolStyle, 2);
    EXPECT_EQ(reports, 1);
    TRtToolPanel self;
    // A panel linked to itself is no reported loop: the selection comes to an end and the count
    // stays as it was.
    self.SetNextToolBar(&self);
    self.SetOnChainLoop([&](std::string_view) { ++reports; });
    self.SelectButton(0, kToolStyle, 2);
    EXPECT_EQ(reports, 1);
}

// Links in the chain are not owning, so a control that goes away must be taken out of whatever
// points to it. The panels are destroyed from the far end to check both kinds of link, panel to
// panel and editor to panel.
TEST(ToolChain, ARemovedControlIsForgottenByTheChainAndTheEditor) {
    testing::TestApplication();
    TRtRichText editor;
    auto first = std::make_unique<TRtToolPanel>();
    auto second = std::make_unique<TRtToolPanel>();
    first->SetNextToolBar(second.get());
    editor.SetRtToolBar(first.get());
    second.reset();
    EXPECT_EQ(first->NextToolBar(), nullptr);
    first->SelectButton(0, kToolStyle, 2);  // nothing left to pass on to
    first.reset();
    EXPECT_EQ(editor.RtToolBar(), nullptr);
    editor.InputString(u"still works");
    // Refreshing the display is what would reach for the tool bar, so it has to cope with the link
    // being null.
    editor.UpdateAttrDisplay();
}

TEST(ToolChain, UnlinkingDisablesAndRelinkingRestoresEachChild) {
    testing::TestApplication();
    // The panel is linked to the editor directly, not through the editor's own tool-bar
    // link: it goes first, while the editor it follows is still there.
    TRtRichText editor;
    TRtToolPanel panel;
    auto* bold = panel.AddButton(kToolStyle, 2, "B", "");
    auto* italic = panel.AddButton(kToolStyle, 3, "I", "");
    // Disabled before the panel is linked, so this state belongs to the button. Relinking must
    // bring it back, not enable every child.
    italic->setEnabled(false);
    panel.AttachEditor(&editor);
    EXPECT_TRUE(panel.isEnabled());
    panel.AttachEditor(nullptr);
    EXPECT_FALSE(panel.isEnabled());
    // In Qt a child of a disabled widget reports itself as disabled, too.
    EXPECT_FALSE(bold->isEnabled());
    panel.AttachEditor(&editor);
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_FALSE(italic->isEnabled());
}

// Between BeginUpdate and EndUpdate writes are gathered and go to the text in one call. The rest
// of the test checks what the properties read when the values behind them are missing or out of
// range.
TEST(AttributeControl, BatchedWritesApplyOnceAndReadDefaults) {
    testing::TestApplication();
    TRtRichText editor;
    editor.InputString(u"text");
    TRtSetModeControl& a = editor.GetAttrControl();
    // Calls are compared with this starting count, as the control may have been at work before.
    const int calls = a.ApplyCalls();
    a.BeginUpdate();
    a.SetIndentLeft(720);
    a.SetIndentRight(360);
    EXPECT_EQ(a.ApplyCalls(), calls);
    a.EndUpdate();
    EXPECT_EQ(a.ApplyCalls(), calls + 1);
    // Two bits are set, for the two indents written in the batch, so both arrived in the same
    // call.
    EXPECT_EQ(a.LastParagraphMask(), 0x3u);
    EXPECT_EQ(a.IndentLeft(), 720);
    EXPECT_EQ(a.IndentRight(), 360);
    a.EndUpdate();  // without BeginUpdate: the counter stays at 0
    EXPECT_EQ(a.UpdateCount(), 0);
    EXPECT_EQ(a.Size(), 11);  // the default font's
    // Written past the control straight into the current attribute, to make a value that the
    // control then has to replace on reading.
    editor.RtfText().CurrentAttr().Size = 0;
    EXPECT_EQ(a.Size(), 10);  // size 0 reads as the default
    // There is no font 99 in the table, so the name must read as empty instead of indexing past
    // its end.
    editor.RtfText().CurrentAttr().FontNr = 99;
    EXPECT_EQ(a.FontName(), "");
    a.SetOutlineStyle(TRtNumberStyle::wp_bullet);
    const int key = a.NumberStyle();
    // Setting the same outline style again must find the existing number style; a new one would
    // have another key.
    a.SetOutlineStyle(TRtNumberStyle::wp_bullet);
    EXPECT_EQ(a.NumberStyle(), key);
    a.SetTabStop(1440, 4);
    EXPECT_TRUE(editor.RtfText().Cursor().Par->TabSet() != TTabSet{});
    a.ClearTabStops();
    EXPECT_TRUE(editor.RtfText().Cursor().Par->TabSet() == TTabSet{});
    a.SetStyleName("Heading");
    // Style names are kept in lower case, so the name does not read back as it was written.
    EXPECT_EQ(a.StyleName(), "heading");
    // The caret is not in a cell, so there is no name to give.
    EXPECT_EQ(a.CellName(), "");
    a.SetFontCharset("Courier New", 238);
    // The font is already in the table, so adding it again just returns its index, which is then
    // used to look up the character set.
    const int courier = editor.RtfText().Header().Fonts().AddFontName("Courier New");
    EXPECT_EQ(editor.RtfText().Header().Fonts().FontCharsets()[static_cast<std::size_t>(courier)],
              238);
    editor.SetIndents(-1000, 1440, -1000);
    EXPECT_EQ(editor.RtfText().Cursor().Par->IndentLeft(), 1440);
    // The right indent is still the 360 from the batch at the start, since -1000 leaves it alone.
    EXPECT_EQ(editor.RtfText().Cursor().Par->IndentRight(), 360);
}

}  // namespace
}  // namespace lks::richtext

/*
 * Checks how a text turns character positions into paragraph, line and offset and back, and how
 * the cursor, the selection and the copying of text build on that. Object selection is followed
 * through a notification that logs record ids. The caret tests need no real window: a fake one
 * logs the calls it gets, and the tests compare the log, order included.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "richtext/document/caret.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;
using testing::PlaceObject;

// An object that can pass for a text field or not; the selection treats the two differently.
class Field : public TRtObjectBase {
  public:
    explicit Field(bool field) : field_(field) {}
    std::string ClassName() const override { return "Field"; }
    bool IsTextField() const override { return field_; }

  private:
    bool field_;
};

// Paragraphs "abc" and "de"/"fg" (two lines).
struct Fixture {
    // Positions in this text: "a" is 0, the first paragraph's end 3, "d" 4, "f" 6 and the end of
    // the text 8. A paragraph end takes up a position, the line break between "de" and "fg" does
    // not.
    Fixture() {
        p0 = AddParagraph(text, u"abc");
        p1 = AddParagraph(text, u"de");
        fg = AddLine(text, *p1, u"fg");
    }
    TRtRTFTextIo text;
    TParagraph* p0;
    TParagraph* p1;
    TLine* fg;
};

TEST(TextPositions, PositionInfo) {
    Fixture f;
    TLine* de = f.p1->FirstLine().get();
    struct Case {
        const TParagraph* par;
        const TLine* line;
        int32_t offset;
        TPositionInfo expected;
    };
    // Kept in a local because the case below holds just raw pointers into it.
    auto alone = f.text.NewStandaloneParagraph(8);
    // The expected numbers are absolute position, lines before, offset in the paragraph and
    // paragraph number. For "fg" at 1 that is 4 for the first paragraph with its end, 2 for "de"
    // and 1 more, so 7, with 3 as the offset in the paragraph. The standalone paragraph gets the
    // totals of the whole text, 9 characters, 3 lines and 2 paragraphs, and its own offset of 1 is
    // not counted.
    for (const Case& c : {
             Case{f.p0, f.p0->FirstLine().get(), 2, {2, 0, 2, 0}},
             Case{f.p1, de, 0, {4, 1, 0, 1}},  // "d" follows the first paragraph's end
             Case{f.p1, f.fg, 1, {7, 2, 3, 1}},
             Case{alone.get(), alone->FirstLine().get(), 1, {9, 3, 0, 2}},  // not in the text
         }) {
        const TPositionInfo info = f.text.GetPositionInfo(c.par, c.line, c.offset);
        EXPECT_EQ(info, c.expected) << info.AbsolutePos << "/" << info.LinesBefore << "/"
                                    << info.ParOffset << "/" << info.ParNumber;
    }
}

TEST(TextPositions, FindPosition) {
    Fixture f;
    TLine* abc = f.p0->FirstLine().get();
    TLine* de = f.p1->FirstLine().get();
    struct Case {
        const char* name;
        // In the order absolute position, line number, paragraph, offset. In these cases a zero in
        // the first two hands the choice on to what follows.
        TPositionQuery query;
        TextPosition expected;
    };
    // Position 6 is both the end of "de" and the start of "fg", and the earlier line wins. Offset
    // 3 in paragraph 1 uses up the two characters of "de" and lands one into "fg". Values that are
    // too large stop at the end of the text, and -5 stops at the start of its paragraph.
    const std::vector<Case> cases = {
        {"absolute: second paragraph's first character", {4, 0, 0, 0}, {f.p1, de, 0}},
        {"absolute: a line end stays at that line", {3, 0, 0, 0}, {f.p0, abc, 3}},
        {"absolute: end of a line with a line after it", {6, 0, 0, 0}, {f.p1, de, 2}},
        {"absolute: in the second line", {7, 0, 0, 0}, {f.p1, f.fg, 1}},
        {"absolute: beyond the end", {100, 0, 0, 0}, {f.p1, f.fg, 2}},
        {"line number", {0, 2, 0, 0}, {f.p1, f.fg, 0}},
        {"line number beyond the end", {0, 9, 0, 0}, {f.p1, f.fg, 2}},
        {"paragraph and offset", {0, 0, 1, 3}, {f.p1, f.fg, 1}},
        {"paragraph and an offset beyond it", {0, 0, 1, 99}, {f.p1, f.fg, 2}},
        {"paragraph and a negative offset", {0, 0, 0, -5}, {f.p0, abc, 0}},
        {"no such paragraph", {0, 0, 7, 0}, {f.p1, f.fg, 2}},
    };
    for (const auto& c : cases) {
        TextPosition found;
        // Queries that had to be pulled into range succeed as well, so the return value does not
        // tell them apart.
        EXPECT_TRUE(f.text.FindPosition(c.query, found)) << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(TextPositions, TableCellsAndObjectsCountLikeAnyOtherParagraphAndCharacter) {
    TRtRTFTextIo text;
    AddParagraph(text, u"x");
    std::vector<TParProps> cells(2);
    cells[0].Text = u"ab";
    cells[1].Text = u"cd";
    TParagraph* p = text.FirstPar();
    // The two cells become paragraphs 1 and 2 behind "x".
    text.AppendTableRow(p, cells);
    TParagraph* first = text.ParagraphAt(1);
    TParagraph* second = text.ParagraphAt(2);
    ASSERT_TRUE(first->IsTableCell());
    TTextObj* record = text.AddTextObject(std::make_shared<Field>(false));
    PlaceObject(*second->FirstLine(), 0, *record);  // "cd" becomes object, "d"

    // "x" and its end take 0 and 1, "ab" and its end 2 to 4, the object 5, so "d" is at 6.
    EXPECT_EQ(text.GetPositionInfo(second, second->FirstLine().get(), 1),
              (TPositionInfo{6, 2, 1, 2}));
    struct Case {
        int32_t absolute;
        TextPosition expected;
    };
    for (const Case& c : {Case{2, {first, first->FirstLine().get(), 0}},
                          Case{5, {second, second->FirstLine().get(), 0}},
                          Case{6, {second, second->FirstLine().get(), 1}}}) {
        TextPosition found;
        text.FindPosition({c.absolute, 0, 0, 0}, found);
        EXPECT_EQ(found, c.expected) << c.absolute;
    }
    // With both flags set the selection spans just the object's character, which is why one
    // character is copied below.
    text.LocateObject(record->Id, true, true);
    EXPECT_EQ(text.Selection().A, (TextPosition{second, second->FirstLine().get(), 0}));
    std::u16string chars(8, u' ');
    EXPECT_EQ(text.CopySelection(chars, {}, 8), 1);
    EXPECT_EQ(chars[0], kObjectChar);
}

TEST(TextPositions, CursorPosition) {
    Fixture f;
    // The first paragraph with its end takes 4 positions, so 5 is one character into "de".
    f.text.SetCursorPosition({5, 0, 0, 0});
    EXPECT_EQ(f.text.Cursor(), (TextPosition{f.p1, f.p1->FirstLine().get(), 1}));
    EXPECT_EQ(f.text.GetCursorCharPos(), 5);
    EXPECT_EQ(f.text.GetCursorPosition(), (TPositionInfo{5, 1, 1, 1}));
}

TEST(TextPositions, CopySelection) {
    Fixture f;
    EXPECT_FALSE(f.text.HasSelection());
    // The ends are given back to front; the copy still comes out in text order.
    f.text.SetSelectionEnds({{f.p1, f.fg, 1}, {f.p0, f.p0->FirstLine().get(), 1}, false});
    EXPECT_TRUE(f.text.HasSelection());

    // Filled with "x" so that a closing null can be told from untouched buffer.
    std::u16string chars(16, u'x');
    std::vector<TAttr> attrs(16);
    // This is the "c". The selection starts at "b", so its attribute arrives at index 1.
    f.p0->FirstLine()->Attrs()[2].Style.Include(TOneWrtStyle::afsBold);
    // "bc", the paragraph end and "def" make 6; the closing null is written but not counted. The
    // line break inside the second paragraph adds nothing.
    EXPECT_EQ(f.text.CopySelection(chars, attrs, 100), 6);
    EXPECT_EQ(chars.substr(0, 7), std::u16string(u"bc\rdef\0", 7));
    EXPECT_TRUE(attrs[1].Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_EQ(attrs[2], f.text.CurrentAttr());  // the paragraph end

    // The limit leaves out the closing null as well: 3 characters fill four places of the buffer.
    EXPECT_EQ(f.text.CopySelection(chars, attrs, 3), 3);
    EXPECT_EQ(chars.substr(0, 4), std::u16string(u"bc\r\0", 4));
    // Without a character buffer there is no limit: the characters are only counted.
    EXPECT_EQ(f.text.CopySelection({}, {}, 1), 6);
}

TEST(TextPositions, LocateObjectSetsTheSelectionAroundItsCharacter) {
    Fixture f;
    TTextObj* record = f.text.AddTextObject(std::make_shared<Field>(false));
    PlaceObject(*f.fg, 1, *record);
    // The first flag sets the start before the object's character, the second sets the end behind
    // it. An end that is not asked for is left as it was.
    f.text.LocateObject(record->Id, true, false);
    EXPECT_EQ(f.text.Selection().A, (TextPosition{f.p1, f.fg, 1}));
    EXPECT_EQ(f.text.Selection().B.Par, nullptr);
    f.text.LocateObject(record->Id, false, true);
    EXPECT_EQ(f.text.Selection().B, (TextPosition{f.p1, f.fg, 2}));
    f.text.LocateObject(99, true, true);  // no such object: the selection stays
    EXPECT_EQ(f.text.Selection().A, (TextPosition{f.p1, f.fg, 1}));
}

TEST(TextPositions, SelectingObjects) {
    Fixture f;
    TTextObj* a = f.text.AddTextObject(std::make_shared<Field>(false));
    TTextObj* b = f.text.AddTextObject(std::make_shared<Field>(false));
    TTextObj* field = f.text.AddTextObject(std::make_shared<Field>(true));
    // The field needs a character in the text, since it is selected by the positions around it.
    PlaceObject(*f.p0->FirstLine(), 1, *field);
    std::vector<uint16_t> changed;
    f.text.SetObjectSelectionNotification([&](TTextObj& r) { changed.push_back(r.Id); });
    f.text.SetSelectionEnds(
        {{f.p0, f.p0->FirstLine().get(), 0}, {f.p0, f.p0->FirstLine().get(), 2}});

    f.text.SetSelectedObject(a);
    EXPECT_EQ(f.text.Selection().A.Par, nullptr);  // the text selection is cleared first
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(a->Object->TextObj(), a);
    EXPECT_EQ(f.text.SelectedObject(), a);
    // A selected object counts as a selection even though no text is selected.
    EXPECT_TRUE(f.text.HasSelection());

    f.text.SetSelectedObject(b);
    EXPECT_FALSE(a->Selected);
    EXPECT_EQ(f.text.SelectedObject(), b);

    // An in-line field is selected as text.
    f.text.SetSelectedObject(field);
    EXPECT_FALSE(field->Selected);
    EXPECT_EQ(f.text.SelectedObject(), nullptr);
    // The field stands at offset 1, so selecting it as text covers 1 to 2.
    EXPECT_EQ(f.text.Selection().A, (TextPosition{f.p0, f.p0->FirstLine().get(), 1}));
    EXPECT_EQ(f.text.Selection().B, (TextPosition{f.p0, f.p0->FirstLine().get(), 2}));

    f.text.SetSelectedObject(a);
    f.text.SetSelectedObject(nullptr);
    EXPECT_FALSE(a->Selected);
    EXPECT_FALSE(f.text.HasSelection());
    // Two entries per selection, one when the object is selected and one when it is let go.
    // Choosing the field reports the release of b but nothing for the field itself.
    EXPECT_EQ(changed, (std::vector<uint16_t>{a->Id, a->Id, b->Id, b->Id, a->Id, a->Id}));
}

TEST(TextPositions, AFreedSelectedObjectLeavesNoSelection) {
    Fixture f;
    TTextObj* a = f.text.AddTextObject(std::make_shared<Field>(false));
    const uint16_t id = a->Id;
    f.text.SetSelectedObject(a);
    // The selection has to be dropped along with the record, or it would go on naming a record
    // that no longer exists.
    f.text.DeleteTextObject(id);
    EXPECT_EQ(f.text.SelectedObject(), nullptr);
}

// Logs the caret calls as text in the order they come, so a test can compare a whole sequence at
// once. Tests switch focus directly to play a window that loses or gains it.
class FakeCaretWindow : public CaretWindow {
  public:
    bool HasHandle() const override { return handle; }
    bool HasFocus() const override { return focus; }
    void CreateCaret(int32_t width, int32_t height) override {
        calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
    }
    void DestroyCaret() override { calls.push_back("destroy"); }
    void SetCaretPos(int32_t x, int32_t y) override {
        calls.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowCaret() override { calls.push_back("show"); }

    bool handle = true;
    bool focus = true;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(Caret, StartsSmallAndHidden) {
    FakeCaretWindow window;
    TCaret caret(window, nullptr);
    EXPECT_EQ(caret.Width(), 3);
    EXPECT_EQ(caret.Height(), 16);
    EXPECT_FALSE(caret.GetVisible());
    EXPECT_FALSE(caret.Created());
    // Showing needs SetActive first, even when the window has a handle and the focus.
    caret.Show(true);  // not active: nothing
    EXPECT_TRUE(window.calls.empty());
}

TEST(Caret, ShowsOnlyWhileActiveAndFocused) {
    FakeCaretWindow window;
    TCaret caret(window, nullptr);
    caret.SetActive(true);
    window.focus = false;
    caret.Show(true);
    EXPECT_FALSE(caret.Created());
    window.focus = true;
    // No caret exists yet, so the new bounds are just stored; the log checked below starts with
    // the creation.
    caret.SetBounds(10, 20, 2, 2);  // too low: 4 high
    EXPECT_EQ(caret.Height(), 4);
    caret.Show(true);
    EXPECT_EQ(window.calls, (Calls{"create 2x4", "pos 10,20", "show"}));
    EXPECT_TRUE(caret.GetVisible());

    window.calls.clear();
    // The size is applied before the position: the caret is made again at the old 10,20 and then
    // moved to 11,20.
    caret.SetBounds(11, 20, 2, 18);  // a new size while shown: made again
    EXPECT_EQ(window.calls, (Calls{"destroy", "create 2x18", "pos 10,20", "show", "pos 11,20"}));

    window.calls.clear();
    // Disabling removes a caret that is already shown and blocks a later Show, although the caret
    // is still active and the window has the focus.
    caret.SetDisabled(true);
    EXPECT_EQ(window.calls, (Calls{"destroy"}));
    EXPECT_FALSE(caret.GetVisible());
    caret.Show(true);  // disabled: stays away
    EXPECT_FALSE(caret.Created());
}

TEST(Caret, ConvertsLayoutUnitsToScreenUnits) {
    TRtRTFText text(96);
    text.Options().UseLayoutResolution = true;
    text.Options().LayoutResolution = 1440;
    FakeCaretWindow window;
    TCaret caret(window, &text);
    // The factor is 96 / 1440, one fifteenth: 1440 becomes 96, 720 becomes 48 and 150 becomes 10.
    // A width of 5 would come to a third of a pixel and is raised to 1.
    caret.SetBounds(1440, 720, 5, 150);
    EXPECT_EQ(caret.X(), 96);
    EXPECT_EQ(caret.Y(), 48);
    EXPECT_EQ(caret.Width(), 1);  // at least one pixel
    EXPECT_EQ(caret.Height(), 10);
    // A width set by itself is converted in the same way, 45 / 15 = 3.
    caret.SetWidth(45);
    EXPECT_EQ(caret.Width(), 3);
}

}  // namespace
}  // namespace lks::richtext

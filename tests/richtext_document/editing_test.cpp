/*
 * Exercises the editing calls of TRtRTFText: single characters, paragraph and line splits, ranges,
 * replacement, paragraph chains and appended descriptions. The tests build small texts, run an
 * edit and compare the outcome as a string, where '|' stands between paragraphs (AllText) and '/'
 * between the lines of one paragraph (Lines). They also watch what an edit must keep in step with
 * the characters: the attribute array, which has one entry more than the line has characters, the
 * cursor, the back links and the reformat flags. No text is shared between tests, but calls within
 * a test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using enum TOneWrtStyle;
using enum TProtectProp;
using testing::AddLine;
using testing::AddParagraph;
using testing::AllText;
using testing::ParagraphText;
using testing::SetLineText;

// Builds attributes to paint or compare with. Width is the same for all of them, so two results
// differ just by style, tag and font.
TAttr Styled(TWrtStyle style, uint16_t tag = 0, uint8_t font = 0) {
    TAttr a;
    a.Style = style;
    a.Width = 8;
    a.Tag = tag;
    a.FontNr = font;
    return a;
}

// Fills the half-open range from..to and checks no bounds. Passing Length() + 1 as the end also
// paints the line end's own attribute, which is the only one an empty line has.
void Paint(TLine& line, int32_t from, int32_t to, const TAttr& attr) {
    for (int32_t i = from; i < to; ++i) line.Attrs()[i] = attr;
}

// The lines of a paragraph, joined by '/'.
std::u16string Lines(const TParagraph& par) {
    // The separator goes in front of each line but the first, so an empty last line still shows:
    // "ab" followed by "" gives "ab/".
    std::u16string all;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (l != par.FirstLine().get()) all += u'/';
        all += l->Text();
    }
    return all;
}

// A text whose paragraphs hold the given texts, one line each.
std::unique_ptr<TRtRTFText> TextOf(std::initializer_list<std::u16string_view> paragraphs) {
    // A new text already holds one empty paragraph. The first AddParagraph fills that one, so
    // FirstPar() is the first given text and no empty paragraph is left over.
    auto text = std::make_unique<TRtRTFText>();
    for (auto p : paragraphs) AddParagraph(*text, p);
    return text;
}

// Sets nothing but the text of each cell. Widths and flags come from the defaults and from
// AppendTableRow.
std::vector<TParProps> Cells(std::initializer_list<std::u16string_view> texts) {
    std::vector<TParProps> cells;
    for (auto t : texts) {
        TParProps d;
        d.Text = std::u16string(t);
        cells.push_back(std::move(d));
    }
    return cells;
}

// A control that counts how often it is hidden. The tests hold it by shared_ptr, so the count can
// still be read after its character has been deleted from the text.
class Probe : public TRtObjectBase {
  public:
    std::string ClassName() const override { return "Probe"; }
    void HideControl() override { ++hidden; }
    int hidden = 0;
};

// ------------------------------------------------------------------ characters

TEST(Editing, InsertAndOverwrite) {
    auto text = TextOf({u"abc"});
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    const TAttr end = Styled({afsBold});
    // Index 3 is the length of "abc", so this is the attribute of the line end, not of a
    // character. A distinct style makes it possible to see where it goes when the line grows.
    line->Attrs()[3] = end;
    text->CurrentAttr() = Styled({afsItalic});
    // Cleared first, because building the text may have set the flag; the check below then proves
    // that InsertChar sets it.
    par->SetParFlags(par->ParFlags() & ~kParNeedsFormat);

    EXPECT_TRUE(text->InsertChar(par, line, u'X', 1));
    EXPECT_EQ(line->Text(), u"aXbc");
    EXPECT_EQ(line->Attrs()[1], text->CurrentAttr());
    EXPECT_TRUE(par->HasFlag(kParNeedsFormat));
    EXPECT_TRUE(line->LineFlags() & kLineChanged);
    EXPECT_TRUE(text->InsertChar(par, line, u'Y', 99));  // past the end appends
    EXPECT_EQ(line->Text(), u"aXbcY");
    EXPECT_EQ(line->Attrs()[5], end);  // the line end keeps its attribute
    // A negative position counts as 0, just as 99 above counted as the end.
    EXPECT_TRUE(text->InsertChar(par, line, u'Z', -3));
    EXPECT_EQ(line->Text(), u"ZaXbcY");

    text->Options().Inserting = false;
    // In overwrite mode position 2 of "ZaXbcY" is the X, which is replaced, so the length stays 6.
    EXPECT_TRUE(text->InsertChar(par, line, u'_', 2));
    EXPECT_EQ(line->Text(), u"Za_bcY");
    EXPECT_TRUE(text->InsertChar(par, line, u'!', 6));  // overwriting at the end appends
    EXPECT_EQ(line->Text(), u"Za_bcY!");
}

// Appends 500 characters one by one and counts how often the capacity changes. Fewer than 100
// changes means that a growth makes room for more than five characters on average, so typing
// doesn't reallocate at each key. The same TLine stays in use while its buffer grows.
TEST(Editing, TypingGrowsTheLineWithSlack) {
    TRtRTFText text;
    TParagraph* par = text.FirstPar();
    TLine* line = par->FirstLine().get();
    int reallocations = 0;
    int32_t capacity = line->Capacity();
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(text.InsertChar(par, line, u'a' + i % 26, line->Length()));
        if (line->Capacity() != capacity) ++reallocations;
        capacity = line->Capacity();
        // Capacity must stay strictly above the length, since the terminating zero checked next
        // occupies one more place.
        ASSERT_LT(line->Length(), line->Capacity());
        ASSERT_EQ(line->Chars()[line->Length()], u'\0');
    }
    EXPECT_LT(reallocations, 100);
}

TEST(Editing, DeleteCharacters) {
    auto text = TextOf({u"abcd"});
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    const TAttr end = Styled({afsBold});
    // The attribute of the line end sits at index 4 and must move to 3 when a character before it
    // goes. Shifting just the characters would leave the end with the style of the old 'd'.
    line->Attrs()[4] = end;
    EXPECT_TRUE(text->DeleteChar(par, line, 1));
    EXPECT_EQ(line->Text(), u"acd");
    EXPECT_EQ(line->Attrs()[3], end);
    EXPECT_TRUE(text->DeleteChar(par, line, 2));
    EXPECT_EQ(line->Text(), u"ac");
    // At the end of the text there is nothing to join.
    EXPECT_TRUE(text->DeleteChar(par, line, 2));
    EXPECT_EQ(AllText(*text), u"ac");
}

TEST(Editing, DeletingHalfASurrogatePairTakesBoth) {
    // The emoji takes two UTF-16 units, at indexes 1 and 2. Deleting at 1 must remove both, or a
    // lone surrogate would stay between 'a' and 'b'.
    auto text = TextOf({u"a\U0001F600b"});
    TParagraph* par = text->FirstPar();
    text->DeleteChar(par, par->FirstLine().get(), 1);
    EXPECT_EQ(ParagraphText(*text, 0), u"ab");
}

TEST(Editing, DeletingAnObjectCharacterHidesItsControl) {
    TRtRTFText text;
    auto probe = std::make_shared<Probe>();
    TTextObj* record = text.AddTextObject(probe);
    record->ObjMarked = true;
    // The hex escape ends at 'z' because that is no hex digit. A letter from a to f in its place
    // would be read as part of the character code.
    TParagraph* par = AddParagraph(text, u"a\x01z");
    // The attribute's Tag is the link from the character to its object record. DeleteChar needs
    // both the style and the id to find the control that it hides and the record whose mark it
    // clears.
    par->FirstLine()->Attrs()[1] = Styled({afsIsObject}, record->Id);
    text.DeleteChar(par, par->FirstLine().get(), 1);
    EXPECT_EQ(ParagraphText(text, 0), u"az");
    EXPECT_EQ(probe->hidden, 1);
    EXPECT_FALSE(record->ObjMarked);
}

TEST(Editing, DeleteRemovesAnEmptyParagraphBetweenOthers) {
    auto text = TextOf({u"a", u"", u"b"});
    TParagraph* empty = text->FirstPar()->Next().get();
    // The cursor stands in the paragraph that disappears, so the edit has to move it: afterwards
    // it must be in the second paragraph of "a|b". The pointer named empty isn't used after the
    // call.
    text->SetCursor({empty, empty->FirstLine().get(), text->Cursor().Pos});
    text->DeleteChar(empty, empty->FirstLine().get(), 0);
    EXPECT_EQ(AllText(*text), u"a|b");
    EXPECT_EQ(text->Cursor().Par, text->FirstPar()->Next().get());
}

// Lines of one paragraph have no separator between them, so deleting at the end of a line takes
// the first character of the next one and then joins the two: "ab" and "xyz" give "abyz". If that
// character is protected it stays, and the lines are joined whole.
TEST(Editing, DeleteAtALineEndJoinsTheNextLine) {
    struct Case {
        const char* name;
        std::u16string_view next;
        bool nextProtected;
        std::u16string_view joined;
    };
    const Case cases[] = {
        {"deletes the first character of the next line", u"xyz", false, u"abyz"},
        {"protected next line joins whole", u"xyz", true, u"abxyz"},
        {"empty next line", u"", false, u"ab"},
        {"empty protected next line", u"", true, u"ab"},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        TParagraph* par = AddParagraph(text, u"ab");
        TLine* next = AddLine(text, *par, c.next);
        AddParagraph(text, u"tail");
        // The range includes the line end, so that the empty next line has a protected attribute
        // too.
        if (c.nextProtected) Paint(*next, 0, next->Length() + 1, Styled({afsProtected}));
        // Set in all the cases, so the painted attributes alone make the difference between
        // protected and unprotected ones.
        text.Options().ProtectedProp = {ppProtected};
        text.DeleteChar(par, par->FirstLine().get(), 2);
        EXPECT_EQ(Lines(*par), c.joined) << c.name;
        EXPECT_EQ(par->FirstLine()->Next(), nullptr) << c.name;
    }
}

// At a paragraph end the break itself is what gets deleted, so unlike a join of two lines no
// character is lost: "ab" and "cd" become the lines "ab/cd" of p0. The joined line moves over as
// it is, and a cursor in it has to follow to the new owner.
TEST(Editing, DeleteAtAParagraphEndJoinsTheNextParagraph) {
    auto text = TextOf({u"ab", u"cd", u"ef"});
    TParagraph* p0 = text->FirstPar();
    TParagraph* p1 = p0->Next().get();
    p0->SetIndentLeft(100);
    p1->SetIndentLeft(500);
    p1->SetAlignment(TParAlign::paralRight);
    text->SetCursor({p1, p1->FirstLine().get(), 1});
    text->DeleteChar(p0, p0->FirstLine().get(), 2);
    EXPECT_EQ(AllText(*text), u"abcd|ef");
    EXPECT_EQ(Lines(*p0), u"ab/cd");
    EXPECT_EQ(p0->IndentLeft(), 100);  // a non-empty paragraph keeps its own look
    EXPECT_EQ(p0->Alignment(), TParAlign::paralLeft);
    // Next() owns the following paragraph while Prev() is a plain back link, so removing the
    // paragraph between them must update both directions.
    EXPECT_EQ(p0->Next()->Prev(), p0);
    EXPECT_EQ(text->Cursor().Par, p0);  // the cursor went along with its line
    EXPECT_EQ(text->Cursor().Line, p0->FirstLine()->Next().get());

    // An empty paragraph takes the joined paragraph's look, indents included.
    TRtRTFText other;
    TParagraph* q0 = other.FirstPar();
    TParagraph* q1 = q0;
    // q1 goes in as the paragraph to insert after and comes back as the new one; the lines below
    // therefore change the second paragraph and not q0.
    other.InsertParagraph(q1, 4);
    SetLineText(other, *q1->FirstLine(), u"cd");
    q1->SetIndentLeft(500);
    q1->SetAlignment(TParAlign::paralCenter);
    other.DeleteChar(q0, q0->FirstLine().get(), 0);
    EXPECT_EQ(AllText(other), u"cd");
    EXPECT_EQ(q0->IndentLeft(), 500);
    EXPECT_EQ(q0->Alignment(), TParAlign::paralCenter);
}

TEST(Editing, JoiningAcrossTableCells) {
    TRtRTFText text;
    auto cells = Cells({u"a", u"b"});
    TParagraph* p = nullptr;
    // With a null paragraph and an empty text, the row starts the document and its first cell is
    // FirstPar().
    text.AppendTableRow(p, cells);
    TParagraph* first = text.FirstPar();
    // The end of a cell joins nothing.
    text.DeleteChar(first, first->FirstLine().get(), 1);
    EXPECT_EQ(AllText(text), u"a|b");

    // A paragraph before a row takes over the first cell: its flags and its cell data.
    TParagraph* before = text.InsertParagraphText(0, u"x", nullptr);
    text.DeleteChar(before, before->FirstLine().get(), 1);
    EXPECT_EQ(AllText(text), u"xa|b");
    EXPECT_TRUE(before->IsTableCell());
    EXPECT_TRUE(before->HasFlag(kParCellHasRight));
    ASSERT_NE(before->ParObjects(), nullptr);
    // Cells sets no width, so 128 is what the row gave the cell by default. Finding it here shows
    // that the table data moved along with the text and flags.
    EXPECT_EQ(text.GetParTable(*before)->CellWidth(), 128);
}

// ------------------------------------------------------------------ splitting

TEST(Editing, SplitParagraphMovesTheRestAndLaterLines) {
    auto text = TextOf({u"hello", u"next"});
    TParagraph* par = text->FirstPar();
    AddLine(*text, *par, u" world");
    // Index 3 is the second 'l' of "hello", which becomes the first character of the new
    // paragraph. The split must strip this mark from it.
    par->FirstLine()->Attrs()[3].Style.Include(afsWasChecked);
    // The cursor is put in the second line, which isn't cut but moves whole to the new paragraph.
    // It must stay with that line and take the new paragraph.
    text->SetCursor({par, par->FirstLine()->Next().get(), 2});
    ASSERT_TRUE(text->SplitParagraph(par, par->FirstLine().get(), 3));
    EXPECT_EQ(AllText(*text), u"hel|lo world|next");
    TParagraph* fresh = par->Next().get();
    EXPECT_EQ(Lines(*fresh), u"lo/ world");
    EXPECT_FALSE(fresh->FirstLine()->Attrs()[0].Style.Contains(afsWasChecked));
    EXPECT_EQ(text->Cursor().Par, fresh);
    EXPECT_EQ(text->Cursor().Line, fresh->FirstLine()->Next().get());
    EXPECT_EQ(fresh->Next()->Prev(), fresh);
    EXPECT_TRUE(par->HasFlag(kParNeedsFormat));
    EXPECT_TRUE(fresh->HasFlag(kParNeedsFormat));
}

// A new paragraph normally takes over the border. It goes without one when the split is at the
// very end and no bordered paragraph follows, so that Enter after a bordered block leaves the
// block. Offset 2 of "abcd" is inside the text, so there both halves keep the border whatever
// comes next.
TEST(Editing, SplitParagraphBorders) {
    struct Case {
        const char* name;
        int32_t offset;
        bool nextBordered;
        bool hasNext;
        bool newBordered;
    };
    const Case cases[] = {
        {"end of a block before unbordered text", 4, false, true, false},
        {"end of the text", 4, false, false, false},
        {"end of a block before bordered text", 4, true, true, true},
        {"middle", 2, false, true, true},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        TParagraph* par = AddParagraph(text, u"abcd");
        par->Border().Flags = kBorderPresent | kBorderTop;
        if (c.hasNext) {
            TParagraph* next = AddParagraph(text, u"next");
            next->Border().Flags = c.nextBordered ? kBorderPresent : 0;
        }
        ASSERT_TRUE(text.SplitParagraph(par, par->FirstLine().get(), c.offset)) << c.name;
        EXPECT_EQ((par->Next()->Border().Flags & kBorderPresent) != 0, c.newBordered) << c.name;
        // The option must be off after the split, whether the border was copied or not, so that it
        // can't influence a later edit.
        EXPECT_FALSE(text.Options().NoBorderCopy) << c.name;
    }
}

TEST(Editing, SplitParagraphRefusedWhenProtected) {
    auto text = TextOf({u"abcd"});
    TParagraph* par = text->FirstPar();
    // Protects 'b' and 'c'. Offset 2 falls between them and is refused; offset 3 comes right after
    // the last protected character and is allowed.
    Paint(*par->FirstLine(), 1, 3, Styled({afsProtected}));
    text->Options().ProtectedProp = {ppProtected};
    EXPECT_FALSE(text->SplitParagraph(par, par->FirstLine().get(), 2));
    EXPECT_TRUE(text->SplitParagraph(par, par->FirstLine().get(), 3));
    EXPECT_EQ(AllText(*text), u"abc|d");
}

TEST(Editing, SplitBeforeAMergeField) {
    auto text = TextOf({u"Dear MSmith"});
    TParagraph* par = text->FirstPar();
    // The field consists of the marker 'M' at index 5 and its value "Smith" at 6 to 10, both with
    // tag 1. Both styles are protected below, yet a split at 5 is allowed because it cuts nothing
    // in two: marker and value move together.
    Paint(*par->FirstLine(), 5, 6, Styled({afsIsInsertpoint}, 1));
    Paint(*par->FirstLine(), 6, 11, Styled({afsAutomatic}, 1));
    text->Options().ProtectedProp = {ppIsInsertpoint, ppAutomatic};
    EXPECT_FALSE(text->SplitParagraph(par, par->FirstLine().get(), 7));  // inside the value
    ASSERT_TRUE(text->SplitParagraph(par, par->FirstLine().get(), 5));   // before the marker
    const TLine& moved = *par->Next()->FirstLine();
    EXPECT_EQ(moved.Text(), u"MSmith");
    EXPECT_TRUE(moved.Attrs()[0].Style.Contains(afsIsInsertpoint));
    EXPECT_EQ(moved.Attrs()[0].Tag, 1);
    EXPECT_TRUE(moved.Attrs()[1].Style.Contains(afsAutomatic));
}

// ------------------------------------------------------------------ ranges

TEST(Editing, DeleteRangeOverThreeParagraphs) {
    auto text = TextOf({u"first", u"second", u"third", u"fourth"});
    TParagraph* p0 = text->FirstPar();
    TParagraph* p2 = p0->Next()->Next().get();
    text->SetCursor({p0, p0->FirstLine().get(), 2});
    // The arguments are both paragraphs, then both lines, then both offsets, with the last offset
    // exclusive. "first" keeps "fi" and "third" loses "thi", so what remains is "fi" + "rd" in p0.
    // The second and third paragraphs are gone afterwards, and p2 must not be used again.
    text->DeleteRange(p0, p2, p0->FirstLine().get(), p2->FirstLine().get(), 2, 3);
    EXPECT_EQ(AllText(*text), u"fird|fourth");
    EXPECT_EQ(p0->Next()->Prev(), p0);
    EXPECT_EQ(text->GetCursorAbsPos(), 2);
    EXPECT_EQ(text->Cursor().Par, p0);
    EXPECT_FALSE(text->Busy());
}

TEST(Editing, DeleteRangeCases) {
    struct Case {
        const char* name;
        int firstPar, lastPar;  // -1: the text's start or end
        int32_t firstOffset, lastOffset;
        std::u16string_view result;
    };
    const Case cases[] = {
        {"inside one line", 0, 0, 1, 3, u"ad|efg|hi"},
        {"across two paragraphs", 0, 1, 2, 1, u"abfg|hi"},
        {"whole text", -1, -1, 0, 0, u""},
        {"from the start", -1, 1, 0, 2, u"g|hi"},
        {"to the end", 1, -1, 1, 0, u"abcd|e"},
    };
    for (const auto& c : cases) {
        auto text = TextOf({u"abcd", u"efg", u"hi"});
        TParagraph* p1 = c.firstPar < 0 ? nullptr : text->ParagraphAt(c.firstPar);
        TParagraph* p2 = c.lastPar < 0 ? nullptr : text->ParagraphAt(c.lastPar);
        // A null first paragraph means the start of the text and a null last one its end; the line
        // is then null as well and the 0 offset isn't a position. "To the end" from offset 1 of
        // "efg" thus keeps "abcd|e".
        text->DeleteRange(p1, p2, p1 ? p1->FirstLine().get() : nullptr,
                          p2 ? p2->FirstLine().get() : nullptr, c.firstOffset, c.lastOffset);
        EXPECT_EQ(AllText(*text), c.result) << c.name;
    }
}

TEST(Editing, DeleteRangeAcrossTableCellsAndMergeFields) {
    TRtRTFText text;
    AddParagraph(text, u"intro");
    auto cells = Cells({u"one", u"two", u"three"});
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    TParagraph* c1 = text.ParagraphAt(1);
    TParagraph* c3 = text.ParagraphAt(3);
    // A range may cross cell borders, although DeleteChar at the end of a cell joins nothing.
    // "one" keeps "o" and "three" keeps "ree", and the result is still a table cell.
    text.DeleteRange(c1, c3, c1->FirstLine().get(), c3->FirstLine().get(), 1, 2);
    EXPECT_EQ(AllText(text), u"intro|oree");
    EXPECT_TRUE(text.ParagraphAt(1)->IsTableCell());

    // Inside a line, protected merge markers stay while the text around them goes.
    auto merge = TextOf({u"Dear M, hello"});
    TParagraph* m = merge->FirstPar();
    Paint(*m->FirstLine(), 5, 6, Styled({afsIsInsertpoint}, 2));
    merge->Options().ProtectedProp = {ppIsInsertpoint};
    merge->DeleteRange(m, m, m->FirstLine().get(), m->FirstLine().get(), 4, 7);
    EXPECT_EQ(ParagraphText(*merge, 0), u"DearM, hello");
}

TEST(Editing, DeleteRangeCleansUpAfterAnException) {
    auto text = TextOf({u"abcdef"});
    TParagraph* par = text->FirstPar();
    text->SetCursor({par, par->FirstLine().get(), 4});
    text->Options().RelaxProtection = true;
    // Throws from the middle of the deletion, after DeleteRange has begun its work. The checks
    // below cover what it has to put in order even then; a text left busy would refuse later range
    // deletions.
    text->Events().ProtectionCheck = [](TParagraph*, TLine*, int32_t) -> bool {
        throw std::runtime_error("check failed");
    };
    EXPECT_THROW(text->DeleteRange(par, par, par->FirstLine().get(), par->FirstLine().get(), 1, 3),
                 std::runtime_error);
    EXPECT_FALSE(text->Busy());
    // The option was on before the call and is off after it. DeleteRange doesn't bring back the
    // old value here, so a caller that wants it has to set it again.
    EXPECT_FALSE(text->Options().RelaxProtection);
    EXPECT_EQ(text->GetCursorAbsPos(), 4);
    EXPECT_TRUE(par->HasFlag(kParNeedsFormat));
}

TEST(Editing, DeleteRangeDoesNothingWhileBusyOrBackwards) {
    auto text = TextOf({u"ab", u"cd"});
    TParagraph* p0 = text->FirstPar();
    TParagraph* p1 = p0->Next().get();
    // The start lies behind the end, which makes the call do nothing rather than swap the two.
    text->DeleteRange(p1, p0, p1->FirstLine().get(), p0->FirstLine().get(), 0, 1);
    EXPECT_EQ(AllText(*text), u"ab|cd");
    text->SetBusy(true);
    // Four null pointers would delete the whole text, so an unchanged result shows that the busy
    // state alone stops it.
    text->DeleteRange(nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(AllText(*text), u"ab|cd");
}

// ------------------------------------------------------------------ replacing

TEST(Editing, ReplaceText) {
    // The return value is the change in length, counted with the characters really removed. For
    // the clipped count, index 3 of "abcde" leaves just two characters to remove out of the 10
    // asked for, and one comes in: 1 - 2 = -1.
    struct Case {
        const char* name;
        int32_t index, oldCount;
        std::u16string_view with;
        std::u16string_view result;
        int32_t change;
    };
    const Case cases[] = {
        {"same length", 1, 2, u"XY", u"aXYde", 0},
        {"longer", 1, 1, u"XYZ", u"aXYZcde", 2},
        {"shorter", 1, 3, u"X", u"aXe", -2},
        {"insert", 2, 0, u"--", u"ab--cde", 2},
        {"delete inside", 1, 2, u"", u"ade", -2},
        {"cut at the end", 2, 3, u"", u"ab", -3},
        {"count clipped to the line", 3, 10, u"!", u"abc!", -1},
        {"nothing", 2, 0, u"", u"abcde", 0},
    };
    for (const auto& c : cases) {
        auto text = TextOf({u"abcde"});
        TParagraph* par = text->FirstPar();
        TLine* line = par->FirstLine().get();
        const TAttr end = Styled({afsBold});
        // Index 5 is the line end. Its attribute must be found at the new Length() whether the
        // text grew, shrank or was cut at the end.
        line->Attrs()[5] = end;
        EXPECT_EQ(text->ReplaceText(par, line, c.index, c.oldCount, c.with, nullptr), c.change)
            << c.name;
        EXPECT_EQ(line->Text(), c.result) << c.name;
        EXPECT_EQ(line->Attrs()[line->Length()], end) << c.name;
    }
}

TEST(Editing, ReplaceTextAttributes) {
    auto text = TextOf({u"abcde"});
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    line->Attrs()[1] = Styled({afsItalic});
    // With a null attribute the new characters take the one found at the index, here italic, so
    // all three of X, Y and Z are italic.
    text->ReplaceText(par, line, 1, 1, u"XYZ", nullptr);  // the attribute found at the index
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(line->Attrs()[i].Style.Contains(afsItalic)) << i;
    const TAttr given = Styled({afsUnderline});
    text->ReplaceText(par, line, 0, 1, u"Q", &given);
    EXPECT_EQ(line->Attrs()[0], given);
    // Without a paragraph and line nothing is replaced and the change is 0.
    EXPECT_EQ(text->ReplaceText(nullptr, nullptr, 0, 1, u"x", nullptr), 0);
}

TEST(Editing, ReplaceMergeFieldValue) {
    // The merge fills a field's value by replacing the text after its marker.
    auto text = TextOf({u"Dear M!"});
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    Paint(*line, 5, 6, Styled({afsIsInsertpoint}, 4));
    const TAttr value = Styled({afsAutomatic}, 4);
    // Replacing 0 characters at index 6 inserts right after the marker. The 8 new characters take
    // indexes 6 to 13 and the '!' moves to 14, where it keeps its own attribute without
    // afsAutomatic.
    EXPECT_EQ(text->ReplaceText(par, line, 6, 0, u"Jane Doe", &value), 8);
    EXPECT_EQ(line->Text(), u"Dear MJane Doe!");
    EXPECT_TRUE(line->Attrs()[5].Style.Contains(afsIsInsertpoint));
    EXPECT_TRUE(line->Attrs()[13].Style.Contains(afsAutomatic));
    EXPECT_FALSE(line->Attrs()[14].Style.Contains(afsAutomatic));
    // The caller must pass the length of the old value. Here 8 characters go and 2 come, so the
    // change is -6 and the marker at 5 is untouched.
    EXPECT_EQ(text->ReplaceText(par, line, 6, 8, u"Al", &value), -6);
    EXPECT_EQ(line->Text(), u"Dear MAl!");
}

// ------------------------------------------------------------------ paragraphs by number

TEST(Editing, ParagraphTextByNumber) {
    auto text = TextOf({u"one", u"two"});
    AddLine(*text, *text->FirstPar(), u" more");
    // Replaces the whole paragraph, so the second line goes too. The null attribute means the
    // current one.
    text->SetParagraphText(0, u"uno", nullptr);
    EXPECT_EQ(Lines(*text->FirstPar()), u"uno");
    EXPECT_EQ(text->FirstPar()->FirstLine()->Attrs()[0], text->CurrentAttr());
    // A number past the end means the last paragraph, so "two" is replaced and nothing is added.
    text->SetParagraphText(7, u"last", nullptr);
    EXPECT_EQ(AllText(*text), u"uno|last");

    text->InsertParagraphText(0, u"zero", nullptr);  // before the first
    // A number other than 0 inserts after that paragraph: 1 is "uno" by now, because "zero" has
    // moved it up. Too large a number, as in the next call, appends at the end.
    text->InsertParagraphText(1, u"after uno", nullptr);
    text->InsertParagraphText(99, u"end", nullptr);
    EXPECT_EQ(AllText(*text), u"zero|uno|after uno|last|end");

    text->DeleteParagraphAt(1);
    text->DeleteParagraphAt(0);
    EXPECT_EQ(AllText(*text), u"after uno|last|end");
    EXPECT_EQ(text->FirstPar()->Prev(), nullptr);

    TRtRTFText empty;
    // In an empty text the existing paragraph is filled, otherwise an empty one would stay behind
    // "only".
    EXPECT_EQ(empty.InsertParagraphText(0, u"only", nullptr), empty.FirstPar());
    EXPECT_EQ(AllText(empty), u"only");
    // Deleting the only paragraph leaves an empty text.
    empty.DeleteParagraphAt(0);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(Editing, DeleteParagraphAtMovesTheCursor) {
    auto text = TextOf({u"a", u"b", u"c"});
    TParagraph* last = text->ParagraphAt(2);
    text->SetCursor({last, last->FirstLine().get(), text->Cursor().Pos});
    // No paragraph follows the deleted one, so the cursor goes to the end of the one before:
    // position 1 in "b".
    text->DeleteParagraphAt(2);
    EXPECT_EQ(text->Cursor().Par, text->ParagraphAt(1));
    EXPECT_EQ(text->Cursor().Pos, 1);
}

// ------------------------------------------------------------------ lines

TEST(Editing, SplitLineAt) {
    auto text = TextOf({u"abcdef"});
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    line->Attrs()[6] = Styled({afsBold});
    text->SetCursor({par, line, 5});
    // The line object keeps the head and the returned one holds the rest, within the same
    // paragraph. Everything from index 2 on shifts by 2: the line end's attribute from 6 to 4, the
    // cursor from 5 to 3.
    TLine* tail = text->SplitLineAt(*line, 2);
    EXPECT_EQ(Lines(*par), u"ab/cdef");
    EXPECT_EQ(tail->Attrs()[4], Styled({afsBold}));
    EXPECT_EQ(text->Cursor().Line, tail);
    EXPECT_EQ(text->Cursor().Pos, 3);
    EXPECT_EQ(tail->Prev(), line);
}

TEST(Editing, TextAsLinesOfItsOwn) {
    auto text = TextOf({u"abcdef"});
    TParagraph* par = text->FirstPar();
    text->SetCursor({par, par->FirstLine().get(), 3});
    const TAttr attr = Styled({afsBold});
    // The line is split at the cursor and the text goes in as a line of its own between the
    // halves. The cursor ends behind the new text, whose line end has the given attribute as well.
    text->InsertTextAtCursor(u"XY", attr);
    EXPECT_EQ(Lines(*par), u"abc/XY/def");
    EXPECT_EQ(text->Cursor().Line->Text(), u"XY");
    EXPECT_EQ(text->Cursor().Pos, 2);
    EXPECT_EQ(text->Cursor().Line->Attrs()[2], attr);

    text->SetFallbackAttr(Styled({afsItalic}));
    // The position counts through all the lines: a, b, c are 0 to 2, X is 3 and Y is 4. The
    // insertion splits "XY" in front of Y, and the null attribute means the fallback one set
    // above.
    text->InsertTextInParagraph(*par, 4, nullptr, u"<");
    EXPECT_EQ(Lines(*par), u"abc/X/</Y/def");
    EXPECT_TRUE(par->FirstLine()->Next()->Next()->Attrs()[0].Style.Contains(afsItalic));
    // At position 0 nothing is split off, so no empty line appears before or after the new one.
    // Position 99 below is clipped to the end.
    text->InsertTextInParagraph(*par, 0, &attr, u"^");
    EXPECT_EQ(Lines(*par), u"^/abc/X/</Y/def");
    text->InsertTextInParagraph(*par, 99, &attr, u"$");
    EXPECT_EQ(ParagraphText(*text, 0), u"^abcX<Ydef$");

    // The second number is a count, not an end: from index 2 of "^abcX<Ydef$" the five characters
    // "bcX<Y" go, across several lines. A count of 0 changes nothing, and 100 is clipped to the
    // end.
    text->DeleteTextInParagraph(*par, 2, 5);
    EXPECT_EQ(ParagraphText(*text, 0), u"^adef$");
    text->DeleteTextInParagraph(*par, 0, 0);
    EXPECT_EQ(ParagraphText(*text, 0), u"^adef$");
    text->DeleteTextInParagraph(*par, 5, 100);
    EXPECT_EQ(ParagraphText(*text, 0), u"^adef");
}

// ------------------------------------------------------------------ paragraph chains

// A stand-alone chain of paragraphs holding the given texts.
std::unique_ptr<TParagraph> Chain(TRtRTFText& text,
                                  std::initializer_list<std::u16string_view> parts) {
    std::unique_ptr<TParagraph> head;
    TParagraph* last = nullptr;
    for (auto part : parts) {
        auto p = text.NewStandaloneParagraph(static_cast<int32_t>(part.size()));
        SetLineText(text, *p->FirstLine(), part);
        // With no last paragraph the new one becomes the head. Later ones are owned by their
        // predecessor, so the returned head owns the whole chain until InsertParagraphChain takes
        // it.
        last = LinkParagraphAfter(head, last, std::move(p));
    }
    return head;
}

TEST(Editing, InsertParagraphChain) {
    struct Case {
        const char* name;
        // The braces of the cases array keep the lists' backing arrays alive as long as the array
        // itself. A copy of such a list must not outlive it.
        std::initializer_list<std::u16string_view> chain;
        int32_t offset;
        std::u16string_view result;
        std::u16string_view endsIn;  // the paragraph the insertion point ends in
        std::u16string_view tail;    // the line it ends on
    };
    const Case cases[] = {
        {"one paragraph inside a line", {u"XY"}, 2, u"abXYcd|next", u"abXYcd", u"cd"},
        {"three paragraphs", {u"X", u"Y", u"Z"}, 2, u"abX|Y|Zcd|next", u"Zcd", u"cd"},
        {"at the start", {u"X", u"Y"}, 0, u"X|Yabcd|next", u"Yabcd", u"abcd"},
        {"at the end", {u"X", u"Y"}, 4, u"abcdX|Y|next", u"Y", u""},
    };
    for (const auto& c : cases) {
        auto text = TextOf({u"abcd", u"next"});
        TParagraph* par = text->FirstPar();
        TLine* line = par->FirstLine().get();
        int32_t offset = c.offset;
        // Paragraph, line and offset go in as the insertion point and come back as the place after
        // the inserted text. The first chain paragraph joins what is before the offset and the
        // last one what is after it, so X, Y, Z at 2 give "abX|Y|Zcd". The point then is offset 0
        // of the line "cd", or of an empty line when inserting at the end.
        ASSERT_TRUE(text->InsertParagraphChain(par, line, Chain(*text, c.chain), offset)) << c.name;
        EXPECT_EQ(AllText(*text), c.result) << c.name;
        EXPECT_EQ(offset, 0) << c.name;
        std::u16string endsIn;
        for (const TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            endsIn += l->Text();
        }
        EXPECT_EQ(endsIn, c.endsIn) << c.name;
        EXPECT_EQ(line->Text(), c.tail) << c.name;
        for (const TParagraph* p = text->FirstPar(); p->Next(); p = p->Next().get()) {
            EXPECT_EQ(p->Next()->Prev(), p) << c.name;
        }
    }
}

TEST(Editing, InsertedChainAtAParagraphStartBringsItsProperties) {
    auto text = TextOf({u"body", u"next"});
    TParagraph* par = text->FirstPar();
    par->SetIndentLeft(720);
    par->SetAlignment(TParAlign::paralCenter);
    auto chain = Chain(*text, {u"A", u"B"});
    chain->SetIndentLeft(100);
    chain->SetAlignment(TParAlign::paralRight);
    // Differs from both 100 and 720, so the last check can tell that "Bbody" didn't take its
    // indent from the chain.
    chain->Next()->SetIndentLeft(200);
    TLine* line = par->FirstLine().get();
    int32_t offset = 0;
    text->InsertParagraphChain(par, line, std::move(chain), offset);
    EXPECT_EQ(AllText(*text), u"A|Bbody|next");
    TParagraph* first = text->FirstPar();
    EXPECT_EQ(first->IndentLeft(), 100);
    EXPECT_EQ(first->Alignment(), TParAlign::paralRight);
    // The paragraph that now holds the old text keeps the old indents.
    EXPECT_EQ(par, first->Next().get());
    EXPECT_EQ(par->IndentLeft(), 720);
}

TEST(Editing, InsertedChainStaysInsideATableCell) {
    TRtRTFText text;
    auto cells = Cells({u"ab", u"z"});
    TParagraph* p = nullptr;
    text.AppendTableRow(p, cells);
    TParagraph* cell = text.FirstPar();
    TLine* line = cell->FirstLine().get();
    int32_t offset = 1;
    ASSERT_TRUE(
        text.InsertParagraphChain(cell, line, Chain(text, {u"X", u"", u"Y", u"Z"}), offset));
    // A line feed ends a text followed by text; the empty paragraph leaves no mark.
    EXPECT_EQ(AllText(text), u"aXY\nZb|z");
    EXPECT_EQ(cell, text.FirstPar());
    EXPECT_EQ(line->Text(), u"b");
    // A cell stays one paragraph, so the chain's paragraphs are merged into it. X is followed by
    // the empty paragraph and gets no line feed, Y is followed by Z and gets one, and Z is the
    // last: "a" + "X" + "Y\n" + "Z" + "b".
    EXPECT_EQ(text.GetParagraphCount(), 2);
}

TEST(Editing, InsertedTableChainStartsAParagraphOfItsOwn) {
    auto text = TextOf({u"before"});
    auto chain = Chain(*text, {u"c1", u"c2"});
    // The flags are set by hand to make the chain a row of two cells: the first has a neighbour on
    // the right, the last one on the left.
    chain->SetParFlags(kParTableCell | kParCellHasRight);
    chain->Next()->SetParFlags(kParTableCell | kParCellHasLeft);
    TParagraph* par = text->FirstPar();
    TLine* line = par->FirstLine().get();
    // Offset 6 is the end of "before", where a plain chain would join its first paragraph to the
    // text. A table cell can't do that without turning "before" into a cell, so the chain follows
    // as separate paragraphs.
    int32_t offset = 6;
    ASSERT_TRUE(text->InsertParagraphChain(par, line, std::move(chain), offset));
    EXPECT_EQ(AllText(*text), u"before|c1|c2");
    EXPECT_FALSE(text->FirstPar()->IsTableCell());
    EXPECT_TRUE(text->ParagraphAt(1)->IsTableCell());
    EXPECT_TRUE(text->ParagraphAt(2)->IsTableCell());
}

TEST(Editing, ChainIntoAnEmptyTextBecomesTheText) {
    TRtRTFText text;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    // There is no paragraph or line to apply this offset to, and it has no effect. The chain
    // replaces the empty text, and par and the cursor are set to its first paragraph.
    int32_t offset = 5;
    ASSERT_TRUE(text.InsertParagraphChain(par, line, Chain(text, {u"a", u"b"}), offset));
    EXPECT_EQ(AllText(text), u"a|b");
    EXPECT_EQ(par, text.FirstPar());
    EXPECT_EQ(text.Cursor().Par, text.FirstPar());
}

// ------------------------------------------------------------------ descriptions

TEST(Editing, AppendParagraphs) {
    TRtRTFText text;
    TParProps d;
    d.Text = u"first";
    d.IndentLeft = 300;
    d.PageBreakBefore = true;
    TParagraph* p = text.FirstPar();
    text.AppendParagraph(p, d);
    EXPECT_EQ(p, text.FirstPar());  // the empty text's paragraph is reused
    EXPECT_EQ(p->IndentLeft(), 300);
    EXPECT_FALSE(p->HasFlag(kParPageBreak));  // no break before the first paragraph

    // The break is still asked for in the description and takes effect now that a paragraph comes
    // before this one.
    d.Text = u"second";
    text.AppendParagraph(p, d);
    EXPECT_TRUE(p->HasFlag(kParPageBreak));
    d.PageBreakBefore = false;
    d.Text = u"third";
    text.AppendParagraph(p, d);
    EXPECT_FALSE(p->HasFlag(kParPageBreak));  // not inherited from the one before
    EXPECT_EQ(AllText(text), u"first|second|third");

    // After a row the paragraph follows the whole row and is no cell.
    auto cells = Cells({u"a", u"b"});
    text.AppendTableRow(p, cells);
    TParagraph* firstCell = text.ParagraphAt(3);
    d.Text = u"after";
    // firstCell goes in as cell "a" and comes back as the new paragraph, so the checks below look
    // at "after" and not at the cell.
    text.AppendParagraph(firstCell, d);
    EXPECT_EQ(AllText(text), u"first|second|third|a|b|after");
    EXPECT_FALSE(firstCell->IsTableCell());
    EXPECT_FALSE(firstCell->HasFlag(kParCellHasLeft));

    TParProps line;
    line.Text = u" more";
    // The text is added as a line of its own at the end of the paragraph, not appended to its last
    // line.
    text.AppendTextToParagraph(*firstCell, line);
    EXPECT_EQ(Lines(*firstCell), u"after/ more");
}

TEST(Editing, AppendParagraphWithAnObject) {
    TRtRTFText text;
    auto probe = std::make_shared<Probe>();
    TParProps d;
    d.Object = probe;
    d.Attr = Styled({afsBold});
    TParagraph* p = text.FirstPar();
    // With an object and no record given, the call creates the record and stores it in the
    // description, which is therefore changed. The character gets the object style in addition to
    // the given bold, and its Tag is the record's id.
    text.AppendParagraph(p, d);
    ASSERT_NE(d.TextObject, nullptr);
    EXPECT_EQ(d.TextObject->Width, kDefaultObjectWidth);
    const TLine& line = *p->FirstLine();
    EXPECT_EQ(line.Text(), std::u16string(1, kObjectChar));
    EXPECT_TRUE(line.Attrs()[0].Style.Contains(afsIsObject));
    EXPECT_TRUE(line.Attrs()[0].Style.Contains(afsBold));
    EXPECT_EQ(line.Attrs()[0].Tag, d.TextObject->Id);
}

TEST(Editing, InvalidateStyledParagraphs) {
    auto text = TextOf({u"plain", u"M field", u"\x01 object 1", u"\x01 object 2"});
    Paint(*text->ParagraphAt(1)->FirstLine(), 0, 1, Styled({afsIsInsertpoint}, 1));
    Paint(*text->ParagraphAt(2)->FirstLine(), 0, 1, Styled({afsIsObject}, 1));
    Paint(*text->ParagraphAt(3)->FirstLine(), 0, 1, Styled({afsIsObject}, 2));
    // Reads the reformat flags and clears them in the same pass, so each use reports just what was
    // marked since the last one.
    auto marked = [&] {
        std::vector<bool> m;
        for (TParagraph* p = text->FirstPar(); p != nullptr; p = p->Next().get()) {
            m.push_back(p->HasFlag(kParNeedsFormat));
            p->SetParFlags(p->ParFlags() & ~kParNeedsFormat);
        }
        return m;
    };
    // Called for its clearing alone, to drop the flags left from building the text.
    marked();
    EXPECT_TRUE(text->InvalidateStyledParagraphs(kStyledInsertpoint));
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false, false}));
    // Limits the object search to tag 2, so the paragraph with object 1 isn't marked although it
    // has the same style.
    text->Options().ObjectIdFilter = 2;
    EXPECT_TRUE(text->InvalidateStyledParagraphs(kStyledObject));
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, false, true}));
    // The result tells whether a paragraph was found: no hidden style is in the text, so it is
    // false.
    EXPECT_FALSE(text->InvalidateStyledParagraphs(kStyledHidden));
    text->SetBusy(true);
    // Matching paragraphs exist, but a busy text refuses the call.
    EXPECT_FALSE(text->InvalidateStyledParagraphs(kStyledAny));
}

}  // namespace
}  // namespace lks::richtext

/*
 * Checks the text container itself: the chain of paragraphs and lines, their buffers, the cursor,
 * copying text out, switching the memory format and clearing the document. Paragraphs own their
 * lines, and a line holds characters with a matching attribute for each, including one for the
 * terminator. Most tests build a chain with the helpers from the support header, call one
 * operation and compare the text, the links and the cursor. A text is never without a paragraph
 * and a line, so removal and clearing end in an empty line, and the cursor must always point into
 * the current chain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;
using testing::AllText;
using testing::ParagraphText;
using testing::SetLineText;

TEST(TextContainer, NewTextIsEmptyWithOneLine) {
    TRtRTFText text;
    EXPECT_TRUE(text.IsEmpty());
    // An empty text reports 0 although one paragraph exists, as the check of FirstPar below shows.
    EXPECT_EQ(text.GetParagraphCount(), 0);
    EXPECT_EQ(text.CountPages(), 0);
    EXPECT_EQ(text.CountWords(), 0);
    ASSERT_NE(text.FirstPar(), nullptr);
    EXPECT_EQ(text.FirstPar()->Next(), nullptr);
    const TLine& line = *text.FirstPar()->FirstLine();
    // The same capacity as a line requested with 40 characters gets in the LineCapacities test.
    EXPECT_EQ(line.Capacity(), 44);
    EXPECT_EQ(line.Length(), 0);
    EXPECT_TRUE(line.HasAttrs());
    EXPECT_EQ(line.Attrs()[0].Size, 10);
    EXPECT_EQ(line.Height(), 16);
    EXPECT_TRUE(text.FirstPar()->HasFlag(kParNeedsFormat));
    EXPECT_EQ(text.Cursor().Par, text.FirstPar());
    EXPECT_EQ(text.Header().UsedUnit(), TRtUnit::UnitIn);
    EXPECT_TRUE(text.Header().Formatted());
    EXPECT_EQ(text.MemoryFormat(), TRtMemoryFormat::fmRichText);
    EXPECT_EQ(text.MetricsCache().Capacity(), 50);
    EXPECT_EQ(WidthOf(text.PlainMetrics(), u'A'), 16);
    EXPECT_EQ(text.CurrentAttr().Size, 10);
    EXPECT_TRUE(text.Options().EditOptions.Contains(TRtEditOption::rtObjectDeletion));
    EXPECT_TRUE(text.Options().Inserting);
    EXPECT_TRUE(text.Options().HasLayout);
    EXPECT_EQ(text.Options().NumberingIndent, -360);
    EXPECT_EQ(text.Options().UndoLimit, 1000000);
    EXPECT_EQ(text.Options().MergeBandLineHeight, 283);
    EXPECT_EQ(text.Options().MergeBandFontSize, 11);
    EXPECT_TRUE(text.Looks().InsertPointAttr.UseTextColor());
    EXPECT_EQ(text.Looks().InsertPointAttr.TextColor(), platform::colors::kRed);
    EXPECT_TRUE(text.Looks().HiddenTextAttr.Hidden());
    EXPECT_EQ(text.Looks().HyperlinkTextAttr.UnderlineColor(), platform::colors::kBlue);
    EXPECT_EQ(text.Looks().HyperlinkTextAttr.Underline(), TThreeState::tsTRUE);
    EXPECT_EQ(text.Looks().BookmarkTextAttr.UnderlineColor(), platform::colors::kGreen);
    EXPECT_EQ(text.Options().TextSaveFormat, "AUTO");
}

TEST(TextContainer, LineCapacities) {
    struct Case {
        int32_t asked, capacity;
    };
    // Requests below 8 give 8, and the larger ones here get 4 more than asked: 8 gives 12 and
    // 70000 gives 70004. There is thus always room for the terminator.
    const Case cases[] = {{0, 8}, {5, 8}, {7, 8}, {8, 12}, {40, 44}, {100, 104}, {70000, 70004}};
    TRtRTFText text;
    TParagraph& par = *text.FirstPar();
    for (const auto& c : cases) {
        TLine* line = par.FirstLine().get();
        // The line pointer is both input and output: it names the line to insert after and then
        // refers to the new one.
        text.InsertLine(par, line, c.asked);
        EXPECT_EQ(line->Capacity(), c.capacity) << c.asked;
        EXPECT_EQ(static_cast<int32_t>(line->Attrs().size()), c.capacity) << c.asked;
        // Each new line goes directly behind the first, pushing the earlier ones back.
        EXPECT_EQ(line->Prev(), par.FirstLine().get());
    }
}

TEST(TextContainer, ReallocLineKeepsTextAndEvenSize) {
    TRtRTFText text;
    TLine& line = *text.FirstPar()->FirstLine();
    SetLineText(text, line, u"Hello");
    // Sizes are rounded up to an even number, 71 to 72, and the attribute buffer has to grow along
    // with the characters.
    EXPECT_TRUE(text.ReallocLine(line, 71));
    EXPECT_EQ(line.Capacity(), 72);
    EXPECT_EQ(line.Attrs().size(), 72u);
    EXPECT_EQ(line.Text(), u"Hello");
    // Shrinking below the text cuts it and keeps the terminator inside the buffer.
    text.ReallocLine(line, 4);
    EXPECT_EQ(line.Capacity(), 4);
    // A capacity of 4 holds three characters and the terminator, so "Hello" is cut to "Hel".
    EXPECT_EQ(line.Length(), 3);
    EXPECT_EQ(line.Text(), u"Hel");
    EXPECT_EQ(line.Chars()[3], u'\0');
    text.ReallocLine(line, 3);  // rounds to 4: length stays below the capacity
    EXPECT_EQ(line.Length(), 3);
}

TEST(TextContainer, InsertParagraphCopiesPropertiesAndClearsSome) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"Heading");
    p->SetIndentFirst(-200);
    p->SetIndentLeft(400);
    p->SetIndentRight(100);
    p->SetSpaceBefore(60);
    p->SetSpaceAfter(120);
    p->SetLineSpacing(240);
    p->SetParId(77);
    p->SetAlignment(TParAlign::paralCenter);
    p->SetShadingColor(3);
    p->SetShadingValue(20);
    p->TabSet().Include(5);
    p->SetNumberStyle(2);
    p->SetParNumber(4);
    p->SetOutlineLevel(3);
    p->SetStyleNr(9);
    p->SetParFlags(kParContentsEntry | kParNoWordWrap | kParKeepWithNext | kParMergeStart);
    TAttr bold = text.CurrentAttr();
    bold.Style.Include(TOneWrtStyle::afsBold);
    // "Heading" has seven letters, so index 6 is the last; its attribute is what the new paragraph
    // continues with.
    p->FirstLine()->Attrs()[6] = bold;  // the last character

    TParagraph* n = p;
    // The pointer goes in as the paragraph to insert after and comes back as the new one, which is
    // why p is kept separately.
    text.InsertParagraph(n, 10);
    ASSERT_EQ(p->Next().get(), n);
    EXPECT_EQ(n->Prev(), p);
    EXPECT_EQ(n->IndentFirst(), -200);
    EXPECT_EQ(n->IndentLeft(), 400);
    EXPECT_EQ(n->IndentRight(), 100);
    EXPECT_EQ(n->SpaceBefore(), 60);
    EXPECT_EQ(n->SpaceAfter(), 120);
    EXPECT_EQ(n->LineSpacing(), 240);
    EXPECT_EQ(n->ParId(), 77);
    EXPECT_EQ(n->Alignment(), TParAlign::paralCenter);
    EXPECT_EQ(n->ShadingValue(), 20);
    EXPECT_EQ(n->ShadingColor(), 0);  // cleared with the band flags
    EXPECT_TRUE(n->TabSet().Contains(5));
    EXPECT_EQ(n->NumberStyle(), 2);
    // The number is increased by one, 4 to 5, so that a numbered list goes on.
    EXPECT_EQ(n->ParNumber(), 5);
    EXPECT_EQ(n->OutlineLevel(), 3);
    EXPECT_EQ(n->StyleNr(), 9);
    // The contents entry, no-wrap and merge flags belong to the old paragraph and are dropped;
    // keeping with the next one is carried over.
    EXPECT_EQ(n->ParFlags(), kParKeepWithNext);
    EXPECT_TRUE(n->EndAttr().Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_EQ(n->FirstLine()->Capacity(), 14);
    EXPECT_EQ(n->FirstLine()->Length(), 0);
}

TEST(TextContainer, InsertParagraphAfterCellKeepsNoTabSet) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"cell");
    p->SetParFlags(kParTableCell);
    p->TabSet().Include(1);
    TParagraph* n = p;
    text.InsertParagraph(n, 4);
    // A paragraph inserted behind a cell is a cell as well, but it starts without the tab stops
    // that ordinary paragraphs pass on.
    EXPECT_TRUE(n->TabSet().Empty());
    EXPECT_TRUE(n->IsTableCell());
}

TEST(TextContainer, InsertParagraphBorders) {
    TBorder border;
    border.Flags = kBorderPresent | kBorderCell | kBorderTop | kBorderBottom;
    border.Width = 15;
    border.TopColor = 2;
    struct Case {
        const char* name;
        bool noBorderCopy;
        uint16_t expectedNew, expectedOld;
    };
    const uint16_t withoutCell = border.Flags & ~kBorderCell;
    // kBorderCell marks the end of a bordered block. When the border is copied, the mark moves to
    // the new paragraph, as that is now the last; without copying, it stays where it was.
    const Case cases[] = {
        {"copied, cell bit moves", false, border.Flags, withoutCell},
        {"NoBorderCopy", true, 0, border.Flags},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        TParagraph* p = AddParagraph(text, u"boxed");
        p->SetBorder(border);
        text.Options().NoBorderCopy = c.noBorderCopy;
        TParagraph* n = p;
        text.InsertParagraph(n, 4);
        EXPECT_EQ(n->Border().Flags, c.expectedNew) << c.name;
        EXPECT_EQ(p->Border().Flags, c.expectedOld) << c.name;
        EXPECT_EQ(n->Border().Width, c.noBorderCopy ? 0 : 15) << c.name;
        // The option holds for one insertion and is reset by it, also when it was off already.
        EXPECT_FALSE(text.Options().NoBorderCopy) << c.name;
    }
}

TEST(TextContainer, InsertParagraphNeedsAnAnchorOnceTheTextHasParagraphs) {
    TRtRTFText text;
    TParagraph* none = nullptr;
    // Even a new text has a paragraph, so a null anchor leaves the position undefined and is
    // refused with an exception.
    EXPECT_THROW(text.InsertParagraph(none, 10), std::invalid_argument);
}

TEST(TextContainer, DeleteParagraph) {
    TRtRTFText text;
    TParagraph* a = AddParagraph(text, u"one");
    AddParagraph(text, u"two");
    TParagraph* c = AddParagraph(text, u"three");
    text.SetCursor({c, c->FirstLine().get(), 2});

    TParagraph* ref = c;  // the last paragraph
    // The pointer is passed by reference and is set to the following paragraph, which is null
    // after the last one. That keeps the caller from holding a freed paragraph.
    text.DeleteParagraph(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(a->Next()->Next(), nullptr);
    EXPECT_EQ(AllText(text), u"one|two");
    // The cursor moved off the freed paragraph, to the end of the previous one.
    EXPECT_EQ(text.Cursor().Par, a->Next().get());
    EXPECT_EQ(text.Cursor().Pos, 3);

    ref = a;  // the first paragraph
    text.DeleteParagraph(ref);
    // With the first paragraph gone, the reference and the head of the text both have to be the
    // former second one, without a predecessor.
    EXPECT_EQ(text.FirstPar(), ref);
    EXPECT_EQ(ref->Prev(), nullptr);
    EXPECT_EQ(AllText(text), u"two");
}

TEST(TextContainer, RemoveLineCases) {
    {  // a line with a predecessor is freed
        TRtRTFText text;
        TParagraph* p = AddParagraph(text, u"ab");
        TLine* second = AddLine(text, *p, u"cd");
        text.RemoveLine(p, second);
        EXPECT_EQ(AllText(text), u"ab");
        EXPECT_EQ(CountLines(*p), 1);
    }
    {  // the first line of a later paragraph: followers join the previous paragraph
        TRtRTFText text;
        AddParagraph(text, u"one");
        TParagraph* p = AddParagraph(text, u"two");
        AddLine(text, *p, u"more");
        // The cursor sits in "more", the line that is about to change its paragraph; its line and
        // position stay valid, but the paragraph it refers to must be updated.
        text.SetCursor({p, LastLineOf(*p), 1});
        text.RemoveLine(p, p->FirstLine().get());
        EXPECT_EQ(AllText(text), u"onemore");
        EXPECT_EQ(text.GetParagraphCount(), 1);
        EXPECT_EQ(text.Cursor().Par, text.FirstPar());  // the moved line keeps the cursor
        EXPECT_EQ(text.Cursor().Pos, 1);
    }
    {  // the first line of the first paragraph with followers
        TRtRTFText text;
        TParagraph* p = AddParagraph(text, u"ab");
        AddLine(text, *p, u"cd");
        text.RemoveLine(p, p->FirstLine().get());
        EXPECT_EQ(AllText(text), u"cd");
    }
    {  // the only line of the first paragraph: the next paragraph becomes the first
        TRtRTFText text;
        TParagraph* p = AddParagraph(text, u"ab");
        AddParagraph(text, u"cd");
        // Removing the only line removes the paragraph as well, so p must not be used after this
        // call.
        text.RemoveLine(p, p->FirstLine().get());
        EXPECT_EQ(AllText(text), u"cd");
        EXPECT_EQ(text.FirstPar()->Prev(), nullptr);
    }
    {  // the text's only line is emptied, records kept
        TRtRTFText text;
        TParagraph* p = AddParagraph(text, u"ab");
        TLine* line = p->FirstLine().get();
        // The last remaining line cannot be taken out, because a text always needs one. It is
        // emptied in place, and pointers to it stay valid.
        text.RemoveLine(p, line);
        EXPECT_EQ(text.FirstPar(), p);
        EXPECT_EQ(p->FirstLine().get(), line);
        EXPECT_EQ(line->Length(), 0);
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(TextContainer, EmptinessAndParagraphCount) {
    TRtRTFText text;
    TParagraph* p = text.FirstPar();
    TLine* first = p->FirstLine().get();
    AddLine(text, *p, u"second line");
    EXPECT_FALSE(text.IsEmpty());
    // The two queries differ on purpose of this case: IsEmpty looks at the later line too, while
    // the count is 0 because the first line is empty.
    EXPECT_EQ(text.GetParagraphCount(), 0);  // the first line decides
    SetLineText(text, *first, u"x");
    EXPECT_EQ(text.GetParagraphCount(), 1);
    AddParagraph(text, u"");
    // An empty paragraph counts like any other once the text has content.
    EXPECT_EQ(text.GetParagraphCount(), 2);
    EXPECT_EQ(text.CountParagraphs(text.FirstPar(), text.FirstPar()), 1);
    // A null end means up to the end of the text, whereas a null start gives 0.
    EXPECT_EQ(text.CountParagraphs(text.FirstPar(), nullptr), 2);
    EXPECT_EQ(text.CountParagraphs(nullptr, nullptr), 0);
    // The length adds up the lines of the paragraph: 1 for "x" and 11 for "second line".
    EXPECT_EQ(text.GetParagraphLengthAt(0), 12);
    EXPECT_EQ(text.GetParagraphLengthAt(5), 0);
    EXPECT_EQ(text.GetLastLine(nullptr), nullptr);
}

TEST(TextContainer, CountWords) {
    struct Case {
        std::vector<std::u16string> paragraphs;
        int words;
    };
    // Characters with a code above 64 form words and the others separate them. So "c_d" is one
    // word, "a-b" is two, and letters outside ASCII count without a table of alphabets.
    const Case cases[] = {
        {{u"ab, cd"}, 2},        {{u"12 345 6"}, 0},  // digits are not above 64
        {{u"ab", u"cd"}, 2},     {{u"a-b c_d"}, 3},   // '-' is a delimiter, '_' (95) is not
        {{u"Łódź i Kraków"}, 3}, {{u"東京 Ωμέγα"}, 2}, {{u""}, 0},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        for (const auto& p : c.paragraphs) AddParagraph(text, p);
        EXPECT_EQ(text.CountWords(), c.words);
    }
    // A word runs on across the lines of one paragraph.
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"wo");
    AddLine(text, *p, u"rd");
    // A line break inside a paragraph does not end a word, but the end of a paragraph does, as
    // "ab" and "cd" above count as 2.
    EXPECT_EQ(text.CountWords(), 1);
}

TEST(TextContainer, CopyTextSeparatorsAndHiddenCharacters) {
    TRtRTFText text;
    TParagraph* a = AddParagraph(text, u"ab");
    // Hiding works through the measured width: a character with width 0 is left out, so "ab"
    // contributes just "a".
    a->FirstLine()->Attrs()[1].Width = 0;  // measured with no width: hidden
    AddParagraph(text, u"cd");
    TParagraph* hidden = AddParagraph(text, u"ef");
    hidden->SetParFlags(hidden->ParFlags() | kParHidden);
    AddParagraph(text, u"gh");

    // "a", CR LF, "cd", CR LF, "ef" (a hidden paragraph gets no separator), "gh"
    EXPECT_EQ(text.CopyText({}, {}), 11);

    // The buffers are filled with '#' so that the string comparison succeeds only if a terminator
    // was really written.
    std::vector<char16_t> chars(20, u'#');
    EXPECT_EQ(text.CopyText(chars, {}), 11);
    EXPECT_EQ(std::u16string(chars.data()), u"a\r\ncd\r\nefgh");

    std::vector<TAttr> attrs(20);
    std::vector<char16_t> chars2(20, u'#');
    // With attributes, a separator is one character instead of two, so the two separators save two
    // characters: 11 - 2 = 9.
    EXPECT_EQ(text.CopyText(chars2, attrs), 9);  // CR alone with attributes
    EXPECT_EQ(std::u16string(chars2.data()), u"a\rcd\refgh");
    // The separator at index 1 takes the attribute at position 2 of "ab", behind its last
    // character, and not that of the hidden "b".
    EXPECT_EQ(attrs[1], a->FirstLine()->Attrs()[2]);  // the separator has the line end's attribute

    std::vector<char16_t> small(4, u'#');
    // The copy may stop in mid-text, and when the buffer is full the result has to be read by its
    // length.
    EXPECT_EQ(text.CopyText(small, {}), 4);  // stops at the maximum, no terminator
    EXPECT_EQ(std::u16string(small.data(), 4), u"a\r\nc");
}

TEST(TextContainer, CopyTextOnPlainLinesCountsEveryCharacter) {
    TRtRTFText text;
    AddParagraph(text, u"abc");
    text.SetMemoryFormat(TRtMemoryFormat::fmPlainText);
    std::vector<TAttr> attrs(8);
    std::vector<char16_t> chars(8);
    // Plain lines have no attributes and therefore no widths, so no character can be hidden; the
    // attributes handed out are copies of the current one.
    EXPECT_EQ(text.CopyText(chars, attrs), 3);
    EXPECT_EQ(attrs[2], text.CurrentAttr());
}

TEST(TextContainer, GetParagraphTextBufLimitsToSizeMinusTwo) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"Hello");
    AddLine(text, *p, u" world");
    std::vector<char16_t> buffer(8, u'#');
    // A buffer of 8 takes at most 8 - 2 = 6 characters and then the terminator at index 6. The
    // text runs on across the two lines of the paragraph.
    EXPECT_EQ(text.GetParagraphTextBuf(0, buffer), 6);
    EXPECT_EQ(std::u16string(buffer.data(), 6), u"Hello ");
    EXPECT_EQ(buffer[6], u'\0');
    // An index behind the last paragraph gives 0 instead of failing.
    EXPECT_EQ(text.GetParagraphTextBuf(3, buffer), 0);
    EXPECT_EQ(ParagraphText(text, 0), u"Hello world");
}

TEST(TextContainer, CursorPositionsRoundTrip) {
    TRtRTFText text;
    TParagraph* a = AddParagraph(text, u"abc");
    AddLine(text, *a, u"de");
    TParagraph* b = AddParagraph(text, u"");
    TParagraph* c = AddParagraph(text, u"xyz");
    struct Case {
        int32_t position;
        TParagraph* par;
        int line;
        int32_t offset;
    };
    // a: "abc" + "de" (0..5), end of a = 5, b: 6, c: 7..10
    const Case cases[] = {
        {0, a, 0, 0},  {2, a, 0, 2},  {3, a, 1, 0},  // end of a line with a follower: next line
        {5, a, 1, 2},  {6, b, 0, 0},  {7, c, 0, 0},
        {10, c, 0, 3}, {99, c, 0, 3},  // past the end: the end
        {-4, a, 0, 0},
    };
    for (const auto& t : cases) {
        text.SetCursorCharPos(t.position);
        EXPECT_EQ(text.Cursor().Par, t.par) << t.position;
        TLine* line = t.par->FirstLine().get();
        for (int i = 0; i < t.line; ++i) line = line->Next().get();
        EXPECT_EQ(text.Cursor().Line, line) << t.position;
        EXPECT_EQ(text.Cursor().Pos, t.offset) << t.position;
        // Positions outside 0 to 10 are clamped, so reading them back yields the limit and not the
        // number that was set.
        if (t.position >= 0 && t.position <= 10) {
            EXPECT_EQ(text.GetCursorAbsPos(), t.position);
        }
    }
    // The last case in the table, -4, has left the cursor at the start of the text.
    EXPECT_FALSE(text.CursorAtEnd());
    text.SetCursorCharPos(10);
    EXPECT_TRUE(text.CursorAtEnd());
}

TEST(TextContainer, PagesAndLastPage) {
    TRtRTFText text;
    AddParagraph(text, u"page one");
    TParagraph* b = AddParagraph(text, u"page two");
    b->SetParFlags(b->ParFlags() | kParPageBreak);
    TParagraph* c = AddParagraph(text, u"more");
    c->SetParFlags(c->ParFlags() & ~kParPageBreak);  // copied from b by the insertion
    TLine* l = AddLine(text, *c, u"page three");
    l->SetLineFlags(l->LineFlags() | kLineStartsPage);
    // There is one page to begin with, one more for the paragraph break and one for the line that
    // starts a page.
    EXPECT_EQ(text.CountPages(), 3);
    // Page numbers start at 0 here, so page 2 is the third and last.
    EXPECT_TRUE(text.IsLastPage(2));
    EXPECT_FALSE(text.IsLastPage(1));
    TParagraph* fourth = AddParagraph(text, u"four");
    fourth->SetParFlags(fourth->ParFlags() | kParPageBreak);
    // The paragraph just added makes four pages, but the stored count of 3 is still used; whoever
    // changes page breaks has to invalidate it.
    EXPECT_TRUE(text.IsLastPage(2));  // cached until invalidated
    text.InvalidatePageCount();
    EXPECT_TRUE(text.IsLastPage(3));
}

TEST(TextContainer, MemoryFormatSwitchGivesEveryCharacterCurrentAttr) {
    TRtRTFText text;
    TAttr red = text.CurrentAttr();
    red.Color = 1;
    red.Style.Include(TOneWrtStyle::afsItalic);
    // The text starts out red and italic, so the checks at the end can tell that the old
    // formatting does not come back.
    SetLineText(text, *text.FirstPar()->FirstLine(), u"abc", red);
    AddParagraph(text, u"de");

    text.SetMemoryFormat(TRtMemoryFormat::fmPlainText);
    // The format, the header's flag and the missing attribute buffers have to change together,
    // since other code reads them separately.
    EXPECT_FALSE(text.Header().Formatted());
    EXPECT_TRUE(text.AttrBuffersMissing());
    EXPECT_FALSE(text.FirstPar()->FirstLine()->HasAttrs());
    EXPECT_EQ(text.FirstPar()->FirstLine()->Height(), 16);
    EXPECT_EQ(AllText(text), u"abc|de");
    // New lines in the plain format get no attribute buffer either.
    EXPECT_FALSE(text.NewLine(10)->HasAttrs());

    text.CurrentAttr().FontNr = 3;
    // A size of 0 is no usable font size; the switch back replaces it by 10 before the lines are
    // filled.
    text.CurrentAttr().Size = 0;
    text.SetMemoryFormat(TRtMemoryFormat::fmRichText);
    EXPECT_TRUE(text.Header().Formatted());
    EXPECT_FALSE(text.AttrBuffersMissing());
    EXPECT_EQ(text.CurrentAttr().Size, 10);
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        EXPECT_TRUE(p->HasFlag(kParNeedsFormat));
        const TLine& line = *p->FirstLine();
        ASSERT_TRUE(line.HasAttrs());
        // Runs up to and including the length, because the position behind the last character has
        // an attribute as well.
        for (int32_t i = 0; i <= line.Length(); ++i) {
            EXPECT_EQ(line.Attrs()[i].FontNr, 3);
            EXPECT_EQ(line.Attrs()[i].Size, 10);
            EXPECT_EQ(line.Attrs()[i].Color, 0);
            EXPECT_TRUE(line.Attrs()[i].Style.Empty());
        }
        EXPECT_EQ(line.Attrs()[0].Width, 16);  // from the plain metrics
    }
}

TEST(TextContainer, SetCharAttrOnlyWithoutLayout) {
    TRtRTFText text;
    TLine& line = *text.FirstPar()->FirstLine();
    SetLineText(text, line, u"a\tb");
    TAttr bold;
    bold.Style.Include(TOneWrtStyle::afsBold);
    // The mask ~0u selects all properties, so the missing bold is due to HasLayout alone.
    text.SetCharAttr(line, 1, bold, ~0u);
    EXPECT_FALSE(line.Attrs()[1].Style.Contains(TOneWrtStyle::afsBold));  // the layout's job
    text.Options().HasLayout = false;
    text.SetCharAttr(line, 1, bold, ~0u);
    EXPECT_TRUE(line.Attrs()[1].Style.Contains(TOneWrtStyle::afsBold));
    // Without a layout, the call measures the character itself, with the plain metrics, even for
    // the tab at position 1.
    EXPECT_EQ(line.Attrs()[1].Width, 16);
    EXPECT_EQ(line.Attrs()[1].Height, 16);
    EXPECT_EQ(line.Attrs()[1].Ascent, 14);
    // The capacity is the first index beyond the buffer. This call and the one with -1 must return
    // without writing.
    text.SetCharAttr(line, line.Capacity(), bold, ~0u);  // outside: nothing
    text.SetCharAttr(line, -1, bold, ~0u);
}

TEST(TextContainer, ScreenAndLayoutUnits) {
    TRtRTFText text(96);
    EXPECT_EQ(text.ScreenToLayout(16), 16);
    text.Options().UseLayoutResolution = true;
    text.Options().LayoutResolution = 1440;
    // At 96 dots per inch, 16 pixels are 16 * 1440 / 96 = 240 layout units; without a layout
    // resolution the value passes unchanged.
    EXPECT_EQ(text.ScreenToLayout(16), 240);
    EXPECT_EQ(text.LayoutToScreen(240), 16);
    // The metrics do not follow the options by themselves. They are computed again here, which
    // scales the line height from 16 to 240 and the ascent from 14 to 210.
    text.InitPlainMetrics();
    EXPECT_EQ(text.PlainMetrics().LineHeight, 240);
    EXPECT_EQ(text.PlainMetrics().Ascent, 210);
    // A cache of size 0 would hold nothing, so the capacity is raised to 1.
    text.SetupMetricsCache(0);
    EXPECT_EQ(text.MetricsCache().Capacity(), 1);
}

TEST(TextContainer, ClearResetsTheDocument) {
    TRtRTFText text;
    int undoKind = -1;
    // Starts at -1, so the 0 checked later can only come from a call of the handler.
    text.Events().OnUNDOKindChanged = [&](int kind) { undoKind = kind; };
    AddParagraph(text, u"text");
    AddParagraph(text, u"more");
    text.Header().AddFontName("Arial");
    text.Header().AddFontName("Georgia");
    text.Header().SetLeftMargin(100);
    text.AddTable("t", 0, 0, 0);
    text.MergeFieldList().AddName("FIRST", {});
    text.NumberStyles().AddName("", NumberStyleRec{});
    text.AddFootnote(u'#', 1, "note");
    text.AddTextObject(nullptr);
    text.Strings().push_back("x");
    text.CurrentAttr().FontNr = 1;

    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
    // The line created by clearing is larger than that of a new text, 104 instead of 44.
    EXPECT_EQ(text.FirstPar()->FirstLine()->Capacity(), 104);
    EXPECT_TRUE(text.FirstPar()->HasFlag(kParNeedsFormat));
    EXPECT_EQ(text.Cursor().Par, text.FirstPar());
    EXPECT_EQ(undoKind, 0);
    EXPECT_TRUE(text.Header().Fonts().FontNames()[0].empty());
    EXPECT_EQ(text.Header().LeftMargin(), 1880);
    EXPECT_EQ(text.TableList().Count(), 0);
    EXPECT_EQ(text.MergeFieldList().Count(), 0);
    EXPECT_EQ(text.NumberStyles().Count(), 0);
    EXPECT_TRUE(text.Footnotes().empty());
    EXPECT_TRUE(text.TextObjects().empty());
    EXPECT_TRUE(text.Strings().empty());
    // The font of the current attribute is carried over into the default one, although the font
    // table has just been emptied.
    EXPECT_EQ(text.DefaultAttr().FontNr, 1);
    EXPECT_EQ(text.DefaultAttr().Size, 10);

    // Holding on to the font table, and restoring a saved state.
    text.Header().AddFontName("Arial");
    text.Header().SetLeftMargin(100);
    text.Options().KeepFontTable = true;
    text.SetRestoring(true);
    // Reset to -1 so that a call during restoring would show. Both switches are on for this Clear,
    // and the fonts, the margin and the undo state are left alone.
    undoKind = -1;
    text.Clear();
    EXPECT_EQ(text.Header().Fonts().FontNames()[0], "Arial");
    EXPECT_EQ(text.Header().LeftMargin(), 100);
    EXPECT_EQ(undoKind, -1);

    // Nothing happens while a structural operation runs.
    AddParagraph(text, u"kept");
    // While the text is marked busy, Clear returns without touching it, because a running
    // operation may still hold pointers to paragraphs and lines.
    text.SetBusy(true);
    text.Clear();
    EXPECT_EQ(AllText(text), u"kept");
}

TEST(TextContainer, ClearStillLeavesAnEmptyTextWhenAHandlerThrows) {
    TRtRTFText text;
    AddParagraph(text, u"text");
    text.Events().OnUNDOKindChanged = [](int) { throw std::runtime_error("handler"); };
    // The exception reaches the caller, but by then the text must already be usable: empty, with
    // the cursor on the current first paragraph and not on a freed one.
    EXPECT_THROW(text.Clear(), std::runtime_error);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.Cursor().Par, text.FirstPar());
}

TEST(TextContainer, SingleDecimalTab) {
    TRtRTFText text;
    text.Header().SetResolutionX(96);
    const int dec = text.Header().AddTabStop(2880, tkDecimal);
    const int left = text.Header().AddTabStop(720, tkLeft);
    const int dec2 = text.Header().AddTabStop(4320, tkDecimal);
    TParagraph* p = AddParagraph(text, u"1.5");
    TLine* second = AddLine(text, *p, u"2.75");
    p->TabSet().Include(dec);
    p->TabSet().Include(left);
    // Stops of another kind do not matter: with one decimal and one left stop the answer is still
    // yes.
    EXPECT_TRUE(text.SingleDecimalTab(*p, *p->FirstLine()));
    // The rule holds for the first line of the paragraph; the second one is refused although it
    // has the same tab stops.
    EXPECT_FALSE(text.SingleDecimalTab(*p, *second));
    p->TabSet().Include(dec2);
    EXPECT_FALSE(text.SingleDecimalTab(*p, *p->FirstLine()));
    p->TabSet().Exclude(dec2);
    p->TabSet().Include(40);  // an entry without a position does not count
    // Entry 40 is decimal and in the set, but no stop was added for it, so the count of decimal
    // stops stays at one.
    text.Header().TabKinds()[40] = tkDecimal;
    EXPECT_TRUE(text.SingleDecimalTab(*p, *p->FirstLine()));
}

TEST(TextContainer, MoveAttrs) {
    std::vector<TAttr> a(6);
    for (int i = 0; i < 6; ++i) a[i].Tag = static_cast<uint16_t>(i);
    // The arguments are target, target index, source, count and source index, so entries 0 to 3
    // move to 1 to 4. A plain forward copy would overwrite entries before reading them and leave 0
    // at index 4.
    MoveAttrs(a, 1, a, 4, 0);  // overlapping, to the right
    EXPECT_EQ(a[1].Tag, 0);
    EXPECT_EQ(a[4].Tag, 3);
    EXPECT_EQ(a[5].Tag, 5);
    std::vector<TAttr> empty;
    MoveAttrs(empty, 0, a, 2, 0);  // no buffer: nothing
    // Three entries from index 5 would end at 8 in a buffer of 6. Nothing is written, not even the
    // one that would fit.
    MoveAttrs(a, 5, a, 3, 0);      // outside the buffer: nothing
    EXPECT_EQ(a[5].Tag, 5);
}

TEST(TextContainer, ApplyParStyle) {
    TParagraph style;
    style.SetIndentLeft(720);
    style.SetSpaceAfter(120);
    style.SetShadingColor(4);
    style.SetShadingValue(0);
    style.SetAlignment(TParAlign::paralRight);
    style.SetParFlags(kParLineSpacingMultiple | kParContentsEntry);
    style.SetOutlineLevel(2);

    TParagraph target;
    target.SetIndentLeft(100);
    target.SetIndentRight(50);
    target.SetSpaceAfter(10);
    target.SetAlignment(TParAlign::paralCenter);

    // One bit per property. The outline level, the right indent and the shading value are left
    // out, although the style object has values for them.
    const uint32_t defined = (1u << propLeftIndent) | (1u << propSpaceAfter) |
                             (1u << propShadingColor) | (1u << propAlignment) |
                             (1u << propLineSpacingMultiple) | (1u << propContentsEntry);
    // The second argument lists the properties the paragraph has set itself, and these win over
    // the style. Space after is both explicit and defined, so it stays 10.
    ApplyParStyle(target, 1u << propSpaceAfter, style, false, defined);
    EXPECT_EQ(target.IndentLeft(), 720);
    EXPECT_EQ(target.SpaceAfter(), 10);   // explicit
    EXPECT_EQ(target.IndentRight(), 50);  // not defined, not cleared
    EXPECT_EQ(target.ShadingColor(), 4);
    EXPECT_EQ(target.ShadingValue(), 100);  // a style value of 0 gives 100

    // With true, properties that the style does not define go back to their defaults, except for
    // the explicit ones.
    ApplyParStyle(target, 1u << propSpaceAfter, style, true, defined);
    EXPECT_EQ(target.SpaceAfter(), 10);
    EXPECT_EQ(target.IndentRight(), 0);   // cleared
    EXPECT_EQ(target.ShadingValue(), 0);  // the shading value property, undefined, clears it
    EXPECT_EQ(target.Alignment(), TParAlign::paralRight);
    EXPECT_TRUE(target.HasFlag(kParLineSpacingMultiple));
    EXPECT_TRUE(target.HasFlag(kParContentsEntry));
    EXPECT_EQ(target.OutlineLevel(), 0);  // not defined, cleared

    // Neither explicit nor defined properties are left, so everything from the earlier calls is
    // taken back.
    ApplyParStyle(target, 0, style, true, 0);
    EXPECT_FALSE(target.HasFlag(kParLineSpacingMultiple));
    EXPECT_FALSE(target.HasFlag(kParContentsEntry));
    EXPECT_EQ(target.IndentLeft(), 0);
}

TEST(TextContainer, LongChainsFreeWithoutRecursion) {
    TRtRTFText text;
    TParagraph* p = text.FirstPar();
    // The pointer moves on with each call, so the chain grows at its end. If each paragraph freed
    // its successor from its own destructor, 150000 nested calls could exhaust the stack.
    for (int i = 0; i < 150000; ++i) text.InsertParagraph(p, 0);
    EXPECT_EQ(text.CountParagraphs(text.FirstPar(), nullptr), 150001);
    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
}

TEST(TextContainer, LinesLongerThanSixteenBitsKeepTheirText) {
    TRtRTFText text;
    std::u16string longText(70000, u'x');
    longText[69999] = u'Ł';
    AddParagraph(text, longText);
    // A length kept in 16 bits would wrap to 70000 - 65536 = 4464. The different last character
    // shows that the end of the text is really there.
    EXPECT_EQ(text.FirstPar()->FirstLine()->Length(), 70000);
    EXPECT_EQ(ParagraphText(text, 0), longText);
}

}  // namespace
}  // namespace lks::richtext

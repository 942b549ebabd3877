/*
 * Checks how a document picks the header or footer for a page, how such a text takes the body's
 * place, and how progress and status are reported. SelectEditedText and SetLocked both swap
 * another paragraph chain into the document, so the ordinary text calls then work on that chain,
 * and going back restores the body with its cursor. Progress ranges can nest, and their
 * percentages arrive through the gauge handler. Status texts arrive through a handler of their
 * own, one call for each request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/rtf_text.h"
#include "tests/doubles/platform/fake_clock.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;
using testing::AllText;
using testing::SetLineText;

// Gives hf a one-line text.
TRtSpecialTextProperty* WithText(TRtRTFText& text, TRtSpecialTextProperty* hf,
                                 std::u16string_view chars) {
    // The new chain replaces what hf held before, so a test can call this again on the same object
    // to change its text. Returning hf lets the call wrap GetHeaderFooter.
    hf->SetText(text.NewStandaloneParagraph(8));
    SetLineText(text, *hf->FirstPar()->FirstLine(), chars);
    return hf;
}

// A body of the given number of pages (page breaks before paragraphs).
void MakePages(TRtRTFText& text, int pages) {
    // The first paragraph gets no break, so n paragraphs carry n - 1 breaks and make n pages.
    for (int i = 0; i < pages; ++i) {
        TParagraph* p = AddParagraph(text, u"page");
        if (i > 0) p->SetParFlags(p->ParFlags() | kParPageBreak);
    }
}

// A header for particular pages wins over the all-pages one, whatever their order in the list.
// Where no range fits the page, the answer is null rather than the nearest match.
TEST(HeaderFooter, SelectionPerPage) {
    using Ranges = std::vector<uint8_t>;
    struct Case {
        const char* name;
        Ranges headers;  // the ranges of the document's headers, in list order
        int pages;
        // The range of the header found on pages 0, 1, 2, ... (-1: none).
        std::vector<int> found;
    };
    // Page indexes start at 0 but odd and even count from one, so page 0 is odd. With first, odd
    // and even headers on three pages, page 0 takes range 3, page 1 is the second page and takes
    // 2, and page 2 takes 1.
    const Case cases[] = {
        {"all pages", {hfAllPages}, 3, {0, 0, 0}},
        {"first page takes page 0 only", {hfAllPages, hfFirstPage}, 3, {3, 0, 0}},
        {"odd and even", {hfOddPages, hfEvenPages}, 4, {1, 2, 1, 2}},
        {"first, odd and even", {hfEvenPages, hfOddPages, hfFirstPage}, 3, {3, 2, 1}},
        {"last page", {hfAllPages, hfLastPage}, 3, {0, 0, 4}},
        {"middle pages", {hfMiddlePages, hfFirstPage, hfLastPage}, 4, {3, 5, 5, 4}},
        {"middle pages without others", {hfMiddlePages}, 3, {-1, 5, -1}},
        {"first page only", {hfFirstPage}, 2, {3, -1}},
        {"no content range is never chosen", {hfNoContent}, 2, {-1, -1}},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        MakePages(text, c.pages);
        for (uint8_t r : c.headers) text.GetHeaderFooter(r, true);
        text.GetHeaderFooter(hfAllPages, false);  // footers never answer for headers
        for (int page = 0; page < c.pages; ++page) {
            // The last argument tells the lookup that this is the last page. With three pages it
            // is true only for index 2, which is where range 4 is expected.
            const TRtSpecialTextProperty* hf =
                text.FindHeaderFooterForPage(page, true, page == c.pages - 1);
            // Ranges start at 0, so -1 can stand for a null result without clashing with one of
            // them.
            const int range = hf == nullptr ? -1 : hf->HFRange();
            EXPECT_EQ(range, c.found[page]) << c.name << ", page " << page;
            if (hf != nullptr) {
                EXPECT_EQ(hf->IsHeader(), 1) << c.name;
            }
        }
    }
}

TEST(HeaderFooter, SinglePageWithALastPageFooter) {
    TRtRTFText text;
    MakePages(text, 1);
    text.GetHeaderFooter(hfFirstPage, false);
    text.GetHeaderFooter(hfLastPage, false);
    text.GetHeaderFooter(hfAllPages, true);
    // The only page is the last: its footer wins over the first-page footer...
    EXPECT_EQ(text.FindHeaderFooterForPage(0, false, true)->HFRange(), hfLastPage);
    // ...and the all-pages header is still printed on it.
    EXPECT_EQ(text.FindHeaderFooterForPage(0, true, true)->HFRange(), hfAllPages);
    // The page is still the last one, but no last-page header exists, so the new first-page header
    // now wins over the all-pages header.
    text.GetHeaderFooter(hfFirstPage, true);
    EXPECT_EQ(text.FindHeaderFooterForPage(0, true, true)->HFRange(), hfFirstPage);

    // With two pages the same pair of footers no longer competes: page 0 takes the first-page
    // footer and page 1 the last-page footer.
    TRtRTFText longer;
    MakePages(longer, 2);
    longer.GetHeaderFooter(hfFirstPage, false);
    longer.GetHeaderFooter(hfLastPage, false);
    EXPECT_EQ(longer.FindHeaderFooterForPage(0, false, false)->HFRange(), hfFirstPage);
    EXPECT_EQ(longer.FindHeaderFooterForPage(1, false, true)->HFRange(), hfLastPage);
}

TEST(HeaderFooter, ListAndContent) {
    TRtRTFText text;
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
    EXPECT_FALSE(text.HasHeaderFooterText());
    // A header or footer added directly starts as a footer with the no-content range, so page
    // lookup cannot choose it until it gets a real range.
    TRtSpecialTextProperty* added = text.AddHeaderFooter();
    EXPECT_EQ(added->HFRange(), hfNoContent);
    EXPECT_EQ(added->IsHeader(), 0);
    TRtSpecialTextProperty* footer = text.GetHeaderFooter(hfEvenPages, false);
    // GetHeaderFooter creates the object on the first call and returns the same one afterwards.
    // FindHeaderFooter only looks, so the missing even-page header stays missing.
    EXPECT_EQ(text.GetHeaderFooter(hfEvenPages, false), footer);
    EXPECT_EQ(text.FindHeaderFooter(hfEvenPages, true), nullptr);
    EXPECT_EQ(text.GetHeaderFooterText(1), footer);
    EXPECT_EQ(text.GetHeaderFooterText(2), nullptr);
    // The two are the added object and the even-page footer; the lookups in between created
    // nothing.
    EXPECT_EQ(text.GetHeaderFooterCount(), 2);

    EXPECT_FALSE(text.HasHeaderFooterText());  // no chain yet
    WithText(text, added, u"not content");
    EXPECT_FALSE(text.HasHeaderFooterText());  // range 6 does not count
    // A chain with one empty line exists but holds no text, so it does not count as header or
    // footer text.
    WithText(text, footer, u"");
    EXPECT_TRUE(footer->IsEmpty());
    EXPECT_FALSE(text.HasHeaderFooterText());
    WithText(text, footer, u"Page");
    EXPECT_TRUE(text.HasHeaderFooterText());
    // ClearText drops the chain itself, so FirstPar is null afterwards, unlike the empty chain
    // above, which still has a paragraph.
    footer->ClearText();
    EXPECT_EQ(footer->FirstPar(), nullptr);

    text.FreeHeaderFooterTexts();
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

TEST(HeaderFooter, ClearingTheTextFreesThemUnlessItKeepsItsFonts) {
    TRtRTFText text;
    WithText(text, text.GetHeaderFooter(hfAllPages, true), u"Head");
    // With this option on, Clear leaves the header in the list; the second Clear, with the option
    // off, removes it.
    text.Options().KeepFontTable = true;
    text.Clear();
    EXPECT_EQ(text.GetHeaderFooterCount(), 1);
    text.Options().KeepFontTable = false;
    text.Clear();
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

TEST(HeaderFooter, SwitchingTheEditedText) {
    TRtRTFText text;
    for (auto p : {u"first", u"second"}) AddParagraph(text, p);
    // These pointers are kept to show later that the very same paragraphs come back, not copies of
    // them.
    TParagraph* body = text.FirstPar();
    TParagraph* second = body->Next().get();
    // The cursor is put away from the start, at position 3 of the second paragraph, so that a
    // restored cursor differs from a reset one.
    text.SetCursor({second, second->FirstLine().get(), 3});
    TTextObj* record = text.AddTextObject(nullptr);
    record->LayoutX = 50;

    text.SelectEditedText(ooFooter);
    EXPECT_EQ(text.EditedText(), ooFooter);
    EXPECT_TRUE(text.IsEmpty());  // a new, empty footer chain stands in
    EXPECT_EQ(text.Cursor().Par, text.FirstPar());
    EXPECT_EQ(text.Cursor().Pos, 0);
    // The object belongs to the body, which is no longer the text being laid out, so its old
    // position of 50 is replaced by -1000.
    EXPECT_EQ(record->LayoutX, -1000);
    // Selecting a footer when none exists creates one for all pages and adds it to the list.
    ASSERT_EQ(text.GetHeaderFooterCount(), 1);
    EXPECT_EQ(text.GetHeaderFooterText(0)->IsHeader(), 0);
    EXPECT_EQ(text.GetHeaderFooterText(0)->HFRange(), hfAllPages);
    text.InsertChar(text.Cursor().Par, text.Cursor().Line, u'F', 0);

    // The footer chain has to go back to its own object before the header chain comes in.
    // Otherwise the F typed above would be lost or end up in the header.
    text.SelectEditedText(ooHeader);  // footer to header directly
    text.InsertChar(text.Cursor().Par, text.Cursor().Line, u'H', 0);
    text.SelectEditedText(ooBody);
    EXPECT_EQ(text.FirstPar(), body);
    EXPECT_EQ(text.Cursor().Par, second);
    EXPECT_EQ(text.Cursor().Line, second->FirstLine().get());
    EXPECT_EQ(text.Cursor().Pos, 3);
    EXPECT_EQ(AllText(text), u"first|second");

    // Each edit is found in the object it was made for, and the body text checked above took
    // neither letter.
    ASSERT_EQ(text.GetHeaderFooterCount(), 2);
    EXPECT_EQ(text.FindHeaderFooter(hfAllPages, false)->FirstPar()->FirstLine()->Text(), u"F");
    EXPECT_EQ(text.FindHeaderFooter(hfAllPages, true)->FirstPar()->FirstLine()->Text(), u"H");

    // Clearing the text while a header is edited gives the body back first.
    text.SelectEditedText(ooHeader);
    text.Clear();
    EXPECT_EQ(text.EditedText(), ooBody);
    EXPECT_TRUE(text.IsEmpty());

    TRtRTFText noLayout;
    // Without layout the request is ignored and the body stays the edited text.
    noLayout.Options().HasLayout = false;
    noLayout.SelectEditedText(ooHeader);
    EXPECT_EQ(noLayout.EditedText(), ooBody);
}

TEST(HeaderFooter, Locking) {
    TRtRTFText text;
    AddParagraph(text, u"body");
    TParagraph* body = text.FirstPar();
    text.SetCursor({text.Cursor().Par, text.Cursor().Line, 2});
    // Only end A is moved, to position 1 in the body; end B and the order flag are passed back as
    // they were.
    text.SetSelectionEnds(
        {{body, body->FirstLine().get(), 1}, text.Selection().B, text.Selection().AFirst});
    // This header is left without a chain on purpose; the refused lock and the later lock of an
    // empty header depend on that.
    TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
    TRtSpecialTextProperty* footer =
        WithText(text, text.GetHeaderFooter(hfAllPages, false), u"foot");

    footer->SetLocked(kHFLocked);
    EXPECT_TRUE(text.Locked());
    EXPECT_EQ(AllText(text), u"foot");
    // Cursor and selection pointed into the body, which is out of the document while the footer is
    // locked, so the cursor starts again at 0 and the selection has no paragraph.
    EXPECT_EQ(text.Cursor().Pos, 0);
    EXPECT_EQ(text.Selection().A.Par, nullptr);
    footer->SetLocked(kHFLocked);  // the same object again: nothing happens
    EXPECT_EQ(footer->LockState(), kHFLocked);
    text.SelectEditedText(ooHeader);  // no switching while locked
    EXPECT_EQ(text.EditedText(), ooBody);
    EXPECT_EQ(AllText(text), u"foot");

    // One text at a time can stand in for the body. The refused lock has to change nothing: the
    // header stays unlocked and without a chain, and the footer text stays in place.
    try {
        header->SetLocked(kHFLocked);
        FAIL() << "a second lock must be refused";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Editor is already locked!");
    }
    EXPECT_EQ(header->LockState(), kHFUnlocked);
    EXPECT_EQ(header->FirstPar(), nullptr);
    EXPECT_EQ(AllText(text), u"foot");

    // Typed while the footer is locked, so the character goes into the footer's chain and is found
    // there after unlocking, while the body keeps its text.
    text.InsertChar(text.FirstPar(), text.FirstPar()->FirstLine().get(), u'>', 0);
    footer->SetLocked(kHFUnlocked);
    EXPECT_FALSE(text.Locked());
    EXPECT_EQ(text.FirstPar(), body);
    // The saved cursor and selection come back together with the body.
    EXPECT_EQ(text.Cursor().Pos, 2);
    EXPECT_EQ(text.Selection().A.Pos, 1);
    EXPECT_EQ(footer->FirstPar()->FirstLine()->Text(), u">foot");

    // A header without a chain gets an empty one while it is locked.
    header->SetLocked(kHFLocked);
    EXPECT_TRUE(text.IsEmpty());
    header->SetLocked(kHFUnlocked);
    ASSERT_NE(header->FirstPar(), nullptr);
    EXPECT_TRUE(header->IsEmpty());
    EXPECT_EQ(AllText(text), u"body");

    // Freeing a locked text gives the body back.
    footer->SetLocked(kHFLocked);
    // The body has to be put back before the locked footer is freed, or the document would be left
    // holding paragraphs of an object that is gone.
    text.FreeHeaderFooterTexts();
    EXPECT_FALSE(text.Locked());
    EXPECT_EQ(text.FirstPar(), body);
}

TEST(HeaderFooter, HeightCountsARowWithItsFirstCell) {
    TRtRTFText text;
    TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
    // A header without a chain has height 0.
    header->CalcHeight();
    EXPECT_EQ(header->Height(), 0);
    // While the header is locked, the document's own calls for adding paragraphs and table rows
    // build the header's content.
    header->SetLocked(kHFLocked);
    AddParagraph(text, u"title");
    std::vector<TParProps> cells(3);
    for (auto& c : cells) c.Text = u"cell";
    TParagraph* p = text.FirstPar();
    // Each of the three cells becomes a paragraph of its own, so the chain is the title followed
    // by three cell paragraphs.
    text.AppendTableRow(p, cells);
    header->SetLocked(kHFUnlocked);

    int n = 0;
    for (TParagraph* q = header->FirstPar(); q != nullptr; q = q->Next().get(), ++n) {
        q->FirstLine()->SetHeight(static_cast<uint16_t>(100 + n));  // 100 title, 101..103 cells
    }
    // The paragraph after the title is the first cell, which now has two lines, 101 and 20 high.
    testing::AddLine(text, *header->FirstPar()->Next(), u"second line")->SetHeight(20);
    header->CalcHeight();
    // The cells stand side by side, so the row adds only its first cell: 100 + 101 + 20 = 221, and
    // the 102 and 103 of the other cells are left out.
    EXPECT_EQ(header->Height(), 100 + 101 + 20);
}

// ------------------------------------------------------------------ progress

struct ProgressFixture {
    TRtRTFText text;
    // Holds each reported value in order, so a test can check how many reports came as well as
    // their values.
    std::vector<int32_t> gauge;
    ProgressFixture() {
        // A range is opened only when someone listens, so this handler has to be set before
        // BeginProgress. It captures the fixture's address, so the fixture must stay where it was
        // built.
        text.Events().OnSetGaugeValue = [this](int32_t v) { gauge.push_back(v); };
    }
};

TEST(Progress, OneRangeReportsAtItsInterval) {
    ProgressFixture f;
    // The result is the number of steps between reports. 100 / 200 is half a percent for each
    // step, so a whole percent takes 2 steps and 200 steps give 100 reports.
    EXPECT_EQ(f.text.BeginProgress(200), 2);  // half a percent per step
    for (int i = 1; i <= 200; ++i) f.text.StepProgress(i);
    ASSERT_EQ(f.gauge.size(), 100u);
    EXPECT_EQ(f.gauge.front(), 1);
    EXPECT_EQ(f.gauge.back(), 100);
    f.gauge.clear();
    f.text.EndProgress();
    // Closing the last range reports its end, 100, and then 0 to reset the gauge.
    EXPECT_EQ(f.gauge, (std::vector<int32_t>{100, 0}));
    EXPECT_TRUE(f.text.ProgressRanges().empty());

    EXPECT_EQ(f.text.BeginProgress(4), 1);  // 25 per step
    f.text.StepProgress(1);
    // StepProgress takes the step reached, not an increment: step 3 of 4 is 3 * 25 = 75, although
    // step 2 was never reported.
    f.text.StepProgress(3);
    EXPECT_EQ(f.gauge.back(), 75);
}

TEST(Progress, NestedRangeTakesItsShareOfWhatRemains) {
    ProgressFixture f;
    f.text.BeginProgress(10);
    // The share applies to the next range opened inside this one, so it has to be set before the
    // nested BeginProgress.
    f.text.SetProgressShare(50);
    f.text.StepProgress(4);
    EXPECT_EQ(f.gauge.back(), 40);
    f.text.BeginProgress(6);
    // The reference is used only while the inner range is open, because EndProgress removes that
    // range from the list.
    const ProgressRange& inner = f.text.ProgressRanges().back();
    EXPECT_EQ(inner.Current, 40);
    EXPECT_EQ(inner.End, 70);  // half of the 60 left
    // The inner range runs from 40 to 70 in 6 steps, so each step is 30 / 6 = 5 percent.
    EXPECT_FLOAT_EQ(inner.PercentPerStep, 5.0f);
    f.text.StepProgress(6);
    EXPECT_EQ(f.gauge.back(), 70);
    f.text.EndProgress();
    EXPECT_EQ(f.gauge.back(), 70);  // the inner range's end; the outer one is still open
    EXPECT_EQ(f.text.ProgressRanges().size(), 1u);

    struct Share {
        int32_t share, end;
    };
    // The outer range still stands at 40, so a share of 0 ends at 40, 100 takes the remaining 60
    // and ends at 100, and 150 is held at 100.
    for (const Share s : {Share{0, 40}, Share{100, 100}, Share{150, 100}}) {
        f.text.SetProgressShare(s.share);
        f.text.BeginProgress(1);
        EXPECT_EQ(f.text.ProgressRanges().back().End, s.end) << s.share;
        f.text.EndProgress();
    }
    // Drops the outer range, which is still open, and puts the gauge back to 0.
    f.text.ClearProgress();
    EXPECT_TRUE(f.text.ProgressRanges().empty());
    EXPECT_EQ(f.gauge.back(), 0);
}

TEST(Progress, RangeWithoutStepsReportsNothingNew) {
    ProgressFixture f;
    // Without a step count there is no percentage per step; -1 says so, and later steps send
    // nothing to the gauge.
    EXPECT_EQ(f.text.BeginProgress(0), -1);
    f.text.StepProgress(1);
    f.text.StepProgress(50);
    EXPECT_TRUE(f.gauge.empty());
}

TEST(Progress, OffOrUnheardOrLoading) {
    ProgressFixture off;
    off.text.Options().ProgressOff = true;
    // The option is looked at before the step count: a count of 0 gives 1 here, not the -1 of an
    // active range. No range is opened.
    EXPECT_EQ(off.text.BeginProgress(0), 1);
    EXPECT_TRUE(off.text.ProgressRanges().empty());

    TRtRTFText unheard;
    EXPECT_EQ(unheard.BeginProgress(10), 1);
    EXPECT_TRUE(unheard.ProgressRanges().empty());

    ProgressFixture loading;
    // While the owner is loading, steps are accepted but nothing reaches the gauge.
    loading.text.SetOwnerLoading(true);
    loading.text.BeginProgress(10);
    loading.text.StepProgress(5);
    EXPECT_TRUE(loading.gauge.empty());
}

// ------------------------------------------------------------------ status texts

TEST(Status, TextsByKind) {
    platform::FakeClock clock;
    TRtRTFText text;
    text.SetClock(clock);
    text.SetFileName("/home/anna/Letters/offer.rtf");
    text.SetCaret(120, 48);
    text.Header().Fonts().AddFontName("Arial");
    text.Header().Fonts().AddFontName("Courier New");
    // Font numbers start at 0, so 1 is the second name added, Courier New.
    text.CurrentAttr().FontNr = 1;
    TParagraph* p = AddParagraph(text, u"x");
    // Paragraph and page numbers are kept from 0 and shown from 1: index 6 reads as 7, and page
    // number 2 below reads as 3.
    p->SetParIndex(6);
    text.SetCursor({p, p->FirstLine().get(), text.Cursor().Pos});
    p->FirstLine()->SetPageNumber(2);
    // Fixed formatters keep the expected date and time free of the locale and the time zone.
    text.Events().FormatShortDate = [](auto) { return std::string("03/04/2025"); };
    text.Events().FormatTime = [](auto) { return std::string("09:30"); };
    std::vector<std::pair<int, std::string>> seen;
    text.Events().OnSetStatusString = [&](int kind, const std::string& s,
                                          const std::string& value) {
        EXPECT_TRUE(value.empty());
        seen.emplace_back(kind, s);
    };

    // Kind 1 has no text of its own but still causes one call with an empty string. Progress is
    // empty as well, because no range is open yet.
    const std::pair<int, const char*> cases[] = {
        {stProgress, ""},
        {stInsertMode, "INS"},
        {stCaretX, "120"},
        {stCaretY, "48"},
        {stDate, "03/04/2025"},
        {stTime, "09:30"},
        {stPage, "3"},
        {stParagraph, "7"},
        {stFontName, "Courier New"},
        {stFileName, "/home/anna/Letters/offer.rtf"},
        {stFolder, "/home/anna/Letters/"},
        {1, ""},
    };
    for (const auto& [kind, expected] : cases) {
        seen.clear();
        text.UpdateStatusText(kind);
        ASSERT_EQ(seen.size(), 1u) << kind;
        EXPECT_EQ(seen[0].first, kind);
        EXPECT_EQ(seen[0].second, expected) << kind;
    }

    text.Options().Inserting = false;
    // Without a gauge handler BeginProgress would open no range and the progress text would stay
    // empty.
    text.Events().OnSetGaugeValue = [](int32_t) {};
    text.BeginProgress(8);  // 12.5 per step
    seen.clear();
    text.UpdateStatusText(stInsertMode);
    text.UpdateStatusText(stProgress);
    EXPECT_EQ(seen[0].second, "");
    // No step has been reported, yet the text already shows 12.5 percent, rounded to 13.
    EXPECT_EQ(seen[1].second, "13%");
}

TEST(Status, DefaultDateFollowsTheClock) {
    // The clock is declared before the text, so it is destroyed after the text that reads it. Day
    // 400 is 5 February 1971 in UTC.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(86400 * 400));
    TRtRTFText text;
    text.SetClock(clock);
    std::string date;
    text.Events().OnSetStatusString = [&](int, const std::string& s, const std::string&) {
        date = s;
    };
    text.UpdateStatusText(stDate);
    const std::string first = date;
    EXPECT_FALSE(first.empty());
    // Forty days is longer than a month, so the month changes too: the UTC date moves to 17 March.
    clock.Advance(std::chrono::hours(24 * 40));
    text.UpdateStatusText(stDate);
    EXPECT_NE(date, first);
}

}  // namespace
}  // namespace lks::richtext

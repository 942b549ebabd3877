/*
 * Checks when a TRtRTFText refuses an edit and what it reports. Protection comes from character
 * styles matched against Options().ProtectedProp, from paragraph flags, from a cell's lock or from
 * a callback, and several options lift it. The tests paint attributes onto lines, set the rules,
 * then edit through InsertChar or DeleteChar or ask IsProtectedAt directly. Refusals show as
 * unchanged text or a returned bool, while OnProtectedChange and OnBeep tell the user side.
 * Attributes exist for the line end as well, so painting a whole line covers its length plus one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using enum TProtectProp;
using enum TOneWrtStyle;
using testing::AddLine;
using testing::AddParagraph;
using testing::AllText;
using testing::SetLineText;

// The width of 8 matters: a character of width 0 counts as invisible, which is a protection rule
// of its own. The matrix sets it to 0 for that case alone.
TAttr Styled(TWrtStyle style, uint16_t tag = 0) {
    TAttr a;
    a.Style = style;
    a.Width = 8;
    a.Tag = tag;
    return a;
}

// Gives characters [from, to) of line the attribute (to = Length + 1 takes the line end).
void Paint(TLine& line, int32_t from, int32_t to, const TAttr& attr) {
    for (int32_t i = from; i < to; ++i) line.Attrs()[i] = attr;
}

enum class Op { Insert, Overwrite, Delete };
// Places relative to the run "RR": at its first character, between its two characters, at the line
// end behind it, and at the start of the second line.
enum class At { Before, Inside, AfterRun, NextLine };

// One row of the matrix. Whether the edit goes through and whether it is reported are separate
// expectations, because a report can come with an edit that is allowed in the end. The defaults
// are no report, a free second line and object deletion switched on.
struct ProtectionCase {
    const char* name;
    TProtectProps props;
    TAttr run;  // attribute of the run "RR" at the end of the first line
    Op op;
    At at;
    bool allowed;
    bool reported = false;  // OnProtectedChange fired
    bool nextLineProtected = false;
    bool objectDeletion = true;
};

// Paragraph 0: line "abRR" whose run RR (and line end) carry the case's attribute, then
// line "cd"; paragraph 1: "ef".
struct ProtectionFixture {
    TRtRTFText text;
    TParagraph* par;
    TLine* first;
    TLine* second;
    std::vector<std::u16string> reports;

    explicit ProtectionFixture(const ProtectionCase& c) {
        par = AddParagraph(text, u"abRR");
        first = par->FirstLine().get();
        second = AddLine(text, *par, u"cd");
        AddParagraph(text, u"ef");
        // Offsets 2 and 3 are the run and 4 is the line end, so the position behind the run
        // carries the attribute as well.
        Paint(*first, 2, 5, c.run);
        // Covers "cd" and its line end, so that the position answering for the end of the first
        // line is protected too.
        if (c.nextLineProtected) Paint(*second, 0, 3, c.run);
        text.Options().ProtectedProp = c.props;
        if (!c.objectDeletion) text.Options().EditOptions.Exclude(TRtEditOption::rtObjectDeletion);
        // The handler holds a pointer to this fixture, so the fixture must stay where it was
        // built; copying or moving it would leave reports going to the old object.
        text.Events().OnProtectedChange = [this](std::u16string_view run, uint16_t) {
            reports.emplace_back(run);
        };
    }

    // Turns the place into a line and offset and performs the edit. InsertChar serves both typing
    // and overwriting; Options().Inserting, set just before the call, selects which one.
    void Run(Op op, At at) {
        TLine* line = at == At::NextLine ? second : first;
        const int32_t offset = at == At::Before     ? 2
                               : at == At::Inside   ? 3
                               : at == At::AfterRun ? 4
                                                    : 0;
        switch (op) {
            case Op::Insert:
                text.Options().Inserting = true;
                text.InsertChar(par, line, u'X', offset);
                break;
            case Op::Overwrite:
                text.Options().Inserting = false;
                text.InsertChar(par, line, u'X', offset);
                break;
            case Op::Delete:
                text.DeleteChar(par, line, offset);
                break;
        }
    }
};

TEST(Protection, Matrix) {
    const TAttr plain = Styled({});
    const TAttr prot = Styled({afsProtected});
    const TAttr marker = Styled({afsIsInsertpoint}, 3);
    const TAttr automatic = Styled({afsAutomatic}, 3);
    const TAttr hidden = Styled({afsHidden});
    const TAttr object = Styled({afsIsObject}, 1);
    TAttr invisible = plain;
    invisible.Width = 0;
    const TProtectProps none;

    // A style protects only if its rule is in the set: the automatic run is free under
    // ppProtected. For typing at the run's first character, ppProtected refuses but
    // ppIsInsertpoint allows, while overwriting or deleting the marker is refused. Behind the run
    // the next line's first character decides, unless ppNoEditAfterProtection is set. Objects need
    // no rule; without rtObjectDeletion they cannot be deleted.
    const ProtectionCase cases[] = {
        {"no rule: insert", none, prot, Op::Insert, At::Inside, true},
        {"no rule: delete", none, prot, Op::Delete, At::Inside, true},
        {"protected: insert before run", {ppProtected}, prot, Op::Insert, At::Before, false, true},
        {"protected: insert inside", {ppProtected}, prot, Op::Insert, At::Inside, false, true},
        {"protected: overwrite", {ppProtected}, prot, Op::Overwrite, At::Before, false, true},
        {"protected: delete", {ppProtected}, prot, Op::Delete, At::Inside, false, true},
        // At the line end the next position answers: free text there lets typing through.
        {"protected: type after run", {ppProtected}, prot, Op::Insert, At::AfterRun, true, true},
        {"protected: after run, next protected",
         {ppProtected},
         prot,
         Op::Insert,
         At::AfterRun,
         false,
         true,
         true},
        {"no edit after protection",
         {ppProtected, ppNoEditAfterProtection},
         prot,
         Op::Insert,
         At::AfterRun,
         false,
         true},
        {"protected: next line start", {ppProtected}, prot, Op::Insert, At::NextLine, true},
        {"marker: insert before", {ppIsInsertpoint}, marker, Op::Insert, At::Before, true},
        {"marker: overwrite", {ppIsInsertpoint}, marker, Op::Overwrite, At::Before, false, true},
        {"marker: delete", {ppIsInsertpoint}, marker, Op::Delete, At::Before, false, true},
        {"automatic: insert", {ppAutomatic}, automatic, Op::Insert, At::Inside, false, true},
        {"automatic without rule", {ppProtected}, automatic, Op::Insert, At::Inside, true},
        {"hidden: insert", {ppHidden}, hidden, Op::Insert, At::Inside, false, true},
        {"invisible: delete", {ppIsInvisible}, invisible, Op::Delete, At::Inside, false, true},
        {"object: delete without object deletion", none, object, Op::Delete, At::Inside, false,
         true, false, false},
        {"object: delete with object deletion", none, object, Op::Delete, At::Inside, true},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, since an allowed edit changes the text and the reports add
        // up.
        ProtectionFixture f(c);
        const std::u16string before = AllText(f.text);
        f.Run(c.op, c.at);
        // Compares the whole text before and after, so the verdict rests on what happened to the
        // text and not on a return value.
        EXPECT_EQ(AllText(f.text) != before, c.allowed) << c.name;
        EXPECT_EQ(!f.reports.empty(), c.reported) << c.name;
    }
}

TEST(Protection, SwitchesAndCallback) {
    struct Case {
        const char* name;
        // A plain function pointer, so the setups below cannot capture; all they change must come
        // through the two arguments.
        void (*setup)(TRtRTFText&, TParagraph&);
        bool allowed;
    };
    // Every row starts from a protected run under ppProtected, and setup then changes one thing.
    // ProtectionCheck has the last word both ways: false frees the protected run, true blocks text
    // that no rule covers. The protected paragraph rows replace the rule set with ppParProtected,
    // so the run's own style no longer counts and only the paragraph flag can refuse. A hidden
    // paragraph is refused even with an empty rule set, until HiddenParagraphsEditable is on.
    const Case cases[] = {
        {"protected run", [](TRtRTFText&, TParagraph&) {}, false},
        {"protection off", [](TRtRTFText& t, TParagraph&) { t.Options().ProtectionOff = true; },
         true},
        {"relaxed", [](TRtRTFText& t, TParagraph&) { t.Options().RelaxProtection = true; }, true},
        {"callback allows",
         [](TRtRTFText& t, TParagraph&) {
             t.Events().ProtectionCheck = [](TParagraph*, TLine*, int32_t) { return false; };
         },
         true},
        {"callback refuses plain text",
         [](TRtRTFText& t, TParagraph&) {
             t.Options().ProtectedProp = {};
             t.Events().ProtectionCheck = [](TParagraph*, TLine*, int32_t) { return true; };
         },
         false},
        {"protected paragraph",
         [](TRtRTFText& t, TParagraph& p) {
             t.Options().ProtectedProp = {ppParProtected};
             p.SetParFlags(p.ParFlags() | kParProtected);
         },
         false},
        {"protected paragraph, relaxed",
         [](TRtRTFText& t, TParagraph& p) {
             t.Options().ProtectedProp = {ppParProtected};
             t.Options().RelaxProtection = true;
             p.SetParFlags(p.ParFlags() | kParProtected);
         },
         true},
        {"hidden paragraph",
         [](TRtRTFText& t, TParagraph& p) {
             t.Options().ProtectedProp = {};
             p.SetParFlags(p.ParFlags() | kParHidden);
         },
         false},
        {"hidden paragraph shown",
         [](TRtRTFText& t, TParagraph& p) {
             t.Options().ProtectedProp = {};
             t.Options().HiddenParagraphsEditable = true;
             p.SetParFlags(p.ParFlags() | kParHidden);
         },
         true},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        TParagraph* par = AddParagraph(text, u"abc");
        Paint(*par->FirstLine(), 0, 4, Styled({afsProtected}));
        text.Options().ProtectedProp = {ppProtected};
        // Runs after the common settings so that a row can override them.
        c.setup(text, *par);
        EXPECT_EQ(text.InsertChar(par, par->FirstLine().get(), u'X', 1), c.allowed) << c.name;
    }
}

// Asks about offset 2, the line end of each two-letter paragraph, where the answer depends on what
// follows and not only on the attribute found there. The rule set is changed between the questions
// while the text stays the same.
TEST(Protection, TextEndAndParagraphEnds) {
    TRtRTFText text;
    TParagraph* p0 = AddParagraph(text, u"ab");
    TParagraph* p1 = AddParagraph(text, u"cd");
    const TAttr prot = Styled({afsProtected});
    Paint(*p0->FirstLine(), 0, 3, prot);
    Paint(*p1->FirstLine(), 0, 3, prot);
    text.Options().ProtectedProp = {ppProtected};
    // The end of the text can always be typed at.
    EXPECT_FALSE(text.IsProtectedAt(p1, p1->FirstLine().get(), 2));
    // The end of a paragraph answers for the next paragraph's start, protected here...
    EXPECT_TRUE(text.IsProtectedAt(p0, p0->FirstLine().get(), 2));
    // ...unless typing between protected paragraphs is allowed.
    text.Options().ProtectedProp.Include(ppInsertBetweenProtectedPar);
    EXPECT_FALSE(text.IsProtectedAt(p0, p0->FirstLine().get(), 2));
    // With no edit after protection even the text end is refused.
    text.Options().ProtectedProp = {ppProtected, ppNoEditAfterProtection};
    EXPECT_TRUE(text.IsProtectedAt(p1, p1->FirstLine().get(), 2));
}

TEST(Protection, ReportedRunJoinsMarkerAndValue) {
    TRtRTFText text;
    TParagraph* par = AddParagraph(text, u"To: MJohn Smith, thanks");
    TLine& line = *par->FirstLine();
    TAttr boldMarker = Styled({afsIsInsertpoint, afsBold}, 7);
    // Index 4 is the marker "M" and 5 to 14 are "John Smith". Both carry tag 7, which makes them
    // one field although their styles differ.
    Paint(line, 4, 5, boldMarker);
    Paint(line, 5, 15, Styled({afsAutomatic}, 7));
    line.Attrs()[8].Style.Include(afsItalic);  // looks do not split a run
    // Only the value is under a rule here; the marker is still reported with it.
    text.Options().ProtectedProp = {ppAutomatic};
    std::u16string reported;
    uint16_t reportedTag = 0;
    text.Events().OnProtectedChange = [&](std::u16string_view run, uint16_t tag) {
        reported = run;
        reportedTag = tag;
    };
    // Offset 10 is the "S", in the middle of the value, so the report has to search back to the
    // marker as well as forward to the comma.
    EXPECT_FALSE(text.InsertChar(par, &line, u'X', 10));
    EXPECT_EQ(reported, u"MJohn Smith");
    EXPECT_EQ(reportedTag, 7);

    // The offset goes in as a place inside the run and comes back changed, here as 15, the index
    // of the comma.
    int32_t offset = 10;
    text.ReportProtectedText(*par, line, false, offset);
    EXPECT_EQ(offset, 15);  // left at the run's end

    // A plain protected run reports tag 0; a whole paragraph its first line.
    Paint(line, 0, 3, Styled({afsProtected}, 9));
    // Set again because the call before moved it. Offset 1 lies in "To:", whose attribute has tag
    // 9, yet the report gives 0.
    offset = 1;
    text.ReportProtectedText(*par, line, false, offset);
    EXPECT_EQ(reported, u"To:");
    EXPECT_EQ(reportedTag, 0);
    text.ReportProtectedText(*par, line, true, offset);
    EXPECT_EQ(reported, u"To: MJohn Smith, thanks");
}

TEST(Protection, ReportedRunStopsAt254Characters) {
    TRtRTFText text;
    TParagraph* par = AddParagraph(text, std::u16string(300, u'p'));
    Paint(*par->FirstLine(), 0, 301, Styled({afsProtected}));
    std::u16string reported;
    text.Events().OnProtectedChange = [&](std::u16string_view run, uint16_t) { reported = run; };
    // The search goes back to the start of the run before the limit counts: the report covers 0 to
    // 253, and the offset is left at 254 although the run goes on to 300.
    int32_t offset = 100;
    text.ReportProtectedText(*par, *par->FirstLine(), false, offset);
    EXPECT_EQ(reported.size(), 254u);
    EXPECT_EQ(offset, 254);
}

// Suppressing the report silences only the event; the answer stays the same, so callers can ask
// without disturbing the user.
TEST(Protection, SuppressedReportStillRefuses) {
    TRtRTFText text;
    TParagraph* par = AddParagraph(text, u"abc");
    Paint(*par->FirstLine(), 0, 4, Styled({afsProtected}));
    text.Options().ProtectedProp = {ppProtected};
    text.Options().SuppressProtectedReport = true;
    int reports = 0;
    text.Events().OnProtectedChange = [&](std::u16string_view, uint16_t) { ++reports; };
    EXPECT_TRUE(text.IsProtectedAt(par, par->FirstLine().get(), 1));
    EXPECT_EQ(reports, 0);
}

TEST(Protection, LockedCellBeepsAndRefuses) {
    TRtRTFText text;
    std::vector<TParProps> cells(2);
    cells[0].Text = u"a";
    cells[1].Text = u"b";
    TParagraph* p = nullptr;
    // The text is still empty, so the row's first cell becomes the first paragraph, which FirstPar
    // returns below.
    text.AppendTableRow(p, cells);
    TParagraph* cell = text.FirstPar();
    int beeps = 0;
    text.Events().OnBeep = [&] { ++beeps; };
    // The two lock values used here differ only in bit 0x10: with it the insertion is refused and
    // beeps, without it the same insertion succeeds.
    text.GetParTable(*cell)->SetCellLock(0xF0);
    EXPECT_FALSE(text.InsertChar(cell, cell->FirstLine().get(), u'x', 0));
    EXPECT_EQ(beeps, 1);
    text.GetParTable(*cell)->SetCellLock(0xE0);
    EXPECT_TRUE(text.InsertChar(cell, cell->FirstLine().get(), u'x', 0));
    // Still 1, as an allowed insertion makes no sound.
    EXPECT_EQ(beeps, 1);
}

}  // namespace
}  // namespace lks::richtext

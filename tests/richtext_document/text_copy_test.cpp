/*
 * Checks how content moves from one rich text engine to another, and how the numbers stored in the
 * text are translated on the way. Paragraphs and characters refer to fonts, colours, tabs, styles,
 * bookmarks, merge fields, tables and objects by number, and those numbers mean something only
 * inside the engine that owns the lists. The tests build a source, copy it by whole assignment,
 * line by line or as a paragraph chain, then look the copied numbers up in the target's lists.
 * Paragraph chains are copied between setting and clearing the copy source, while line copies are
 * driven by the source's cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "richtext/document/class_registry.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/merge_support.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddFieldParagraph;
using testing::AddParagraph;
using testing::AllText;
using testing::DumpChain;
using testing::DumpModel;
using testing::MergedText;

// Smallest object the tests can embed in a text. ClassName has to match the name the fixture
// registers it under.
class Badge : public TRtObject {
  public:
    std::string ClassName() const override { return "TestCopyBadge"; }
};

// Copies source line by line into target; answers how many lines were appended.
int CopyLineByLine(TRtRTFTextIo& target, TRtRTFTextIo& source) {
    // Needs a source with at least one paragraph that has a line, since the first paragraph is
    // used unchecked.
    TParagraph* first = source.FirstPar();
    source.SetCursor({first, first->FirstLine().get(), 0});
    // Starts at 1 because AppendLineFrom also appends the line for which it answers false: false
    // means nothing follows, not that nothing was copied. Three lines give true, true, false, and
    // the count ends at 3.
    int lines = 1;
    while (target.AppendLineFrom(source)) ++lines;
    return lines;
}

class TextCopy : public ::testing::Test {
  protected:
    // Runs before every test of the fixture, so the registration has to bear being repeated within
    // one process.
    void SetUp() override { RegisterClassOnce(ClassInfoOf<Badge>("TestCopyBadge")); }
    TRtRTFTextIo source;
    TRtRTFTextIo target;
};

// Both lists hold names the other lacks, so a merge of the two would show up as a surviving OWN.
TEST_F(TextCopy, AssignReplacesTheMergeFieldListAndKeepsKeys) {
    target.MergeFieldList().AddName("OWN", {});
    AddFieldParagraph(target, u"%{OWN}");
    // No text uses this field. It must arrive all the same, which shows that the list is taken
    // over whole and not rebuilt from the fields found in the text. It also occupies a key ahead
    // of NAME and CITY.
    source.MergeFieldList().AddName("UNUSED", {});
    AddFieldParagraph(source, u"Dear %{NAME} of %{CITY}");
    target.Assign(source);
    // Key 0 is the answer for a name that is not in the list.
    EXPECT_EQ(target.MergeFieldList().FindKeyByName("OWN"), 0);
    for (const char* name : {"UNUSED", "NAME", "CITY"})
        EXPECT_EQ(target.MergeFieldList().FindKeyByName(name),
                  source.MergeFieldList().FindKeyByName(name));
    EXPECT_EQ(DumpChain(target.FirstPar()), DumpChain(source.FirstPar()));
}

// The same view option on the target gives two results: Assign ignores it and keeps the marker,
// while a line copy filters by it.
TEST_F(TextCopy, AssignKeepsHiddenMarkersLineCopiesDropThem) {
    AddFieldParagraph(source, u"a%{F}b");
    target.Options().ViewOptions = TRtRTFTextIo::kViewHideInsertPoints;
    target.Assign(source);
    EXPECT_EQ(MergedText(target), u"a%b");

    TRtRTFTextIo lines;
    lines.Options().ViewOptions = TRtRTFTextIo::kViewHideInsertPoints;
    CopyLineByLine(lines, source);
    EXPECT_EQ(MergedText(lines), u"ab");

    // Hidden automatic text is left out of line copies as well.
    source.SetOnMailMergeGetText(
        [](const std::string&, TRtMMInsertTextContents& c) { c.Value = "v"; });
    // Merging puts "v" behind the marker in the source. The line copy below then drops the value
    // but keeps the marker, the reverse of the case above.
    source.MergeText();
    TRtRTFTextIo noValues;
    noValues.Options().ViewOptions = TRtRTFTextIo::kViewHideAutomaticText;
    CopyLineByLine(noValues, source);
    EXPECT_EQ(MergedText(noValues), u"a%b");
}

TEST_F(TextCopy, LineCopiesMapFieldsByName) {
    target.MergeFieldList().AddName("CITY", {});
    target.MergeFieldList().AddName("OTHER", {});
    TParagraph* p = AddFieldParagraph(source, u"%{NAME} in %{city}");
    testing::AddLine(source, *p, u"second line");
    AddParagraph(source, u"last");
    // Two lines from the first paragraph and one from the last.
    EXPECT_EQ(CopyLineByLine(target, source), 3);
    EXPECT_EQ(AllText(target), u"% in %second line|last");
    // "city" finds CITY ignoring case; NAME is added under a new key.
    const TLine& line = *target.FirstPar()->FirstLine();
    // In "% in %" the markers sit at positions 0 and 5, and their tags hold the merge field keys.
    EXPECT_EQ(line.Attrs()[0].Tag, target.MergeFieldList().FindKeyByName("NAME"));
    EXPECT_EQ(line.Attrs()[5].Tag, target.MergeFieldList().FindKeyByName("CITY"));
    // NAME is the source's first field but comes after CITY and OTHER in the target, so a tag
    // copied unchanged would point to the wrong field.
    EXPECT_NE(target.MergeFieldList().FindKeyByName("NAME"),
              source.MergeFieldList().FindKeyByName("NAME"));
    // The paragraph copied line by line is whole again: its first line continues.
    EXPECT_EQ(testing::ParagraphText(target, 0), u"% in %second line");
}

// A bookmark's tag is its index in the engine's name list. The copy looks the name up in the
// target and appends it when absent: tag 1 "Sign" becomes 0, tag 0 "Intro" becomes 1, and tag 7
// becomes 2.
TEST_F(TextCopy, BookmarksAreMappedByName) {
    source.Bookmarks() = {"Intro", "Sign"};
    TParagraph* p = AddParagraph(source, u"abcd");
    const auto mark = [p](int index, uint16_t tag) {
        TAttr& a = p->FirstLine()->Attrs()[static_cast<std::size_t>(index)];
        a.Style.Include(TOneWrtStyle::afsBookmark);
        a.Tag = tag;
    };
    mark(0, 1);  // "Sign"
    mark(1, 0);  // "Intro"
    mark(2, 7);  // a tag without a name is named as the writer names it
    target.Bookmarks() = {"Sign"};
    CopyLineByLine(target, source);
    const TLine& line = *target.FirstPar()->FirstLine();
    EXPECT_EQ(target.Bookmarks(), (std::vector<std::string>{"Sign", "Intro", "BM7"}));
    EXPECT_EQ(line.Attrs()[0].Tag, 0);
    EXPECT_EQ(line.Attrs()[1].Tag, 1);
    EXPECT_EQ(line.Attrs()[2].Tag, 2);
    EXPECT_EQ(line.Attrs()[3].Tag, 0);  // not a bookmark: left alone

    // A whole copy names its bookmarks as the source does.
    TRtRTFTextIo whole;
    whole.Assign(source);
    // The names come in the order the text first uses them, not in the order of the source's list,
    // so even a whole assignment renumbers: "Sign" goes from 1 to 0.
    EXPECT_EQ(whole.Bookmarks(), (std::vector<std::string>{"Sign", "Intro", "BM7"}));
    EXPECT_EQ(whole.FirstPar()->FirstLine()->Attrs()[0].Tag, 0);
}

// Separates what belongs to the paragraph's look, which is copied, from its protection and id,
// which are reset.
TEST_F(TextCopy, CopiedParagraphsLoseProtectionAndIdAndMapFonts) {
    source.Header().Fonts().FontNames()[3] = "Serif";
    TParagraph* p = AddParagraph(source, u"abc");
    p->SetParFlags(p->ParFlags() | kParProtected);
    p->SetParId(77);
    p->SetIndentLeft(360);
    p->SetSpaceAfter(120);
    p->FirstLine()->Attrs()[0].FontNr = 3;
    p->FirstLine()->Attrs()[1].FontNr = 150;  // out of the table
    p->Border().Flags = kBorderPresent | kBorderCell | kBorderTop;
    // Only the second paragraph carries the break, so the checks below also catch a flag leaking
    // into its neighbour.
    TParagraph* pageBreakPar = AddParagraph(source, u"next page");
    pageBreakPar->SetParFlags(pageBreakPar->ParFlags() | kParPageBreak);
    target.Header().Fonts().FontNames()[0] = "Sans";
    target.Assign(source);
    EXPECT_EQ(target.FirstPar()->Border(), p->Border());
    EXPECT_TRUE(target.FirstPar()->Next()->HasFlag(kParPageBreak));
    EXPECT_FALSE(target.FirstPar()->HasFlag(kParPageBreak));
    const TParagraph& copy = *target.FirstPar();
    EXPECT_FALSE(copy.HasFlag(kParProtected));
    EXPECT_EQ(copy.ParId(), 0);
    EXPECT_EQ(copy.IndentLeft(), 360);
    EXPECT_EQ(copy.SpaceAfter(), 120);
    // Used as a lookup: the copy has already added "Serif", and adding it again must give the same
    // number for the check to hold.
    const int serif = target.Header().AddFontName("Serif");
    EXPECT_EQ(copy.FirstLine()->Attrs()[0].FontNr, serif);
    // A font number without a table entry falls back to 0.
    EXPECT_EQ(copy.FirstLine()->Attrs()[1].FontNr, 0);
}

// The source entries sit at numbers such as 5 and 20 that need not match the target's, so each
// check goes through the number in the copy to the value behind it.
TEST_F(TextCopy, TabsColoursAndNumberingAreTranslated) {
    source.Header().TabPositions()[5] = 1440;
    source.Header().TabKinds()[5] = tkRight;
    source.Header().ColorTable().Entries()[20] = {10, 20, 30, true};
    source.NumberStyles().FindOrAddStyle(MakeNumberStyle(TRtNumberStyle::wp_1, u"(", u")", 360));
    TParagraph* p = AddParagraph(source, u"x");
    p->TabSet().Include(5);
    p->SetShadingColor(20);
    p->SetNumberStyle(1);
    target.Options().ViewOptions = TRtRTFTextIo::kViewMarkColors;
    target.Options().ColorMode256 = true;
    target.Header().TabPositions()[0] = 720;  // entry 0 taken: the stop goes elsewhere
    // Takes up a style in the target first, so that the source's number 1 cannot be relied on to
    // mean the same style there.
    target.NumberStyles().FindOrAddStyle(MakeNumberStyle(TRtNumberStyle::wp_bullet, u"", u"", 0));
    // Names the engine whose lists the paragraph's numbers refer to. It is cleared straight after
    // the copy so that later work on the target is not tied to this source.
    target.SetCopySource(&source);
    target.AppendParagraphsFrom(source.FirstPar(), nullptr);
    target.SetCopySource(nullptr);
    const TParagraph& copy = *target.FirstPar();
    int32_t position = 1440;
    const int tab = target.Header().FindTabStopAt(position, tkRight);
    ASSERT_GE(tab, 0);
    // The tab set holds one bit per entry of the tab table. Comparing the whole set also proves
    // that the source's bit 5 was not left behind as an extra stop.
    EXPECT_EQ(copy.TabSet(), TTabSet::FromBits(uint64_t{1} << tab));
    const ColorEntry& shade = target.Header().ColorTable().Entries()[copy.ShadingColor()];
    EXPECT_EQ((std::array<int, 3>{shade.Red, shade.Green, shade.Blue}),
              (std::array<int, 3>{10, 20, 30}));
    NumberStyleRec style;
    ASSERT_TRUE(target.NumberStyles().GetItem(nullptr, &style, copy.NumberStyle()));
    EXPECT_EQ(style.TextBefore, u"(");
}

TEST_F(TextCopy, ObjectsAreCopiedWithNewIds) {
    TParagraph* p = AddParagraph(source, u"a?b");
    auto badge = std::make_shared<Badge>();
    badge->SetWidthTW(400);
    TTextObj* inLine = source.AddTextObject(badge);
    inLine->Width = 400;
    source.AddTextObject(std::make_shared<Badge>());  // spends an id in the target's order
    testing::PlaceObject(*p->FirstLine(), 1, *inLine);
    TTextObj* anchored = source.AddTextObject(std::make_shared<Badge>());
    anchored->ObjMode = omParagraph;
    // The anchor is a paragraph index. The target already has one paragraph, so index 0 must
    // become 1 in the copy.
    anchored->ObjAnchor = 0;
    anchored->XOffset = 55;
    anchored->ExtraText = "extra";
    target.AddTextObject(std::make_shared<Badge>());  // the target's own object keeps id 1
    AddParagraph(target, u"own");
    target.SetCopySource(&source);
    target.AppendParagraphsFrom(source.FirstPar(), nullptr);
    target.SetCopySource(nullptr);
    // The target's own object plus two copies. The source's middle object is neither placed in the
    // text nor anchored, and does not come along.
    ASSERT_EQ(target.TextObjects().size(), 3u);
    const TLine& line = *target.FirstPar()->Next()->FirstLine();
    const TTextObj* copied = target.FindTextObject(line.Attrs()[1].Tag);
    ASSERT_NE(copied, nullptr);
    // The copy is a separate instance that belongs to the target; sharing the badge would tie two
    // engines to one object.
    EXPECT_NE(copied->Object, badge);
    EXPECT_EQ(copied->Object->WidthTW(), 400);
    EXPECT_EQ(copied->Object->OwnerText(), &target);
    const TTextObj& anchorCopy = target.TextObjects().back();
    EXPECT_EQ(anchorCopy.ObjMode, omParagraph);
    EXPECT_EQ(anchorCopy.ObjAnchor, 1);
    EXPECT_EQ(anchorCopy.XOffset, 55);
    EXPECT_EQ(anchorCopy.ExtraText, "extra");
}

// A table row is copied as a unit, although its cells are separate paragraphs linked by the left
// and right flags.
TEST_F(TextCopy, TableRowsAndCellData) {
    AddParagraph(source, u"before");
    const int32_t table = source.AddTable("T1", 108, 0, 0);
    TParagraph* a = AddParagraph(source, u"a");
    TParagraph* b = AddParagraph(source, u"b");
    AddParagraph(source, u"after");
    a->SetParFlags(a->ParFlags() | (kParTableCell | kParCellHasRight));
    b->SetParFlags(b->ParFlags() | (kParTableCell | kParCellHasLeft));
    b->SetSpaceAfter(200);
    a->SetSpaceAfter(200);
    for (TParagraph* cell : {a, b}) {
        TParObjectTable* data = source.GetParTable(*cell);
        data->SetCellWidth(cell == a ? 100 : 155);
        data->SetCellLeft(cell == a ? 0 : 100);
        data->SetCellName(cell == a ? "A1" : "B1");
        data->SetTableId(table);
    }
    // From a row's first cell at its first line the whole row comes.
    source.SetCursor({a, a->FirstLine().get(), 0});
    EXPECT_TRUE(target.AppendLineFrom(source));
    EXPECT_EQ(AllText(target), u"a|b");
    // The cursor has passed both cells, so the next call goes on with "after" and does not copy
    // "b" twice.
    EXPECT_EQ(source.Cursor().Par, b->Next().get());
    const TParagraph* ca = target.FirstPar();
    const TParagraph* cb = ca->Next().get();
    // The spacing of 200 set on the source cells is dropped in the row copy.
    EXPECT_EQ(ca->SpaceAfter(), 0);
    const TParObjectTable* da = TRtRTFText::CellDataOf(*ca);
    const TParObjectTable* db = TRtRTFText::CellDataOf(*cb);
    ASSERT_TRUE(da && db);
    EXPECT_EQ(da->CellWidth(), 100);
    EXPECT_EQ(db->CellWidth(), 155);
    EXPECT_EQ(db->CellLeft(), 100);
    EXPECT_EQ(db->CellName(), "B1");
    std::string name;
    // Table ids are compared by the name behind them, since the id is only valid in its own
    // engine's list.
    ASSERT_TRUE(target.TableList().GetItem(&name, nullptr, db->TableId()));
    EXPECT_EQ(name, "T1");
    // False although "after" is appended, because it was the last line.
    EXPECT_FALSE(target.AppendLineFrom(source));
    EXPECT_EQ(AllText(target), u"a|b|after");
}

TEST_F(TextCopy, AssignCopiesHeaderFooterAndPageSetupUnlessIgnored) {
    AddParagraph(source, u"body");
    source.Header().SetLeftMargin(999);
    TRtSpecialTextProperty* header = source.GetHeaderFooter(hfAllPages, true);
    header->SetText(source.NewStandaloneParagraph(8));
    testing::SetLineText(source, *header->FirstPar()->FirstLine(), u"head");
    source.GetHeaderFooter(hfFirstPage, false);  // empty: not copied
    target.Assign(source);
    ASSERT_EQ(target.GetHeaderFooterCount(), 1);
    EXPECT_EQ(target.GetHeaderFooterText(0)->IsHeader(), 1);
    EXPECT_EQ(DumpChain(target.GetHeaderFooterText(0)->FirstPar()), DumpChain(header->FirstPar()));
    EXPECT_EQ(target.Header().LeftMargin(), 999);

    TRtRTFTextIo ignoring;
    // The load options are read from the receiving engine, so the same source can be assigned with
    // or without its page setup.
    ignoring.Header().SetLoadOptions(
        {TOneLoadOption::loIgnoreHeaderFooter, TOneLoadOption::loIgnorePageSize});
    ignoring.Assign(source);
    EXPECT_EQ(ignoring.GetHeaderFooterCount(), 0);
    EXPECT_NE(ignoring.Header().LeftMargin(), 999);
    EXPECT_EQ(AllText(ignoring), u"body");
}

TEST_F(TextCopy, HeaderFooterTextsThroughATemporaryEngine) {
    AddParagraph(source, u"body");
    TRtRTFTextIo scratch;
    AddParagraph(scratch, u"footer text");
    // The header flag comes first and the page range second here, the other way round from
    // GetHeaderFooter and FindHeaderFooter.
    source.SetHeaderFooterFrom(false, hfAllPages, &scratch);
    TRtRTFTextIo back;
    source.CopyHeaderFooterTo(false, hfAllPages, back);
    EXPECT_EQ(AllText(back), u"footer text");
    EXPECT_EQ(AllText(source), u"body");
    // Without a source the text is emptied.
    source.SetHeaderFooterFrom(false, hfAllPages, nullptr);
    // The footer entry itself stays in place; only its text is gone, so the lookup still finds it.
    EXPECT_TRUE(source.FindHeaderFooter(hfAllPages, false)->IsEmpty());

    // Another locked text refuses the copy.
    source.SetHeaderFooterFrom(true, hfAllPages, &scratch);
    // The lock is on the first-page header while the copy asks for the all-pages one: a lock on
    // any other header or footer text is enough to refuse.
    source.GetHeaderFooter(hfFirstPage, true)->SetLocked(kHFLocked);
    try {
        source.CopyHeaderFooterTo(true, hfAllPages, back);
        FAIL();
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Editor is already locked!");
    }
    // The failed copy must not leave the receiving engine bound to the source.
    EXPECT_EQ(back.CopySource(), nullptr);
}

// The type is checked before the target is touched, so its old text survives the exception.
TEST_F(TextCopy, AssigningAnotherKindThrows) {
    class Other : public TPersistent {
        std::string ClassName() const override { return "TOther"; }
    } other;
    AddParagraph(target, u"kept");
    EXPECT_THROW(target.Assign(other), std::invalid_argument);
    EXPECT_EQ(AllText(target), u"kept");
}

}  // namespace
}  // namespace lks::richtext

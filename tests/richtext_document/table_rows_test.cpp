/*
 * Checks how a table row is appended from a list of cell descriptions and how cell records are
 * attached to paragraphs. AppendTableRow turns each description into a paragraph with row flags,
 * width, text, attributes and borders; it moves the caller's paragraph pointer to the last new
 * cell and fills in object data in the list. The tests then read the paragraph chain and the
 * records back. The last tests cover the object chain on a paragraph, where a cell record can
 * share room with a band, and the text's pointer to the current cell record, which must not
 * outlive that record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;
using testing::AllText;

// Cells beyond the end of the widths list keep the default width of TParProps, which the row code
// shares out evenly.
std::vector<TParProps> Cells(std::vector<std::u16string> texts, std::vector<int> widths = {}) {
    std::vector<TParProps> cells(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        cells[i].Text = texts[i];
        if (i < widths.size()) cells[i].CellWidth = static_cast<uint8_t>(widths[i]);
    }
    return cells;
}

std::vector<std::pair<int, int>> Geometry(TRtRTFText& text, TParagraph* first, int n) {
    std::vector<std::pair<int, int>> g;
    // GetParTable creates a record for a paragraph that has none, so n must not run past the cells
    // of the row; reading would otherwise change the text.
    for (TParagraph* p = first; p != nullptr && n-- > 0; p = p->Next().get()) {
        const TParObjectTable* cell = text.GetParTable(*p);
        g.emplace_back(cell->CellLeft(), cell->CellWidth());
    }
    return g;
}

TEST(TableRows, CellWidths) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        int cells;
        bool keep;
        std::vector<std::pair<int, int>> expected;  // (left, width)
    };
    // A full row is 255 units. Even widths are rounded and the last cell takes what is left: four
    // cells give 64, 64, 64 and 63. Given widths are followed up to the last cell, which is
    // stretched or cut to end on 255, as in 200 + 55, unless KeepCellWidths leaves it as given.
    const Case cases[] = {
        {"3 even", {}, 3, false, {{0, 85}, {85, 85}, {170, 85}}},
        {"4 even", {}, 4, false, {{0, 64}, {64, 64}, {128, 64}, {192, 63}}},
        {"2 even", {}, 2, false, {{0, 128}, {128, 127}}},
        {"1 cell", {}, 1, false, {{0, 255}}},
        {"given, last widened", {100, 100}, 2, false, {{0, 100}, {100, 155}}},
        {"given, kept", {100, 100}, 2, true, {{0, 100}, {100, 100}}},
        {"given, too wide", {200, 100}, 2, false, {{0, 200}, {200, 55}}},
    };
    for (const auto& c : cases) {
        TRtRTFText text;
        text.Options().KeepCellWidths = c.keep;
        std::vector<std::u16string> texts(c.cells, u"x");
        auto cells = Cells(texts, c.widths);
        TParagraph* p = text.FirstPar();
        text.AppendTableRow(p, cells);
        EXPECT_EQ(Geometry(text, text.FirstPar(), c.cells), c.expected) << c.name;
    }
}

TEST(TableRows, RowFlagsTextAndTableId) {
    TRtRTFText text;
    AddParagraph(text, u"Before the table");
    // The row is not told which table it belongs to; its cells take the id of the table added here
    // beforehand.
    const int32_t table = text.AddTable("Prices", 108, 0, 0);
    auto cells = Cells({u"Item", u"Qty", u"Price"});
    cells[1].CellName = "qty";
    cells[1].CellCommand = "sum";
    cells[1].CellFormat = 3;
    TParagraph* p = text.FirstPar();
    // The return value is the building flag as it stood before the call, not a sign of success, so
    // false is the normal answer here.
    const bool previous = text.AppendTableRow(p, cells);
    EXPECT_FALSE(previous);
    EXPECT_FALSE(text.Building());
    EXPECT_EQ(AllText(text), u"Before the table|Item|Qty|Price");
    TParagraph* first = text.FirstPar()->Next().get();
    // Whole flag words are compared: the first cell lacks the left flag and the last one lacks the
    // right flag, which is how the row is delimited.
    const uint32_t expected[] = {
        kParTableCell | kParNeedsFormat | kParCellHasRight,
        kParTableCell | kParNeedsFormat | kParCellHasRight | kParCellHasLeft,
        kParTableCell | kParNeedsFormat | kParCellHasLeft};
    TParagraph* cell = first;
    for (uint32_t flags : expected) {
        EXPECT_EQ(cell->ParFlags(), flags);
        EXPECT_TRUE(cell->TabSet().Empty());
        EXPECT_EQ(text.GetParTable(*cell)->TableId(), table);
        cell = cell->Next().get();
    }
    // The pointer is passed by reference and moves on to the last new cell, so a caller can append
    // the next row from there.
    EXPECT_EQ(p, text.ParagraphAt(3));  // p ends on the last cell
    const TParObjectTable* qty = text.GetParTable(*first->Next());
    EXPECT_EQ(qty->CellName(), "qty");
    EXPECT_EQ(qty->CellCommand(), "sum");
    EXPECT_EQ(qty->CellFormat(), 3);
    EXPECT_EQ(first->ParIndex(), 1);
    EXPECT_EQ(first->Next()->ParIndex(), 2);
}

TEST(TableRows, EmptyTextReusesItsParagraphAndAnEmptyFirstCellHoldsABlank) {
    TRtRTFText text;
    TParagraph* original = text.FirstPar();
    auto cells = Cells({u"", u""});
    // A null position is accepted for a new text, whose single paragraph becomes the first cell
    // instead of staying in front of the table.
    TParagraph* p = nullptr;
    text.AppendTableRow(p, cells);
    EXPECT_EQ(text.FirstPar(), original);
    // The empty first cell is given a blank, while the empty second cell stays empty.
    EXPECT_EQ(AllText(text), u" |");
    EXPECT_TRUE(original->IsTableCell());
}

TEST(TableRows, SecondRowFollowsTheWholeFirstRow) {
    TRtRTFText text;
    auto row1 = Cells({u"a", u"b", u"c"});
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, row1);
    auto row2 = Cells({u"d", u"e"});
    // Starting from "a", the new row must not land in the middle of the first one, which would
    // read "a|d|e|b|c".
    TParagraph* start = text.FirstPar();  // a cell of the first row
    text.AppendTableRow(start, row2);
    EXPECT_EQ(AllText(text), u"a|b|c|d|e");
    EXPECT_EQ(start->FirstLine()->Text(), u"e");
    // Each row is delimited by its flags.
    TParagraph* d = text.ParagraphAt(3);
    // "c" has no right flag and "d" has no left flag; this pair of missing flags is the row
    // boundary, since the cells simply follow each other.
    EXPECT_FALSE(d->HasFlag(kParCellHasLeft));
    EXPECT_FALSE(text.ParagraphAt(2)->HasFlag(kParCellHasRight));
}

TEST(TableRows, CellPropertiesWithAndWithoutMask) {
    TRtRTFText text;
    auto cells = Cells({u"masked", u"copied"});
    for (auto& c : cells) {
        c.IndentFirst = 10;
        c.IndentLeft = 20;
        c.IndentRight = 30;
        c.SpaceBefore = 40;
        c.SpaceAfter = 50;
        c.LineSpacing = 60;
        c.Alignment = TParAlign::paralRight;
        c.ShadingValue = 7;
        c.ShadingColor = 8;
        // The value packs two things: border flags in the low 16 bits and the width above them, so
        // 9 shifted by 16 arrives as a width of 9.
        c.BorderFlags = kBorderPresent | kBorderTop | (9u << 16);
        c.TabPositions[0] = 1440;
    }
    // With kPropsByMask set, just the properties named in the mask are taken. IndentFirst is 10
    // but not named, so it stays 0 in the paragraph.
    cells[0].ValidMask = kPropsByMask | kPropsLeftIndent | kPropsAlignment | kPropsTabStops |
                         kPropsProtection | kPropsPageBreak;
    cells[0].Protected = true;
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);

    const TParagraph* masked = text.FirstPar();
    EXPECT_EQ(masked->IndentLeft(), 20);
    EXPECT_EQ(masked->IndentFirst(), 0);
    EXPECT_EQ(masked->Alignment(), TParAlign::paralRight);
    EXPECT_TRUE(masked->HasFlag(kParProtected));
    // The test sets no page break value besides the mask; naming the property is enough, whereas
    // protection is given a value as well.
    EXPECT_TRUE(masked->HasFlag(kParPageBreak));
    EXPECT_EQ(masked->TabSet().Count(), 1);

    // Without a mask, a fixed set of properties is copied, and space after and tab stops are not
    // among them.
    const TParagraph* copied = masked->Next().get();
    EXPECT_EQ(copied->IndentFirst(), 10);
    EXPECT_EQ(copied->IndentLeft(), 20);
    EXPECT_EQ(copied->IndentRight(), 30);
    EXPECT_EQ(copied->SpaceBefore(), 40);
    EXPECT_EQ(copied->SpaceAfter(), 0);  // not taken by cells
    EXPECT_EQ(copied->LineSpacing(), 60);
    EXPECT_EQ(copied->Alignment(), TParAlign::paralRight);
    EXPECT_EQ(copied->ShadingValue(), 7);
    EXPECT_EQ(copied->ShadingColor(), 8);
    EXPECT_EQ(copied->Border().Flags, kBorderPresent | kBorderTop);
    EXPECT_EQ(copied->Border().Width, 9);
    EXPECT_TRUE(copied->TabSet().Empty());  // nor the tab stops
}

TEST(TableRows, CellAttributes) {
    TRtRTFText text;
    auto cells = Cells({u"ab", u"cd"});
    // Attr applies to the whole cell, while Attrs gives one entry per character.
    cells[0].Attr.FontNr = 2;
    TAttr x, y;
    x.Tag = 11;
    y.Tag = 12;
    cells[1].Attrs = {x, y};
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    const TLine& first = *text.FirstPar()->FirstLine();
    EXPECT_EQ(first.Attrs()[0].FontNr, 2);
    // Index 2 is the position behind "ab"; it needs the attribute too, because it describes the
    // line end.
    EXPECT_EQ(first.Attrs()[2].FontNr, 2);  // the line end too
    EXPECT_EQ(text.FirstPar()->EndAttr().FontNr, 2);
    const TLine& second = *text.FirstPar()->Next()->FirstLine();
    EXPECT_EQ(second.Attrs()[0].Tag, 11);
    EXPECT_EQ(second.Attrs()[1].Tag, 12);
    // With attributes per character, the paragraph end takes the first one, 11, not the last.
    EXPECT_EQ(text.FirstPar()->Next()->EndAttr().Tag, 11);
}

class Picture : public TRtObjectBase {
  public:
    std::string ClassName() const override { return "TestPicture"; }
    int32_t GetNaturalWidth() override { return 2000; }
    int32_t GetNaturalHeight() override { return 1000; }
};

TEST(TableRows, ObjectCell) {
    TRtRTFText text;
    // A cell with an object ignores its text and holds one placeholder character instead.
    auto cells = Cells({u"ignored", u"text"});
    auto picture = std::make_shared<Picture>();
    cells[0].Object = picture;
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    // The cell list is also an output: the call stores the created text object in it, with the
    // size taken from the picture's natural size.
    ASSERT_NE(cells[0].TextObject, nullptr);
    EXPECT_EQ(cells[0].TextObject->Object, picture);
    EXPECT_EQ(cells[0].TextObject->Width, 2000);
    EXPECT_EQ(cells[0].TextObject->Height, 1000);
    EXPECT_TRUE(picture->SizeSet());
    const TLine& line = *text.FirstPar()->FirstLine();
    EXPECT_EQ(line.Text(), std::u16string(1, kObjectChar));
    EXPECT_TRUE(line.Attrs()[0].Style.Contains(TOneWrtStyle::afsIsObject));
    // The character's Tag holds the id of the text object, which is the link from the text to the
    // picture.
    EXPECT_EQ(line.Attrs()[0].Tag, cells[0].TextObject->Id);
}

class RecordingText : public TRtRTFText {
  public:
    // Replaces the saving of undo data by a log, so the tests see the order and kinds of the
    // calls. The stored pointers are valid only as long as the paragraphs exist.
    void SaveUndo(TParagraph* par, uint8_t internalKind, uint8_t reportedKind) override {
        steps.push_back({internalKind, reportedKind, par});
    }
    struct Step {
        int internal, reported;
        TParagraph* par;
    };
    std::vector<Step> steps;
};

TEST(TableRows, UndoStepsWhenRecordingRows) {
    RecordingText text;
    text.Options().UndoForRows = true;
    auto cells = Cells({u"a", u"b"});
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    ASSERT_EQ(text.steps.size(), 2u);
    // There is one step per cell: the first cell changes an existing paragraph, the second adds
    // one, and both are reported under the same kind.
    EXPECT_EQ(text.steps[0].internal, 1);  // the reused paragraph is saved first
    EXPECT_EQ(text.steps[1].internal, 8);  // a paragraph was inserted
    EXPECT_EQ(text.steps[0].reported, 2);
    EXPECT_EQ(text.steps[1].reported, 2);
    EXPECT_EQ(text.steps[1].par, text.FirstPar()->Next().get());

    RecordingText quiet;
    auto more = Cells({u"a"});
    TParagraph* q = quiet.FirstPar();
    quiet.AppendTableRow(q, more);
    // Without UndoForRows, appending a row leaves no undo step at all.
    EXPECT_TRUE(quiet.steps.empty());
}

TEST(TableRows, BuildingFlagIsRestored) {
    TRtRTFText text;
    auto cells = Cells({u"a"});
    TParagraph* p = text.FirstPar();
    EXPECT_FALSE(text.AppendTableRow(p, cells));
    EXPECT_FALSE(text.Building());
}

class Band : public TParBandObject {
  public:
    void BandOp0() override {}
    void GetBandText(std::string& text) override { text = "band"; }
    void BandOp2() override {}
};

TEST(ParObjects, BandNeedsItsFlags) {
    TRtRTFText text;
    TParagraph& p = *text.FirstPar();
    p.SetParObjects(std::make_unique<Band>());
    // Attaching the object is not enough: a band is found only if the paragraph carries a merge
    // start or merge end flag, and either one will do.
    EXPECT_EQ(text.GetParBand(p), nullptr);
    p.SetParFlags(p.ParFlags() | kParMergeStart);
    ASSERT_NE(text.GetParBand(p), nullptr);
    std::string s;
    text.GetParBand(p)->GetBandText(s);
    EXPECT_EQ(s, "band");
    p.SetParFlags(kParMergeEnd);
    EXPECT_NE(text.GetParBand(p), nullptr);
}

TEST(ParObjects, CellDataGoesToTheHeadAndIsFoundAgain) {
    TRtRTFText text;
    TParagraph& p = *text.FirstPar();
    p.SetParObjects(std::make_unique<Band>());
    // The first call creates the record and puts it in front of the band, which stays reachable as
    // the next object in the chain.
    TParObjectTable* cell = text.GetParTable(p);
    EXPECT_EQ(p.ParObjects().get(), cell);
    EXPECT_NE(dynamic_cast<Band*>(cell->Next().get()), nullptr);
    EXPECT_EQ(text.GetParTable(p), cell);
    EXPECT_EQ(text.CurrentCellData(), cell);
    // Freeing the objects also resets the text's pointer to the current cell record, which would
    // otherwise refer to freed memory.
    text.FreeParObjects(p);
    EXPECT_EQ(p.ParObjects(), nullptr);
    EXPECT_EQ(text.CurrentCellData(), nullptr);
}

TEST(ParObjects, DeletingACellForgetsItsCellData) {
    TRtRTFText text;
    AddParagraph(text, u"a");
    TParagraph* cellPar = AddParagraph(text, u"b");
    text.GetParTable(*cellPar);
    text.DeleteParagraph(cellPar);
    // Deleting the paragraph frees its record too, so the same pointer has to be reset on this
    // path as well.
    EXPECT_EQ(text.CurrentCellData(), nullptr);
}

}  // namespace
}  // namespace lks::richtext

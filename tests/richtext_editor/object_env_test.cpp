#include "richtext/editor/object_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "richtext/document/form_controls.h"
#include "richtext/document/text_fields.h"
#include "richtext/editor/frame_geometry.h"
#include "tests/richtext_editor/text_input_support.h"

namespace lks::richtext {
namespace {

using testing::InputEngine;

std::shared_ptr<TRtObject> Box(int32_t width, int32_t height) {
    auto object = std::make_shared<TRtObject>();
    object->SetWidthTW(width);
    object->SetHeightTW(height);
    return object;
}

// A white bitmap of width by height pixels.
std::shared_ptr<TRtOImage> Picture(int32_t width, int32_t height, char shade = '\xff') {
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    auto picture = std::make_shared<TRtOImage>();
    picture->SetBitmapFile(
        BitmapFileFromDdb(std::string(static_cast<std::size_t>(rowBytes * height), shade), width,
                          height, 24, rowBytes));
    return picture;
}

class ObjectEnvTest : public ::testing::Test {
  protected:
    ObjectEnvTest() { engine.Load(u"abc|def"); }

    // The text with '#' for each object character.
    std::string Text() const {
        std::string out;
        for (char16_t c : engine.Dump()) out += c == kObjectChar ? '#' : static_cast<char>(c);
        return out;
    }
    TTextObj* Record(uint16_t id) { return engine.text.FindTextObject(id); }

    InputEngine engine;
    TRtObjectEnv env{engine.text};
};

TEST_F(ObjectEnvTest, ObjectsTooLargeForTheTextAreaAreScaledDownWithTheirProportions) {
    const TTextHeader& h = engine.text.Header();
    const int32_t areaWidth = h.PageWidth() - h.LeftMargin() - h.RightMargin();
    const int32_t areaHeight = h.PageHeight() - h.TopMargin() - h.BottomMargin();
    ASSERT_EQ(areaWidth, 1000);
    struct Case {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {500, 250, 500, 250},                     // fits
        {1000, 400, 1000, 400},                   // exactly as wide as the area
        {4000, 1000, 1000, 250},                  // wider: the area's width
        {3000, 1001, 1000, 334},                  // rounded
        {500, 2 * areaHeight, 250, areaHeight},   // taller: the area's height
        {2000, 4 * areaHeight, 500, areaHeight},  // both: width first, then height
    };
    for (const Case& c : cases) {
        const uint16_t id = env.InsertObject(Box(c.width, c.height));
        ASSERT_NE(id, 0);
        EXPECT_EQ(Record(id)->Width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(Record(id)->Height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(Record(id)->Object->WidthTW(), c.expectedWidth);
        EXPECT_EQ(Record(id)->ObjMode, omInLine);
    }
}

TEST_F(ObjectEnvTest, APictureWiderThanTheTextAreaIsInsertedAtTheCaretScaledToFit) {
    engine.Place({0, 1});
    // 192 pixels at 96 per inch: 2880 twips, almost three times the area.
    const uint16_t id = env.InsertObject(Picture(192, 96));
    ASSERT_NE(id, 0);
    EXPECT_EQ(Text(), "a#bc|def");
    EXPECT_EQ(Record(id)->Width, 1000);
    EXPECT_EQ(Record(id)->Height, 500);
    // The character carries the record's id and takes the object's size in its line (the
    // whole width of the area: a line of its own).
    const TLine* line = engine.Par(0)->FirstLine().get();
    int32_t at = 1;
    while (line != nullptr && at >= line->Length()) {
        at -= line->Length();
        line = line->Next().get();
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Attrs()[at].Tag, id);
    EXPECT_TRUE(line->Attrs()[at].Style.Contains(TOneWrtStyle::afsIsObject));
    EXPECT_EQ(line->Attrs()[at].Width, 1000);
    EXPECT_GE(line->Height(), 500);
    // Typing goes on in plain text.
    engine.Keys(u"x");
    EXPECT_EQ(Text(), "a#xbc|def");
    EXPECT_EQ(engine.text.CurrentAttr().Tag, 0);
    EXPECT_FALSE(engine.text.CurrentAttr().Style.Contains(TOneWrtStyle::afsIsObject));
}

TEST_F(ObjectEnvTest, NothingIsInsertedWhenTheEditorRefuses) {
    env.SetMayInsert([] { return false; });
    EXPECT_EQ(env.InsertObject(Box(100, 100)), 0);
    EXPECT_EQ(Text(), "abc|def");
    EXPECT_TRUE(engine.text.TextObjects().empty());
}

TEST_F(ObjectEnvTest, APictureUnderANameAlreadyThereReplacesThatPicture) {
    const uint16_t first = env.InsertNamedPicture(Picture(10, 10, '\x00'), "LOGO", 7);
    const uint16_t second = env.InsertNamedPicture(Picture(20, 10, '\x80'), "LOGO", 7);
    EXPECT_EQ(second, first);
    EXPECT_EQ(engine.text.TextObjects().size(), 1u);
    EXPECT_EQ(Text(), "#abc|def");
    auto* picture = dynamic_cast<TRtOImage*>(Record(first)->Object.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Data(), Picture(20, 10, '\x80')->Data());
    EXPECT_EQ(picture->ObjTag(), 7);
    // Another name adds a second picture.
    EXPECT_NE(env.InsertNamedPicture(Picture(10, 10), "SIGNATURE", 0), first);
    EXPECT_EQ(engine.text.TextObjects().size(), 2u);
}

TEST_F(ObjectEnvTest, AnObjectMovesFromInLineToPositionedAndBack) {
    engine.Place({1, 2});
    const uint16_t id = env.InsertObject(Box(300, 200));
    EXPECT_EQ(Text(), "abc|de#f");
    struct Step {
        uint8_t mode;
        uint8_t wrap;
        const char* text;  // after the step
        uint8_t expectedMode;
    };
    const Step steps[] = {
        {omParagraph, 1, "abc|de f", omParagraph},  // the character leaves the text
        {omPage, 1, "abc|de f", omPage},            // stays positioned
        {omInLine, 1, "abc|de #f", omInLine},       // back in line at the caret
    };
    engine.Place({1, 3});
    for (const Step& s : steps) {
        env.SetObjectPosition(Record(id), s.mode, s.wrap);
        EXPECT_EQ(Text(), s.text) << int(s.mode);
        EXPECT_EQ(Record(id)->ObjMode, s.expectedMode);
        EXPECT_EQ(Record(id)->Width, 300);
    }
    // Unchanged mode and wrap change nothing.
    env.SetObjectMovable(Record(id), omInLine);
    EXPECT_EQ(Text(), "abc|de #f");
}

// An in-line object made positioned reports where it stood, so that the editor keeps it
// there; positioned objects changing their anchoring and objects going back in line report
// nothing.
TEST_F(ObjectEnvTest, AnObjectMadePositionedReportsWhereItStoodInLine) {
    struct Report {
        uint16_t id;
        int32_t x, y;
    };
    const int ppi = engine.text.ScreenPixelsPerInch();
    const int32_t resY = engine.text.Header().ResolutionY();
    struct Case {
        int32_t at;  // where the object stands in the second paragraph
        bool right;  // after text: right of the paragraph's left edge
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        InputEngine fresh;
        fresh.Load(u"abc|def");
        TRtObjectEnv objects{fresh.text};
        std::vector<Report> reports;
        fresh.text.InputNotify().OnPositionedObjectMoved = [&](TTextObj& r, int32_t x, int32_t y) {
            reports.push_back({r.Id, x, y});
        };
        fresh.Place({1, c.at});
        const uint16_t id = objects.InsertObject(Box(300, 600));
        // The object stands on its line's baseline.
        const TLine& line = *fresh.text.ParagraphAt(1)->FirstLine();
        const int32_t baseline = (line.Y() + line.Ascent()) * 1440 / resY * ppi / 1440;
        objects.SetObjectPosition(fresh.text.FindTextObject(id), omParagraph, 0);
        ASSERT_EQ(reports.size(), 1u) << c.at;
        EXPECT_EQ(reports[0].id, id);
        const int32_t heightPx = 600 * ppi / 1440;
        EXPECT_NEAR(reports[0].y + heightPx, baseline, 1) << c.at;
        if (c.right)
            EXPECT_GT(reports[0].x, 0);
        else
            EXPECT_EQ(reports[0].x, 0);
        objects.SetObjectPosition(fresh.text.FindTextObject(id), omPage, 0);
        objects.SetObjectPosition(fresh.text.FindTextObject(id), omInLine, 0);
        EXPECT_EQ(reports.size(), 1u);
    }
}

TEST_F(ObjectEnvTest, AnInLineObjectDraggedElsewhereMovesItsCharacter) {
    struct Case {
        int line;
        int32_t at;  // where the object starts
        int32_t parIndex;
        int32_t offset;  // the drop target, before the character leaves
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 1, 2, "abc|de#f"},  // into another paragraph
        {0, 1, 0, 3, "ab#c|def"},  // later in its own: the target shifts with the removal
        {1, 2, 1, 0, "abc|#def"},  // earlier in its own
        {1, 2, 0, 9, "abc#|def"},  // past the end: the paragraph's end
        {0, 0, 7, 1, "abc|d#ef"},  // no such paragraph: the last one
    };
    for (const Case& c : cases) {
        InputEngine fresh;
        fresh.Load(u"abc|def");
        TRtObjectEnv objects{fresh.text};
        fresh.Place({c.line, c.at});
        const uint16_t id = objects.InsertObject(Box(100, 100));
        objects.SelectTextObj(fresh.text.FindTextObject(id));
        objects.MoveInlineObject(*fresh.text.FindTextObject(id), c.parIndex, c.offset);
        std::string text;
        for (char16_t ch : fresh.Dump()) text += ch == kObjectChar ? '#' : static_cast<char>(ch);
        EXPECT_EQ(text, c.text) << c.parIndex << "," << c.offset;
        EXPECT_FALSE(objects.Frame().Visible);
        ASSERT_NE(fresh.text.FindTextObject(id), nullptr);
        EXPECT_EQ(fresh.text.FindTextObject(id)->ObjMode, omInLine);
        EXPECT_EQ(fresh.text.TextObjects().size(), 1u);
        // One undo puts the object back where it stood.
        fresh.text.Undo();
        text.clear();
        for (char16_t ch : fresh.Dump()) text += ch == kObjectChar ? '#' : static_cast<char>(ch);
        std::string before = "abc|def";
        before.insert(static_cast<std::size_t>(c.line) * 4 + static_cast<std::size_t>(c.at), 1,
                      '#');
        EXPECT_EQ(text, before) << c.parIndex << "," << c.offset;
    }
}

TEST_F(ObjectEnvTest, APositionedObjectDroppedIsAnchoredToTheParagraphAboveIt) {
    const uint16_t id = env.InsertObject(Box(300, 200));
    env.SetObjectPosition(Record(id), omParagraph, 0);
    const std::string before = Text();
    const int ppi = engine.text.ScreenPixelsPerInch();
    const int32_t resY = engine.text.Header().ResolutionY();
    const TParagraph* second = engine.text.ParagraphAt(1);
    ASSERT_NE(second, nullptr);
    // The second paragraph's top in pixels at 100 %, and a little below it.
    const int32_t secondTop = second->FirstLine()->Y() * 1440 / resY * ppi / 1440;
    struct Case {
        int32_t x, y;
        int32_t anchor;
        int32_t xTW;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {-5, -5, 0, 0},  // negative places count as 0
        {ppi, secondTop + 2, 1, 1440},
        {ppi / 2, 100000, 1, 720},  // below the text: the last paragraph
    };
    for (const Case& c : cases) {
        env.MovePositionedObject(*Record(id), c.x, c.y);
        const TTextObj& r = *Record(id);
        EXPECT_EQ(r.ObjAnchor, c.anchor) << c.y;
        EXPECT_EQ(r.XOffset, c.xTW) << c.x;
        EXPECT_GE(r.YOffset, 0);
        const TParagraph* anchor = engine.text.ParagraphAt(c.anchor);
        const int32_t topTW = anchor->FirstLine()->Y() * 1440 / resY + r.YOffset;
        const int32_t wantTW = std::max(c.y, 0) * 1440 / ppi;
        const int32_t slackTW = 1440 / ppi + 1;
        EXPECT_NEAR(topTW, wantTW, slackTW) << c.y;
    }
    EXPECT_EQ(Text(), before);
}

TEST_F(ObjectEnvTest, DeletingAnObjectTakesItsCharacterAndRecord) {
    const uint16_t a = env.InsertObject(Box(100, 100));
    engine.Place({1, 0});
    const uint16_t b = env.InsertObject(Box(100, 100));
    EXPECT_EQ(Text(), "#abc|#def");
    env.SelectTextObj(Record(a));
    EXPECT_TRUE(env.Frame().Visible);
    env.DeleteSelectedObject();
    EXPECT_FALSE(env.Frame().Visible);
    EXPECT_EQ(env.GetSelectedObject(), nullptr);
    EXPECT_EQ(Text(), "abc|#def");
    EXPECT_EQ(Record(a), nullptr);
    env.DeleteTextObj(Record(b));
    EXPECT_EQ(Text(), "abc|def");
    EXPECT_TRUE(engine.text.TextObjects().empty());
    // Each deletion is one step to undo, and undo brings back the character and its record.
    engine.text.Undo();
    EXPECT_EQ(Text(), "abc|#def");
    ASSERT_EQ(engine.text.TextObjects().size(), 1u);
    EXPECT_EQ(engine.text.TextObjects().front().Width, 100);
    engine.text.Undo();
    EXPECT_EQ(Text(), "#abc|#def");
    EXPECT_EQ(engine.text.TextObjects().size(), 2u);
    // Then the two insertions.
    engine.text.Undo();
    engine.text.Undo();
    EXPECT_EQ(Text(), "abc|def");
    EXPECT_TRUE(engine.text.TextObjects().empty());
    EXPECT_EQ(engine.text.GetUndoKind(), ukNone);
}

// The selection and the caret stay on their characters when an in-line object before them
// on their line goes.
TEST_F(ObjectEnvTest, DeletingAnObjectKeepsTheSelectionOnItsCharacters) {
    engine.Place({1, 1});
    const uint16_t id = env.InsertObject(Box(100, 100));
    ASSERT_EQ(Text(), "abc|d#ef");
    engine.Select({0, 1}, {1, 4});  // from "bc" to the end, the caret at the end
    engine.text.FirstPar()->MarkForFormat();
    env.DeleteTextObj(Record(id));
    EXPECT_EQ(Text(), "abc|def");
    const TextSelection selection = engine.text.Selection();
    TParagraph* second = engine.text.FirstPar()->Next().get();
    EXPECT_EQ(selection.A.Par, engine.text.FirstPar());
    EXPECT_EQ(selection.A.Pos, 1);
    EXPECT_EQ(selection.B.Par, second);
    EXPECT_EQ(selection.B.Pos, 3);
    EXPECT_EQ(engine.text.Cursor().Par, second);
    EXPECT_EQ(engine.text.Cursor().Pos, 3);
    EXPECT_TRUE(engine.text.ChainIsSound());
}

TEST_F(ObjectEnvTest, DeletingASelectionOverParagraphsKeepsTheirPicturesForUndo) {
    engine.text.DeleteParagraphAt(1);
    engine.Load(u"abc|def|ghi|jkl|mno");
    // A picture anchored to a paragraph the selection takes whole, one to the paragraph
    // whose rest stays, and one behind the selection.
    auto picture = Picture(4, 4, '\x40');
    std::vector<uint16_t> ids;
    for (const int par : {1, 3, 4}) {
        engine.Place({par, 1});
        const uint16_t id =
            env.InsertObject(par == 1 ? std::shared_ptr<TRtObjectBase>(picture) : Box(200, 200));
        env.SetObjectPosition(Record(id), omParagraph, 1);
        ids.push_back(id);
    }
    ASSERT_EQ(Text(), "abc|d ef|ghi|j kl|m no");
    const auto placed = [&] {
        std::vector<std::string> out;
        for (const TTextObj& r : engine.text.TextObjects()) {
            out.push_back(std::to_string(r.Id) + "@" + std::to_string(r.ObjAnchor) + " " +
                          std::to_string(r.XOffset) + "," + std::to_string(r.YOffset) + " " +
                          std::to_string(r.Width) + "x" + std::to_string(r.Height));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = placed();
    const std::u16string text = engine.Dump();

    engine.text.NextUndoGroup();
    engine.Select({0, 1}, {3, 1});
    ASSERT_TRUE(engine.text.DeleteSelection());
    EXPECT_EQ(Text(), "a kl|m no");
    EXPECT_EQ(Record(ids[0]), nullptr);       // went with its paragraph
    EXPECT_EQ(Record(ids[1])->ObjAnchor, 0);  // stays with the joined rest
    EXPECT_EQ(Record(ids[2])->ObjAnchor, 1);  // moves up with its paragraph

    engine.text.Undo();
    EXPECT_EQ(engine.Dump(), text);
    EXPECT_EQ(placed(), before);
    ASSERT_NE(Record(ids[0]), nullptr);
    EXPECT_EQ(Record(ids[0])->Object, picture);
}

TEST_F(ObjectEnvTest, TurningAnObjectBetweenInLineAndPositionedIsUndoneStepByStep) {
    engine.Place({1, 2});
    const uint16_t id = env.InsertObject(Box(300, 200));
    env.SetObjectPosition(Record(id), omParagraph, 1);
    EXPECT_EQ(Text(), "abc|de f");
    EXPECT_EQ(engine.text.GetUndoKind(), ukObjectMove);
    const int32_t x = Record(id)->XOffset;
    const int32_t y = Record(id)->YOffset;
    env.MovePositionedObject(*Record(id), 400, 300);
    ASSERT_NE(Record(id)->XOffset, x);
    ASSERT_EQ(engine.text.TextObjects().size(), 1u);
    engine.text.Undo();  // the move
    ASSERT_EQ(engine.text.TextObjects().size(), 1u);
    const TTextObj& placed = engine.text.TextObjects().front();
    EXPECT_EQ(placed.ObjMode, omParagraph);
    EXPECT_EQ(placed.XOffset, x);
    EXPECT_EQ(placed.YOffset, y);
    engine.text.Undo();  // positioned
    ASSERT_EQ(engine.text.TextObjects().size(), 1u);
    EXPECT_EQ(Text(), "abc|de#f");
    EXPECT_EQ(engine.text.TextObjects().front().ObjMode, omInLine);
    EXPECT_EQ(engine.text.GetUndoKind(), ukObjectInsert);
}

TEST_F(ObjectEnvTest, ResizingAnInLineObjectFormatsItsLineAgain) {
    const uint16_t id = env.InsertObject(Box(100, 100));
    int reformats = 0;
    env.SetReformat([&] { ++reformats; });
    env.SetObjectSize(*Record(id), 800, 600);
    EXPECT_EQ(engine.Par(0)->FirstLine()->Attrs()[0].Width, 800);
    EXPECT_GE(engine.Par(0)->FirstLine()->Height(), 600);
    EXPECT_EQ(reformats, 1);
    Record(id)->Object->SetWidthTW(400);
    Record(id)->Object->SetHeightTW(300);
    env.UpdateObjectSizes(nullptr);
    EXPECT_EQ(Record(id)->Width, 400);
    EXPECT_EQ(engine.Par(0)->FirstLine()->Attrs()[0].Width, 400);
}

TEST_F(ObjectEnvTest, TheFrameOffersTheHandlesTheObjectAllows) {
    struct Case {
        std::shared_ptr<TRtObjectBase> object;
        bool sides, edges, corners;
    };
    auto pageWide = Box(500, 100);
    pageWide->SetUsePageWidth(true);
    const Case cases[] = {
        {Box(500, 100), true, true, true},
        {pageWide, false, true, false},
        {std::make_shared<TRtObjectField>(), false, false, false},
    };
    for (const Case& c : cases) {
        const uint16_t id = env.InsertObject(c.object);
        env.SelectTextObj(Record(id));
        EXPECT_EQ(env.GetSelectedObject(), c.object.get());
        EXPECT_TRUE(env.Frame().Visible);
        EXPECT_EQ(env.Frame().SideHandles, c.sides) << c.object->ClassName();
        EXPECT_EQ(env.Frame().EdgeHandles, c.edges) << c.object->ClassName();
        EXPECT_EQ(env.Frame().CornerHandles, c.corners) << c.object->ClassName();
        env.HideFrame();
        EXPECT_FALSE(env.Frame().Visible);
    }
}

// The hit test hands the object its placement and leaves what the user entered in it.
TEST_F(ObjectEnvTest, TheHitTestFindsTheObjectAndKeepsItsValue) {
    auto field = std::make_shared<TRtOEdit>();
    field->SetText("Smith");
    engine.Place({1, 1});
    const uint16_t id = env.InsertObject(field);
    ASSERT_NE(id, 0);
    engine.text.FormatAll();
    const TTextObj& record = *Record(id);
    ASSERT_GT(record.LayoutWidth, 0);
    field->SetTextObj(nullptr);
    struct Case {
        int32_t dx, dy;
        bool hit;
    };
    const Case cases[] = {
        {1, 1, true},   {record.LayoutWidth + 1, record.LayoutHeight + 3, true},  // the tolerance
        {-1, -3, true}, {record.LayoutWidth + 2, 0, false},
        {0, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        TTextObj* found = env.TextObjectAtPoint(record.LayoutX + c.dx, record.LayoutY + c.dy);
        EXPECT_EQ(found, c.hit ? Record(id) : nullptr);
        EXPECT_EQ(field->GetText(), "Smith");
    }
    EXPECT_EQ(field->TextObj(), Record(id));
}

TEST(FrameGeometryTest, HandlesSitAtTheCornersAndEdgeCentres) {
    const auto handles = PlaceHandles(47, 37);
    const int tops[][2] = {{0, 0},   {20, 0},  {40, 0}, {40, 15},
                           {40, 30}, {20, 30}, {0, 30}, {0, 15}};
    for (int i = 0; i < kFrameHandles; ++i) {
        EXPECT_EQ(handles[i].left, tops[i][0]) << i;
        EXPECT_EQ(handles[i].top, tops[i][1]) << i;
        EXPECT_EQ(handles[i].Width(), kFrameHandleSize);
    }
}

TEST(FrameGeometryTest, HandlesSizeAndMoveTheFrame) {
    struct Case {
        int handle;
        int dx, dy;
        double ratio;
        platform::PixelRect frame;  // after the move, from {100, 100, 208, 158}
        bool moved;                 // the top-left corner moved
    };
    // The object is 100 x 50 pixels inside a border of 4: ratio 2.
    const Case cases[] = {
        {3, 20, 30, 2, {100, 100, 228, 158}, false},   // right edge: only the width
        {7, 20, 30, 2, {120, 100, 208, 158}, true},    // left edge moves right: narrower
        {5, 20, 30, 2, {100, 100, 208, 188}, false},   // bottom edge: only the height
        {1, 20, -10, 2, {100, 90, 208, 158}, true},    // top edge moves up: higher
        {4, 20, 10, 2, {100, 100, 228, 168}, false},   // corner: the smaller change, ratio kept
        {4, 40, 10, 0, {100, 100, 218, 168}, false},   // corner without a ratio: both by 10
        {0, -10, -30, 2, {80, 90, 208, 158}, true},    // top-left corner moves the frame
        {3, 1, 1, 2, {100, 100, 208, 158}, false},     // one pixel: ignored
        {3, -200, 0, 2, {100, 100, 116, 158}, false},  // never narrower than 16
        {5, 0, -200, 2, {100, 100, 208, 116}, false},  // never lower than 16
    };
    for (const Case& c : cases) {
        FrameSizing sizing({100, 100, 208, 158}, c.ratio, false);
        sizing.Move(c.handle, c.dx, c.dy);
        EXPECT_EQ(sizing.Frame(), c.frame) << "handle " << c.handle << " " << c.dx << "," << c.dy;
        EXPECT_EQ(sizing.PositionChanged(), c.moved) << "handle " << c.handle;
    }
    // A horizontal rule may be as low as 8 pixels.
    FrameSizing rule({0, 0, 108, 20}, 0, true);
    rule.Move(5, 0, -200);
    EXPECT_EQ(rule.Frame().Height(), 8);
}

TEST(FrameGeometryTest, TheSizeInTwipsFollowsTheFrameAtTheZoom) {
    FrameSizing sizing({0, 0, 104, 58}, 0, false);  // 96 x 50 pixels inside
    EXPECT_EQ(sizing.WidthTW(96, 100), 1440);
    EXPECT_EQ(sizing.HeightTW(96, 100), 750);
    EXPECT_EQ(sizing.WidthTW(96, 200), 720);
    // A corner keeps the ratio: the width follows the height.
    FrameSizing corner({0, 0, 108, 58}, 2, false);
    corner.Move(4, 10, 10);
    EXPECT_EQ(corner.HeightTW(96, 100), 900);
    EXPECT_EQ(corner.WidthTW(96, 100), 1800);
    // Never below 10 twips.
    FrameSizing tiny({0, 0, 8, 8}, 0, false);
    EXPECT_EQ(tiny.WidthTW(96, 100), 10);
}

}  // namespace
}  // namespace lks::richtext

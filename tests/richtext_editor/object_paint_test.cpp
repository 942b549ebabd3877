/*
 * Checks how the text painter draws the objects a text holds, whether they stand in line as
 * characters or are anchored to a paragraph. The fixture builds a small text, adds object records,
 * formats it and paints it onto a canvas that records what is drawn. The tests then read those
 * recordings, the counters in the test objects and the painter's list of painted objects. Records
 * need their size and place before the text is formatted, and the text must be formatted before it
 * is painted.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "richtext/document/form_controls.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/shape_object.h"
#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/doubles/platform/fixed_font_metrics.h"
#include "tests/doubles/richtext/recording_control_host.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Paints a filled box, or fails when told to.
class Box : public TRtObjectBase {
  public:
    explicit Box(bool fails = false) : fails_(fails) {}
    std::string ClassName() const override { return "Box"; }
    void Paint() override {
        // Throws before counting, so painted holds only the paintings that succeeded.
        if (fails_) throw std::runtime_error("cannot paint");
        ++painted;
        // The colour and the exact rectangle let a test find this box among the other fills on the
        // canvas.
        PaintCanvas()->FillRect(PaintRect(), platform::colors::kBlue);
    }
    int painted = 0;

  private:
    bool fails_;
};

// Counts its paintings; may be made transparent.
class Glass : public TRtObject {
  public:
    std::string ClassName() const override { return "Glass"; }
    // Draws nothing, so the count is the only trace a painting leaves.
    void Paint() override { ++painted; }
    int painted = 0;
};

// Twips mode at zoom 100 on a canvas of 1440 units an inch.
class ObjectPaintTest : public ::testing::Test {
  protected:
    ObjectPaintTest() : canvas(1440, 1440) {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        text.SetClientSize(800, 600);
        attr.Size = 10;
        text.Clear();
    }

    // A paragraph of count object characters between "a" and "b".
    TParagraph* Objects(int count, bool firstFails = false) {
        std::u16string chars =
            u"a" + std::u16string(static_cast<std::size_t>(count), kObjectChar) + u"b";
        text.SetParagraphText(0, chars, &attr);
        TParagraph* par = text.FirstPar();
        for (int i = 0; i < count; ++i) {
            auto box = std::make_shared<Box>(firstFails && i == 0);
            boxes.push_back(box);
            TTextObj* record = text.AddTextObject(box);
            record->Width = 200;
            record->Height = 200;
            // Index 0 is the "a", so object i stands at 1 + i. The style flag and the tag tie the
            // character to its record. This relies on the first line holding the whole paragraph,
            // so it comes before FormatAll, which may break it into several lines.
            TAttr& a = par->FirstLine()->Attrs()[1 + i];
            a.Style.Include(S::afsIsObject);
            a.Tag = record->Id;
        }
        text.FormatAll();
        return par;
    }

    // A 300 by 200 object anchored to paragraph anchor at (x, y) from it.
    TTextObj* Positioned(std::shared_ptr<TRtObjectBase> object, int anchor, int x, int y) {
        // No character in the text stands for this object; the mode, the zero-based paragraph
        // index and the offsets place it. They are set before FormatAll so that the layout takes
        // them into account.
        TTextObj* record = text.AddTextObject(std::move(object));
        record->Width = 300;
        record->Height = 200;
        record->ObjMode = omParagraph;
        record->ObjAnchor = anchor;
        record->XOffset = x;
        record->YOffset = y;
        text.FormatAll();
        return record;
    }

    // The canvas is attached only for the length of the call. Its recordings stay from one paint
    // to the next, which is why some tests clear a list before painting again.
    void Paint() {
        text.SetCanvas(&canvas);
        text.PaintRect(0, 0, 600, 800);
        text.SetCanvas(nullptr);
    }

    // Members are destroyed in reverse order, so the metrics and the canvas must stay declared
    // before the text that is given their addresses.
    platform::FixedFontMetrics metrics;
    platform::RecordingCanvas canvas;
    TRtRTFTextPaint text;
    TAttr attr;
    // A share of each box, so that its counter can still be read once a record has let go of its
    // object.
    std::vector<std::shared_ptr<Box>> boxes;
};

TEST_F(ObjectPaintTest, AnObjectThatFailsIsDetachedAndTheTextStillPaints) {
    Objects(2, true);
    Paint();
    // The record stays in the list, but its id is now 0, so it is reached by position and not by
    // its old id.
    const TTextObj& failed = text.TextObjects().front();
    EXPECT_EQ(failed.Object, nullptr);
    EXPECT_EQ(failed.Id, 0);
    EXPECT_EQ(boxes[1]->painted, 1);
    bool sawB = false;
    // The "b" stands behind both objects, so finding it shows that painting went on past the
    // failure.
    for (const auto& t : canvas.texts) sawB = sawB || t.text.find('b') != std::string::npos;
    EXPECT_TRUE(sawB);
    // The next paint passes the detached object by.
    Paint();
    EXPECT_EQ(boxes[1]->painted, 2);
}

// The list holds 30 entries. Objects 0 to 28 keep entries 0 to 28, object 29 takes entry 29, and
// object 30 then replaces it there.
TEST_F(ObjectPaintTest, TheThirtyFirstPaintedObjectOverwritesTheLastEntry) {
    TParagraph* par = Objects(31);
    Paint();
    const auto& painted = text.PaintedObjects();
    ASSERT_EQ(painted.size(), 30u);
    const auto& records = text.TextObjects();
    auto nth = [&](int n) {
        auto it = records.begin();
        std::advance(it, n);
        return &*it;
    };
    for (int i = 0; i < 29; ++i) EXPECT_EQ(painted[i].Record, nth(i)) << i;
    EXPECT_EQ(painted[29].Record, nth(30));
    // The first 29 stay hit-testable.
    const auto& first = painted[0];
    EXPECT_EQ(text.PaintedObjectAt(first.X + 1, first.Y + 1), nth(0));
    EXPECT_EQ(first.Width, 200);
    (void)par;
    // A change of the text forgets them.
    text.TextChanged();
    EXPECT_TRUE(text.PaintedObjects().empty());
}

TEST_F(ObjectPaintTest, ARecordWithoutObjectShowsItsNameOrACross) {
    Objects(1);
    TTextObj& record = *text.FindTextObject(text.TextObjects().front().Id);
    // The character keeps its tag and the record its id; only the object is gone, so the painter
    // has to draw a placeholder.
    record.Object.reset();
    Paint();
    EXPECT_EQ(canvas.lines.size(), 2u);  // the cross
    record.ExtraText = "logo.bmp";
    canvas.lines.clear();
    Paint();
    bool named = false;
    for (const auto& t : canvas.texts) named = named || t.text == "logo.bmp";
    EXPECT_TRUE(named);
}

TEST_F(ObjectPaintTest, PositionedObjectsPaintAtTheirAnchor) {
    text.SetParagraphText(0, u"first", &attr);
    text.InsertParagraphText(1, u"second", &attr);
    auto box = std::make_shared<Box>();
    Positioned(box, 1, 500, 100);
    Paint();
    ASSERT_EQ(box->painted, 1);
    const int32_t anchorY = text.ParagraphAt(1)->FirstLine()->Y();
    // The page offset is in screen units and is converted, because the canvas records layout
    // units.
    const int32_t left = text.ScreenToLayout(text.LeftPageOffset());
    const platform::PixelRect expected{left + 500, anchorY + 100, left + 800, anchorY + 300};
    bool boxed = false;
    for (const auto& fill : canvas.fills)
        boxed = boxed || (fill.rect == expected && fill.color == platform::colors::kBlue);
    EXPECT_TRUE(boxed);
    // Below the window it is not painted.
    text.SetPageTopOffset(100000);
    Paint();
    EXPECT_EQ(box->painted, 1);
}

TEST_F(ObjectPaintTest, FormControlsAndShapesPaintImagesOfThemselvesInTheText) {
    text.SetParagraphText(0, u"first", &attr);
    auto shape = std::make_shared<TRtOShape>();
    shape->SetShape(TShapeType::stCircle);
    Positioned(shape, 0, 500, 100);
    auto edit = std::make_shared<TRtOEdit>();
    edit->SetText("Smith");
    Positioned(edit, 0, 1000, 100);
    Paint();
    const int32_t left = text.ScreenToLayout(text.LeftPageOffset());
    const int32_t top = text.FirstPar()->FirstLine()->Y();
    // A circle of 200 in a 300 by 200 object, centred across.
    ASSERT_EQ(canvas.figures.size(), 1u);
    // The circle takes the shorter side, 200, and the remaining 100 of the width is split evenly:
    // 500 + 50 = 550 on the left, 550 + 200 = 750 on the right.
    EXPECT_EQ(canvas.figures[0].rect,
              (platform::PixelRect{left + 550, top + 100, left + 750, top + 300}));
    // The edit's text one pixel (15 twips here) inside its corner; its control stays hidden.
    bool written = false;
    for (const auto& t : canvas.texts)
        written = written || (t.text == "Smith" && t.x == left + 1015 && t.y == top + 115);
    EXPECT_TRUE(written);
    // No editor window is set here, so the control has no host to be shown in.
    EXPECT_FALSE(edit->GetControl()->Visible());
}

// A window that shows live controls through a host, and counts what it is told.
class HostingWindow final : public EditorWindow {
  public:
    bool PostUpdateMessage() override { return true; }
    void ScrollContent(int, int, const platform::PixelRect&) override {}
    void InvalidateAll() override {}
    void ValidateEditorArea() override { ++validations; }
    // Returning a host is what makes the painter show live controls instead of painting their
    // images.
    ControlHost* Controls() override { return &host; }

    RecordingControlHost host;
    int validations = 0;
};

TEST_F(ObjectPaintTest, AWindowWithAControlHostShowsFormControlsLiveAtTheirPixels) {
    HostingWindow window;
    text.SetEditorWindow(&window);
    text.SetParagraphText(0, u"first", &attr);
    auto edit = std::make_shared<TRtOEdit>();
    edit->SetOwnerText(&text);
    edit->SetText("Smith");
    Positioned(edit, 0, 1500, 300);
    Paint();
    const WindowControl& control = *edit->GetControl();
    EXPECT_TRUE(control.Visible());
    EXPECT_EQ(control.Parent(), &window.host);
    EXPECT_GE(window.validations, 1);
    // Twips of the layout become window pixels.
    const int32_t left = text.ScreenToLayout(text.LeftPageOffset()) + 1500;
    const int32_t top = text.FirstPar()->FirstLine()->Y() + 300;
    // Each edge is converted on its own, not the size. At 15 twips a pixel the height of 200 is
    // 13.3 pixels, so the control may be 13 or 14 high depending on where its top falls.
    EXPECT_EQ(
        control.Bounds(),
        (platform::PixelRect{text.LayoutToScreen(left), text.LayoutToScreen(top),
                             text.LayoutToScreen(left + 300), text.LayoutToScreen(top + 200)}));
    EXPECT_EQ(edit->ControlRect(), control.Bounds());
    for (const auto& t : canvas.texts) EXPECT_NE(t.text, "Smith");  // shown, not painted

    // Printing paints the image and hides the control.
    canvas.texts.clear();
    // Only the printing bit is switched, on here and off after the paint, so the other output
    // flags keep their values.
    text.SetOutputModeFlags(text.OutputMode() | kOutPrinting);
    Paint();
    text.SetOutputModeFlags(text.OutputMode() & ~kOutPrinting);
    bool written = false;
    for (const auto& t : canvas.texts) written = written || t.text == "Smith";
    EXPECT_TRUE(written);
    EXPECT_FALSE(control.Visible());

    // The window and its host are locals, while the text is a fixture member that outlives them.
    // Both links are cut before the window goes.
    edit->GetControl()->SetParent(nullptr);
    text.SetEditorWindow(nullptr);
}

TEST_F(ObjectPaintTest, PositionedObjectsAreCutOutOfTheClipBeforeTheText) {
    using Clip = platform::RecordingCanvas::ClipCall;
    text.SetParagraphText(0, u"text under the object", &attr);
    auto box = std::make_shared<Glass>();
    TTextObj* record = Positioned(box, 0, 0, 0);
    Paint();
    EXPECT_EQ(box->painted, 1);
    const int32_t left = text.ScreenToLayout(text.LeftPageOffset());
    const int32_t top = text.FirstPar()->FirstLine()->Y();
    const platform::PixelRect objectRect{left, top, left + 300, top + 200};
    ASSERT_EQ(canvas.clipCalls.size(), 3u);
    EXPECT_EQ(canvas.clipCalls[0].kind, Clip::Push);
    // The clip is the client area in layout units: 800 by 600 pixels become 12000 by 9000 at 15
    // twips a pixel.
    EXPECT_EQ(canvas.clipCalls[0].rect,
              (platform::PixelRect{0, 0, text.ScreenToLayout(800), text.ScreenToLayout(600)}));
    EXPECT_EQ(canvas.clipCalls[1].kind, Clip::Exclude);
    EXPECT_EQ(canvas.clipCalls[1].rect, objectRect);
    EXPECT_EQ(canvas.clipCalls[2].kind, Clip::Pop);

    // A transparent object the text does not flow around stays in the clip and is painted
    // again over the text.
    box->SetTransparent(true);
    record->WrapMode = kWrapNone;
    canvas.clipCalls.clear();
    Paint();
    // One painting from before plus two now, under the text and over it.
    EXPECT_EQ(box->painted, 3);
    // Only the push and the pop are left, so nothing was excluded.
    ASSERT_EQ(canvas.clipCalls.size(), 2u);
    EXPECT_EQ(canvas.clipCalls[1].kind, Clip::Pop);

    // With NoTransparentFloatingObjects every object is cut out and painted over the text again.
    text.SetNoTransparentFloatingObjects(true);
    canvas.clipCalls.clear();
    Paint();
    // Two more paintings, 3 + 2. The object is still transparent and unwrapped, so the exclusion
    // comes from the switch alone.
    EXPECT_EQ(box->painted, 5);
    ASSERT_EQ(canvas.clipCalls.size(), 3u);
    EXPECT_EQ(canvas.clipCalls[1].kind, Clip::Exclude);
}

}  // namespace
}  // namespace lks::richtext

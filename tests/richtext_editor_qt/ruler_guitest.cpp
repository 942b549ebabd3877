// The horizontal ruler over an editor: clicks on the scale add, turn and remove tab stops,
// marker drags change the paragraph's and the table's indents as the mouse moves them.
#include "richtext/editor/qt/ruler.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "richtext/document/par_objects.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/text_header.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using M = TRulerMarker;

// Puts a TRtRuler above a TRtCustomRtfEdit in one shown window, sends mouse events to the ruler
// and its marker widgets, and reads the outcome back from the document's tabs, indents and table
// entries. The ruler takes its state from the editor in Sync, so a test that changes the document
// or the caret directly calls it before dragging or measuring. Mouse steps are in pixels and the
// document counts twips; XOf and TwipsPerPixel convert between them.
struct WithApplication {
    WithApplication() { testing::TestApplication(); }
};

// Bases are built before members, so the application exists by the time the host widget is
// constructed.
class RulerTest : public ::testing::Test, WithApplication {
  protected:
    RulerTest() {
        auto* layout = new QVBoxLayout(&host);
        // Without margins and spacing the ruler and the editor start at the same x, which lets the
        // scale line up with the text.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The host is the parent of the ruler and the editor and deletes both, so the fixture
        // keeps plain pointers.
        ruler = new TRtRuler(&host);
        ruler->setFixedHeight(22);
        edit = new TRtCustomRtfEdit(&host);
        layout->addWidget(ruler);
        layout->addWidget(edit, 1);
        host.resize(800, 400);
        // Showing the host lays out its children, so the ruler and the editor have their widths
        // before Sync.
        host.show();
        edit->InputString(u"A paragraph for the ruler.");
        edit->SetCaretPos(0);
        // Exact pixel steps: no snapping to the quarter grid.
        ruler->SetOptions({TRtRulerOption::wrShowTabStops});
        ruler->SetEditor(edit);
        ruler->Sync();
    }

    const TParagraph& Par() { return *edit->RtfText().Cursor().Par; }
    const TTextHeader& Header() { return edit->RtfText().Header(); }
    // At 96 pixels an inch a pixel is 15 twips. The division is exact only for scales that divide
    // 1440, such as 96, 120 and 144.
    int32_t TwipsPerPixel() { return 1440 / ruler->Scale(); }
    // The kind of the paragraph's tab at t twips, or -1 when it has none there.
    int TabKindAt(int32_t t) {
        // Positions and kinds are in one table in the header, and a paragraph's set says which
        // entries it uses. An entry at t that this paragraph does not use is passed over.
        for (int i = 0; i < kTabTableSize; ++i)
            if (Par().TabSet().Contains(i) &&
                Header().TabPositions()[static_cast<std::size_t>(i)] == t)
                return Header().TabKinds()[static_cast<std::size_t>(i)];
        return -1;
    }
    void ClickScale(int32_t x) {
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(x, ruler->height() - 8));
    }
    // Drags a marker by dx pixels, grabbed at y (from its top; -1: the middle).
    void Drag(M kind, int dx, int y = -1, Qt::KeyboardModifiers modifiers = {}) {
        TIndentMarker& marker = ruler->Marker(kind);
        const QPoint from(marker.width() / 2, y < 0 ? marker.height() / 2 : y);
        // The points are relative to the marker, so the horizontal distance between them is the
        // drag.
        QTest::mousePress(&marker, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&marker, from + QPoint(dx, 0));
        QTest::mouseRelease(&marker, Qt::LeftButton, modifiers, from + QPoint(dx, 0));
    }

    QWidget host;
    TRtRuler* ruler;
    TRtCustomRtfEdit* edit;
};

TEST_F(RulerTest, TheScaleStartsAtTheTextsLeftEdge) {
    // Fatal, because the twips expected elsewhere rest on this scale.
    ASSERT_EQ(ruler->Scale(), edit->RtfText().ScreenPixelsPerInch());
    EXPECT_EQ(ruler->XOf(0), edit->RtfText().LeftPageOffset());
    EXPECT_TRUE(ruler->Marker(M::LeftTable).isHidden()) << "no table markers outside a table";
    EXPECT_TRUE(ruler->Marker(M::RightTable).isHidden());
}

TEST_F(RulerTest, CycleClicksTurnATabThroughTheKindsAndRemoveIt) {
    // 4 is none of the four tab kinds: in this state a click on an existing tab changes its kind.
    ASSERT_EQ(ruler->TabKind(), 4);
    const int32_t x = ruler->XOf(1440);
    // Five clicks on the same spot: the first adds a left tab, three change its kind and the last
    // removes it, so the set is empty again.
    const int wanted[] = {tkLeft, tkRight, tkCenter, tkDecimal, -1};
    for (int click = 0; click < 5; ++click) {
        SCOPED_TRACE(click);
        ClickScale(x);
        EXPECT_EQ(TabKindAt(1440), wanted[click]);
        EXPECT_EQ(Par().TabSet().Count(), wanted[click] < 0 ? 0 : 1);
    }
}

TEST_F(RulerTest, AChosenKindAddsThatKindAndASecondClickRemovesIt) {
    for (uint8_t kind : {tkLeft, tkRight, tkCenter, tkDecimal}) {
        SCOPED_TRACE(kind);
        ruler->SetTabKind(kind);
        ClickScale(ruler->XOf(2880));
        EXPECT_EQ(TabKindAt(2880), kind);
        // The second click finds a tab of the chosen kind and removes it, so the next kind starts
        // with nothing at 2880.
        ClickScale(ruler->XOf(2880));
        EXPECT_EQ(TabKindAt(2880), -1);
    }
}

TEST_F(RulerTest, TheSelectorCyclesTheFourKinds) {
    ruler->SetOptions({TRtRulerOption::wrShowTabSelector, TRtRulerOption::wrShowTabStops});
    ruler->SetTabKind(tkLeft);
    // From left, four clicks come round to left again; the cycling state 4 is not among the
    // selector's stops.
    for (uint8_t next : {tkRight, tkCenter, tkDecimal, tkLeft}) {
        QTest::mouseClick(&ruler->TabSelector(), Qt::LeftButton);
        EXPECT_EQ(ruler->TabKind(), next);
    }
}

TEST_F(RulerTest, AClickLeftOfTheTextAreaDoesNothing) {
    // Typing the text in the constructor changed the document, so the flag is cleared before the
    // clicks.
    edit->SetModified(false);
    ClickScale(ruler->XOf(0) - 5);
    // The text edge itself still counts as outside: no tab is set at 0.
    ClickScale(ruler->XOf(0));
    EXPECT_TRUE(Par().TabSet().Empty());
    EXPECT_FALSE(edit->Modified());
}

struct DragCase {
    const char* what;
    M marker;
    int dx;            // pixels, right positive
    bool lowerSquare;  // grab the left marker by its lower square
    bool shift;
    int32_t first, left, right;  // in multiples of the twips a pixel stands for, after
};

// The first-line indent counts from the left indent. Moving the left marker alone by 24 gives left
// 120 and first -24, and the first line stays at 120 - 24 = 96. The first-line marker stops at
// first -96, which is 96 - 96 = 0, the text edge. The right indent grows to the left: 48 + 24 =
// 72.
TEST_F(RulerTest, DraggingMarkersChangesTheIndents) {
    // Before every drag: first 0, left 96 px, right 48 px (as twips).
    const DragCase cases[] = {
        {"right marker to the left", M::RightIndent, -24, false, false, 0, 96, 72},
        {"right marker beyond the text edge stops at 0", M::RightIndent, 200, false, false, 0, 96,
         0},
        {"left marker by its upper part keeps the first line", M::LeftIndent, 24, false, false, -24,
         120, 48},
        {"left marker by its lower square moves both", M::LeftIndent, 24, true, false, 0, 120, 48},
        {"left marker with Shift moves both", M::LeftIndent, 24, false, true, 0, 120, 48},
        {"left marker alone stops at the edge, the first line stays", M::LeftIndent, -200, false,
         false, 96, 0, 48},
        {"first-line marker never left of the text edge", M::FirstIndent, -200, false, false, -96,
         96, 48},
        {"first-line marker to the right", M::FirstIndent, 30, false, false, 30, 96, 48},
    };
    const int32_t p = TwipsPerPixel();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same indents, so that drags do not add up, and Sync puts the
        // markers there before one is grabbed.
        edit->RtfText().SetIndents(false, 0, 96 * p, 48 * p);
        ruler->Sync();
        ASSERT_EQ(ruler->Indents().Left, 96 * p);
        const TIndentMarker& marker = ruler->Marker(c.marker);
        // Two pixels from the bottom hits the left marker's lower square, two from the top its
        // upper part.
        const int y = c.lowerSquare ? marker.height() - 2 : 2;
        Drag(c.marker, c.dx, y, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(Par().IndentFirst(), c.first * p);
        EXPECT_EQ(Par().IndentLeft(), c.left * p);
        EXPECT_EQ(Par().IndentRight(), c.right * p);
        EXPECT_FALSE(marker.Pressed());
    }
    EXPECT_TRUE(edit->Modified());
}

TEST_F(RulerTest, AnIndentLineFollowsTheDraggedMarkerAcrossTheEditor) {
    ruler->SetOptions({TRtRulerOption::wrShowTabStops, TRtRulerOption::rtDrawIndentLine});
    TIndentMarker& marker = ruler->Marker(M::RightIndent);
    const QPoint from(marker.width() / 2, marker.height() / 2);
    // Drag would release the button at once; the line has to be looked at while it is held.
    QTest::mousePress(&marker, Qt::LeftButton, {}, from);
    QTest::mouseMove(&marker, from + QPoint(-30, 0));
    auto* line = edit->findChild<QWidget*>("IndentLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // The marker and the line have different parents, so both are mapped to the host before they
    // are compared.
    const int centre = marker.mapTo(&host, QPoint(marker.width() / 2, 0)).x();
    EXPECT_EQ(line->mapTo(&host, QPoint(0, 0)).x(), centre);
    EXPECT_EQ(line->height(), edit->height());
    QTest::mouseRelease(&marker, Qt::LeftButton, {}, from + QPoint(-30, 0));
    // Release hides the line but keeps the widget, so the pointer can still be asked.
    EXPECT_FALSE(line->isVisible());
}

TEST_F(RulerTest, SnappingMovesMarkersOnTheQuarterGrid) {
    ruler->SetOptions({TRtRulerOption::wrShowTabStops, TRtRulerOption::rtUseIntervalls});
    ruler->SetUnits(TRtRulerUnit::wrInch);
    edit->RtfText().SetIndents(false, 0, 0, 0);
    ruler->Sync();
    // Three pixels past two quarter steps snap back to them. At 96 pixels an inch that is a drag
    // of 51 pixels, or 765 twips, which becomes 720. The lower square takes the first line along.
    Drag(M::LeftIndent, ruler->QuarterStep() * 2 + 3, ruler->Marker(M::LeftIndent).height() - 2);
    EXPECT_EQ(Par().IndentLeft(), 720) << "half an inch: the grid counts from the scale's zero";
}

TEST_F(RulerTest, InATableTheTableMarkersShowAndMoveTheTablesIndents) {
    edit->SetText(R"({\rtf1 \trowd\cellx2000\cellx4000\intbl A\cell B\cell\row\pard End\par})");
    edit->SetCaretPos(0);
    ruler->Sync();
    ASSERT_TRUE(Par().IsTableCell());
    EXPECT_FALSE(ruler->Marker(M::LeftTable).isHidden());
    EXPECT_FALSE(ruler->Marker(M::RightTable).isHidden());
    const int32_t p = TwipsPerPixel();
    const int32_t table = TRtRTFText::CellDataOf(Par())->TableId();
    // Looks the entry up again at each call, so `before` keeps the offsets from before the drags.
    auto item = [&] {
        TableItem found;
        EXPECT_TRUE(edit->RtfText().TableList().GetItem(nullptr, &found, table));
        return found;
    };
    const TableItem before = item();
    Drag(M::RightTable, -20);
    // Both offsets count inwards: the right one grows when its marker goes left, the left one when
    // its marker goes right.
    EXPECT_EQ(item().RightOffset, before.RightOffset + 20 * p);
    ruler->Sync();
    Drag(M::LeftTable, 10);
    EXPECT_EQ(item().LeftOffset, before.LeftOffset + 10 * p);
    // A position past the end leaves the caret in the paragraph after the table, where the table
    // markers are hidden.
    edit->SetCaretPos(INT32_MAX);
    ruler->Sync();
    EXPECT_TRUE(ruler->Marker(M::LeftTable).isHidden());
}

// In the page views the text area starts right of the page's left margin; a cell's range
// counts from the same place as the paragraph around the table.
TEST_F(RulerTest, InATableCellTheMarkersStandOnTheCellsRange) {
    edit->SetLayoutMode(TRtLayoutMode::rtlayPageGap);
    edit->SetText(
        R"({\rtf1 Before\par\trowd\cellx2880\cellx5760\intbl A\cell B\cell\row\pard End\par})");
    // With no margin the cell and the paragraph would agree even if the margin were left out of
    // the sum.
    ASSERT_GT(Header().LayoutLeftMargin(), 0);
    const auto leftMarker = [&](int32_t caret) {
        edit->SetCaretPos(caret);
        ruler->Sync();
        return ruler->Marker(M::LeftIndent).geometry().center().x();
    };
    const int paragraph = leftMarker(0);
    ASSERT_FALSE(Par().IsTableCell());
    // "Before" and its paragraph mark take positions 0 to 6, so A is at 7, its cell mark at 8 and
    // B at 9.
    const int first = leftMarker(7);
    ASSERT_TRUE(Par().IsTableCell());
    EXPECT_NEAR(first, paragraph, 1);
    const int second = leftMarker(9);
    ASSERT_TRUE(Par().IsTableCell());
    // The table's two columns share the text area's width.
    EXPECT_NEAR(second - first, edit->RtfText().TextWidthScreen() / 2.0, 2);
}

TEST_F(RulerTest, ARulerNoHigherThanTwiceTheUnitShowsNoNumbers) {
    // Without an editor, and with numbers as the only draw option, red pixels can come only from
    // the labels.
    ruler->SetEditor(nullptr);
    ruler->SetDrawOptions({TRtRulerDrawOption::wrShowNumbers});
    ruler->SetColorLabel(Qt::red);
    auto redPixels = [&] {
        const QImage image = ruler->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y);
                    c.red() > 150 && c.green() < 100 && c.blue() < 100)
                    ++red;
        return red;
    };
    ruler->SetUnits(TRtRulerUnit::wrCentimeter);
    ruler->setFixedHeight(22);
    EXPECT_GT(redPixels(), 0);
    // Exactly twice the step is already too low for numbers. UnitStep is read after the units are
    // set, as it depends on them.
    ruler->setFixedHeight(2 * ruler->UnitStep());
    EXPECT_EQ(redPixels(), 0);
}

TEST(VertRulerTest, ThePageBandShowsInTheTextAreaColour) {
    testing::TestApplication();
    TRtVertRuler ruler;
    ruler.resize(20, 300);
    ruler.SetColorTextArea(Qt::white);
    ruler.SetColorRuler(Qt::darkGray);
    // No draw options, so no marks or numbers can cover the sampled pixels.
    ruler.SetDrawOptions({});
    ruler.SetRange(50, 200);
    const QImage image = ruler.grab().toImage();
    // Row 100 is inside the band, 20 above it and 250 below it; x = 10 is the middle of the 20
    // pixel width.
    EXPECT_EQ(image.pixelColor(10, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::darkGray));
    EXPECT_EQ(image.pixelColor(10, 250), QColor(Qt::darkGray));
}

}  // namespace
}  // namespace lks::richtext

// The tool panel's frame and children: the order its children are laid out in, the etched
// lines along its edges, dragging and sizing it where allowed, and font lists that keep only
// TrueType fonts.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>

#include "richtext/editor/qt/tool_panel.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

TEST(ToolPanel, ChildrenAreLaidOutInTheOrderOfTheirPlaces) {
    testing::TestApplication();
    TRtToolPanel panel;
    panel.resize(400, 40);
    TRtToolButton* a = panel.AddButton(kToolStyle, 2, "A", "");
    TRtToolButton* b = panel.AddButton(kToolStyle, 3, "B", "");
    TRtToolButton* c = panel.AddButton(kToolStyle, 4, "C", "");
    EXPECT_LT(a->x(), b->x());
    EXPECT_LT(b->x(), c->x());
    // A child moved in front of the others is laid out first; one added later comes last.
    c->move(0, 0);
    TRtToolButton* d = panel.AddButton(kToolStyle, 6, "D", "");
    EXPECT_LT(c->x(), a->x());
    EXPECT_LT(a->x(), b->x());
    EXPECT_LT(b->x(), d->x());
}

TEST(ToolPanel, EtchedLinesRunAlongTheChosenEdges) {
    testing::TestApplication();
    TRtToolPanel panel;
    panel.SetBevelOuter(TPanelBevel::bvNone);
    panel.resize(120, 30);
    panel.SetAutoalign(false);
    panel.setFixedHeight(30);
    const QRgb face = panel.palette().color(QPalette::Window).rgb();
    const QRgb dark = panel.palette().color(QPalette::Dark).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    QImage plain = panel.grab().toImage();
    EXPECT_EQ(plain.pixel(60, 0), face);
    EXPECT_EQ(plain.pixel(60, 29), face);
    panel.SetBevelLines({TRtBevelLine::rtlTop, TRtBevelLine::rtlBottom});
    const QImage etched = panel.grab().toImage();
    EXPECT_EQ(etched.pixel(60, 0), dark);
    EXPECT_EQ(etched.pixel(60, 1), white);
    EXPECT_EQ(etched.pixel(60, 28), dark);
    EXPECT_EQ(etched.pixel(60, 29), white);
    EXPECT_EQ(etched.pixel(60, 15), face);
    // A raised outer bevel: light above and left, shadow below and right.
    panel.SetBevelLines({});
    panel.SetBevelOuter(TPanelBevel::bvRaised);
    const QImage raised = panel.grab().toImage();
    EXPECT_EQ(raised.pixel(60, 0), panel.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(raised.pixel(60, 29), dark);
    EXPECT_EQ(raised.pixel(119, 15), dark);
    EXPECT_EQ(panel.FrameMargin(), 1);
}

TEST(ToolPanel, AMoveableOrSizeablePanelFollowsTheMouse) {
    testing::TestApplication();
    struct Case {
        const char* name;
        bool moveable, sizeable;
        QPoint press;  // on the panel of 100 x 40 at (10, 10)
        QRect after;   // its place after a drag of (30, 20)
    };
    const Case cases[] = {
        {"fixed", false, false, {50, 20}, {10, 10, 100, 40}},
        {"dragged", true, false, {50, 20}, {40, 30, 100, 40}},
        {"right edge", false, true, {99, 20}, {10, 10, 130, 40}},
        {"bottom edge", false, true, {50, 39}, {10, 10, 100, 60}},
        {"corner", true, true, {99, 39}, {10, 10, 130, 60}},
        {"sizeable only, middle", false, true, {50, 20}, {10, 10, 100, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(400, 300);
        auto* panel = new TRtToolPanel(&form);
        panel->SetAutoalign(false);
        panel->setGeometry(10, 10, 100, 40);
        panel->SetMoveable(c.moveable);
        panel->SetSizeable(c.sizeable);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::mousePress(panel, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(panel, c.press + QPoint(30, 20));
        // The panel may have moved under the mouse: the release is where the mouse is.
        QTest::mouseRelease(panel, Qt::LeftButton, {},
                            panel->mapFromParent(QPoint(10, 10) + c.press + QPoint(30, 20)));
        EXPECT_EQ(panel->geometry(), c.after);
    }
}

TEST(ToolPanel, TrueTypeOnlyKeepsTheTrueTypeFontsOfItsFontLists) {
    testing::TestApplication();
    TRtToolPanel panel;
    TRtComboBox* fonts = panel.AddCombo(TRtComboBoxStyle::cbsScreenFonts, "cmboFontName", 160);
    const int all = fonts->count();
    panel.SetTrueTypeOnly(true);
    EXPECT_LE(fonts->count(), all);
    EXPECT_GE(fonts->findText("Liberation Sans"), 0);  // the program depends on it
    for (int i = 0; i < fonts->count(); ++i) EXPECT_TRUE(IsTrueTypeFont(fonts->itemText(i)));
    panel.SetTrueTypeOnly(false);
    EXPECT_EQ(fonts->count(), all);
}

}  // namespace
}  // namespace lks::richtext

// The editor's view switches: each one's default, that it can be set, and what it changes in
// the editor a user sees (pictures of the control rendered offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/qt_canvas.h"
#include "richtext/document/engine_error.h"
#include "richtext/editor/printer_engine.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

// Pixels of a picture that match.
int Count(const QImage& image, const std::function<bool(QColor)>& match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y))) ++n;
    return n;
}

bool Red(QColor c) {
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool Green(QColor c) {
    return c.green() > 150 && c.red() < 60 && c.blue() < 60;
}

class ViewPropertiesTest : public ::testing::Test {
  protected:
    ViewPropertiesTest() {
        testing::TestApplication();
        parentOwner = std::make_unique<QWidget>();
        QWidget& parent = *parentOwner;
        // A red parent shows where the editor lets it through.
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, Qt::red);
        parent.setPalette(palette);
        parent.resize(420, 300);
        edit = new TRtCustomRtfEdit(&parent);
        edit->setGeometry(10, 10, 400, 280);
        edit->SetText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Dear Reader,\\par}");
        parent.show();
        parent.activateWindow();
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    QImage EditorArea() { return parentOwner->grab(edit->geometry()).toImage(); }

    std::unique_ptr<QWidget> parentOwner;
    TRtCustomRtfEdit* edit;
};

// Default, the value set, and whether the switch reached the engine.
TEST_F(ViewPropertiesTest, SwitchesHaveTheirDefaultsAndCanBeSet) {
    struct Switch {
        const char* name;
        bool byDefault;
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    const Switch switches[] = {
        {"WYSIWYG", true, [&] { return edit->WYSIWYG(); }, [&](bool v) { edit->SetWYSIWYG(v); }},
        {"Transparent", false, [&] { return edit->Transparent(); },
         [&](bool v) { edit->SetTransparent(v); }},
        {"BackgroundScrolling", true, [&] { return edit->BackgroundScrolling(); },
         [&](bool v) { edit->SetBackgroundScrolling(v); }},
        {"CaretDisabled", false, [&] { return edit->CaretDisabled(); },
         [&](bool v) { edit->SetCaretDisabled(v); }},
        {"NoBlockMarking", false, [&] { return edit->NoBlockMarking(); },
         [&](bool v) { edit->SetNoBlockMarking(v); }},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.get(), s.byDefault);
        s.set(!s.byDefault);
        EXPECT_EQ(s.get(), !s.byDefault);
        s.set(s.byDefault);
        EXPECT_EQ(s.get(), s.byDefault);
    }
}

TEST_F(ViewPropertiesTest, ATransparentEditorShowsWhatLiesBeneathIt) {
    EXPECT_EQ(Count(EditorArea(), Red), 0) << "the window colour covers the parent";
    edit->SetTransparent(true);
    const QImage through = EditorArea();
    EXPECT_GT(Count(through, Red), through.width() * through.height() / 2);
    // The background then stays put, whatever BackgroundScrolling says; switched off, the
    // editor scrolls its background again.
    EXPECT_FALSE(edit->Engine().BackgroundScrolling());
    edit->SetTransparent(false);
    EXPECT_TRUE(edit->Engine().BackgroundScrolling());
    EXPECT_EQ(Count(EditorArea(), Red), 0);
}

TEST_F(ViewPropertiesTest, BackgroundScrollingReachesTheEngineUnlessTransparent) {
    edit->SetBackgroundScrolling(false);
    EXPECT_FALSE(edit->Engine().BackgroundScrolling());
    edit->SetTransparent(true);
    edit->SetBackgroundScrolling(true);
    EXPECT_FALSE(edit->Engine().BackgroundScrolling()) << "a transparent background stays put";
    edit->SetTransparent(false);
    EXPECT_TRUE(edit->Engine().BackgroundScrolling());
}

TEST_F(ViewPropertiesTest, ADisabledCaretIsNotDrawn) {
    ASSERT_TRUE(edit->hasFocus());
    edit->Engine().ShowCaret();
    const auto black = [](QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; };
    // At the start of the empty area below the text: only the caret can be black there.
    edit->SelectText(0, 0);
    const int with = Count(EditorArea(), black);
    edit->SetCaretDisabled(true);
    const int without = Count(EditorArea(), black);
    EXPECT_GT(with, without) << "the caret's pixels";
    edit->SetCaretDisabled(false);
    EXPECT_EQ(Count(EditorArea(), black), with);
}

TEST_F(ViewPropertiesTest, NoBlockMarkingDropsTheSelectionAndRefusesNewOnes) {
    edit->SelectAll();
    ASSERT_GT(edit->GetSelLength(), 0);
    edit->SetNoBlockMarking(true);
    EXPECT_EQ(edit->GetSelLength(), 0) << "the selection goes when block marking is refused";
    // Marking with the keys marks nothing then.
    edit->SetCaretPos(0);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetSelLength(), 0);
    edit->SetNoBlockMarking(false);
    edit->SetCaretPos(0);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_GT(edit->GetSelLength(), 0);
}

// Resizing scales the text's font heights: the lines grow with it, and back.
TEST_F(ViewPropertiesTest, ResizingScalesTheTextsFontHeights) {
    const auto lineHeight = [&] { return edit->Engine().FirstPar()->FirstLine()->Height(); };
    const int32_t normal = lineHeight();
    struct Case {
        int32_t given;
        int32_t stored;
        double factor;
    };
    const Case cases[] = {{200, 200, 2.0}, {50, 50, 0.5}, {0, 100, 1.0}, {7, 10, 0.1}};
    for (const Case& c : cases) {
        edit->SetResizing(c.given);
        EXPECT_EQ(edit->Resizing(), c.stored) << c.given;
        EXPECT_NEAR(lineHeight(), normal * c.factor, normal * 0.1 + 1) << c.given;
    }
    edit->SetResizing(100);
    EXPECT_EQ(lineHeight(), normal);
}

// The editor's window border: all around the editor and its scroll bars by default, gone with
// bsNone; the text keeps its place under it and a click reaches the same character.
TEST_F(ViewPropertiesTest, TheSingleBorderFramesTheEditorWithoutMovingTheText) {
    const auto black = [](QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; };
    const auto edgesBlack = [&](const QImage& image) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += (black(image.pixelColor(x, 0)) ? 1 : 0) +
                 (black(image.pixelColor(x, image.height() - 1)) ? 1 : 0);
        for (int y = 0; y < image.height(); ++y)
            n += (black(image.pixelColor(0, y)) ? 1 : 0) +
                 (black(image.pixelColor(image.width() - 1, y)) ? 1 : 0);
        return n == 2 * (image.width() + image.height());
    };
    const QPoint inWord(30, 12);
    const auto clickAt = [&](QPoint p) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, p);
        return edit->GetSelStart();
    };
    EXPECT_EQ(edit->BorderStyle(), TBorderStyle::bsSingle);
    const struct {
        TScrollStyle bars;
        int barsWidth;
    } cases[] = {{TScrollStyle::ssNone, 0}, {TScrollStyle::ssBoth, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bars));
        edit->SetScrollBars(c.bars);
        edit->SetBorderStyle(TBorderStyle::bsSingle);
        const int32_t framedHit = clickAt(inWord);
        const QImage framed = EditorArea();
        EXPECT_TRUE(edgesBlack(framed)) << "the border runs round the bars too";
        const int widthFramed = edit->Engine().ClientWidth();
        const int heightFramed = edit->Engine().ClientHeight();

        edit->SetBorderStyle(TBorderStyle::bsNone);
        EXPECT_EQ(clickAt(inWord), framedHit) << "the same character under the mouse";
        const QImage bare = EditorArea();
        EXPECT_FALSE(edgesBlack(bare));
        EXPECT_EQ(edit->Engine().ClientWidth(), widthFramed + 1);
        EXPECT_EQ(edit->Engine().ClientHeight(), heightFramed + 1);
        // Inside the border the text is drawn where it was.
        const QRect inside(1, 1, framed.width() / 2, framed.height() / 2);
        EXPECT_EQ(framed.copy(inside), bare.copy(inside));
        if (c.barsWidth > 0) {
            EXPECT_LT(widthFramed, framed.width() - 10) << "room for the bar";
        }
    }
    edit->SetBorderStyle(TBorderStyle::bsSingle);
}

// A page rendered onto the editor's own window: the canvas given stays untouched, the page
// shows on the window at its next repaint and is gone with the repaint after that.
TEST_F(ViewPropertiesTest, APageRenderedOnTheOwnWindowShowsThereUntilTheWindowRepaints) {
    constexpr int kFlags = kRenderWholePage | kRenderHeaderEvents | kRenderOnOwnWindow;
    int headers = 0;
    // The header band is painted green, which nothing else in the editor is.
    edit->PrinterEngine().SetPrintHeader(
        [&](platform::Canvas& canvas, int x, int y, int w, int h, int, int) {
            ++headers;
            canvas.FillRect({x, y, x + w, y + h}, platform::Color::Rgb(0, 200, 0));
        });
    QImage given(300, 260, QImage::Format_RGB32);
    given.fill(Qt::white);
    QPainter painter(&given);
    platform::QtCanvas canvas(painter);

    // The page needs the twips layout, as every page rendering does.
    try {
        edit->PrintPageOnCanvas(canvas, {0, 0, 300, 260}, 0, kFlags, 0);
        ADD_FAILURE() << "rendered without the twips layout";
    } catch (const ERtEngineError& e) {
        EXPECT_STREQ(e.what(), "Wrong setting for property ScreenResMode");
    }
    edit->SetScreenResMode(TRtScreenResMode::rm1440);
    ASSERT_EQ(Count(EditorArea(), Green), 0);

    EXPECT_FALSE(edit->PrintPageOnCanvas(canvas, {0, 0, 300, 260}, 0, kFlags, 0))
        << "a one-page letter has nothing after its first page";
    painter.end();
    EXPECT_EQ(Count(given, Green), 0) << "the canvas given is left alone";
    EXPECT_EQ(headers, 0) << "nothing is drawn before the window repaints";
    const QImage shown = EditorArea();
    EXPECT_EQ(headers, 1);
    // The header band runs across the text width, a top margin high, at the screen's metrics.
    EXPECT_GT(Count(shown, Green), 100 * 40);
    EXPECT_EQ(Count(EditorArea(), Green), 0) << "the next repaint shows the text again";
    EXPECT_EQ(headers, 1);

    // Without the flag the page goes onto the canvas given.
    QImage other(300, 260, QImage::Format_RGB32);
    other.fill(Qt::white);
    QPainter otherPainter(&other);
    platform::QtCanvas otherCanvas(otherPainter);
    edit->PrintPageOnCanvas(otherCanvas, {0, 0, 300, 260}, 0, kFlags & ~kRenderOnOwnWindow, 0);
    otherPainter.end();
    EXPECT_GT(Count(other, Green), 100 * 40);
    EXPECT_EQ(Count(EditorArea(), Green), 0);
}

}  // namespace
}  // namespace lks::richtext

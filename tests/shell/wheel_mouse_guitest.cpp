/*
 * Drives a wheel handler attached to a form and watches where each turn ends up. Turns enter at
 * the form's window with the pointer over one control while another has the focus, which tells
 * routing by focus from Qt's own routing by position. Results are read from three places: the
 * actions of a scroll bar, the wheel turns and keys noted by Recorder controls, and the handler's
 * callbacks. The last two tests need no turns and check the list of special controls and the rule
 * on who may own the handler.
 */
#include "shell/wheel_mouse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "gui_app_support.h"

namespace lks::shell {
namespace {

// A control that notes the wheel turns and keys it gets.
class Recorder : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    // Vertical deltas in the order they came, where 120 is one notch and a positive value turns
    // away from the user.
    QList<int> wheels;
    QList<int> keys;

  protected:
    // Accepting the event keeps Qt from offering it to the parent widget next.
    void wheelEvent(QWheelEvent* e) override {
        wheels.append(e->angleDelta().y());
        e->accept();
    }
    // The base class is not called, so a key is noted but never edits the text or moves the
    // cursor.
    void keyPressEvent(QKeyEvent* e) override { keys.append(e->key()); }
};

// A window with one control that scrolls and two that do not: `text` and `edit` take the focus in
// turn, while `underPointer` stays below the pointer. The form is the Qt parent of them all and
// frees them.
class Form : public QWidget {
  public:
    Form() {
        resize(400, 300);
        text = new QPlainTextEdit(this);
        text->setGeometry(10, 10, 200, 100);
        QString lines;
        // Two hundred lines in a box 100 pixels high give the scroll bar room to move.
        for (int i = 0; i < 200; ++i) lines += QString("line %1\n").arg(i);
        text->setPlainText(lines);
        edit = new Recorder(this);
        edit->setGeometry(10, 150, 200, 25);
        underPointer = new Recorder(this);
        underPointer->setGeometry(250, 150, 100, 100);
        show();
        activateWindow();
        // A control gets the keyboard focus only in the active window, so the tests cannot start
        // before this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        wheel = new TWheelMouse(this);
        // The first value is the number of lines per notch; the page mode test passes -1 there.
        wheel->UseSettings({3, true, false});
    }

    // A wheel turn as the window system gives it, with the pointer over `underPointer`.
    void Turn(int delta) {
        // The point lies in `underPointer`, which covers x from 250 to 350 and y from 150 to 250.
        // The event goes to the QWindow and not to a widget, so a turn that the handler leaves
        // alone is still delivered by position.
        const QPointF at(300, 200);
        QWheelEvent e(at, mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(windowHandle(), &e);
    }
    void Focus(QWidget* w) {
        w->setFocus();
        EXPECT_EQ(focusWidget(), w);
    }

    QPlainTextEdit* text;
    Recorder* edit;
    Recorder* underPointer;
    TWheelMouse* wheel;
};

class WheelMouse : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureQtApp(); }
};

// Turns each recorded signal into its single argument, the action number, so that a whole sequence
// can be compared at once.
QList<int> Actions(const QSignalSpy& spy) {
    QList<int> actions;
    for (const QList<QVariant>& args : spy) actions.append(args[0].toInt());
    return actions;
}

TEST_F(WheelMouse, ThreeSmallTurnsMakeOneNotchOfThreeLines) {
    Form form;
    form.Focus(form.text);
    QScrollBar* bar = form.text->verticalScrollBar();
    // Starts at the bottom so that three steps up are possible.
    bar->setValue(bar->maximum());
    QSignalSpy spy(bar, &QAbstractSlider::actionTriggered);
    form.Turn(40);
    form.Turn(40);
    // 40 + 40 = 80 is short of the 120 that make a notch; the third turn completes it.
    EXPECT_EQ(spy.count(), 0);
    form.Turn(40);
    EXPECT_EQ(Actions(spy), QList<int>(3, QAbstractSlider::SliderSingleStepSub));
    EXPECT_EQ(bar->value(), bar->maximum() - 3 * bar->singleStep());
    EXPECT_TRUE(form.underPointer->wheels.isEmpty());  // used up by the form
}

TEST_F(WheelMouse, TurnsTowardsTheUserScrollDown) {
    Form form;
    form.Focus(form.text);
    QSignalSpy spy(form.text->verticalScrollBar(), &QAbstractSlider::actionTriggered);
    // Two notches of three lines give six single steps.
    form.Turn(-240);
    EXPECT_EQ(Actions(spy), QList<int>(6, QAbstractSlider::SliderSingleStepAdd));
}

TEST_F(WheelMouse, PageModeSendsOnePagePerNotch) {
    Form form;
    form.wheel->UseSettings({-1, true, false});
    form.Focus(form.text);
    QSignalSpy spy(form.text->verticalScrollBar(), &QAbstractSlider::actionTriggered);
    // Both start at values the callback must change, as 0 lines and 1 page are expected.
    int lines = -1, pages = 0;
    form.wheel->OnScroll = [&](QWidget*, Qt::KeyboardModifiers, QPoint, int l, int p) {
        lines = l;
        pages = p;
    };
    form.Turn(120);
    EXPECT_EQ(Actions(spy), QList<int>{QAbstractSlider::SliderPageStepSub});
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(pages, 1);
    form.Turn(-120);
    EXPECT_EQ(Actions(spy).last(), QAbstractSlider::SliderPageStepAdd);
}

TEST_F(WheelMouse, AFocusChangeDropsAPartialNotch) {
    Form form;
    form.Focus(form.text);
    QSignalSpy spy(form.text->verticalScrollBar(), &QAbstractSlider::actionTriggered);
    // Half a notch is left pending here. Had it outlived the change of focus, the -60 after the
    // return would make -120 and scroll; instead that turn starts from zero and the next -60
    // completes the notch.
    form.Turn(-60);
    form.Focus(form.edit);
    form.Turn(-10);
    form.Focus(form.text);
    form.Turn(-60);
    EXPECT_EQ(spy.count(), 0);
    form.Turn(-60);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(WheelMouse, ControlsWithoutScrollBars) {
    {
        // SendWMToAll: the focused control gets the turn, not the one under the pointer.
        Form form;
        form.Focus(form.edit);
        form.Turn(120);
        // The control receives the turn itself, 120, and not a count of lines.
        EXPECT_EQ(form.edit->wheels, QList<int>{120});
        EXPECT_TRUE(form.underPointer->wheels.isEmpty());
    }
    {
        // Without it the turn goes on to the form's own handling.
        Form form;
        form.wheel->SendWMToAll = false;
        form.Focus(form.edit);
        form.Turn(120);
        EXPECT_TRUE(form.edit->wheels.isEmpty());
        EXPECT_EQ(form.underPointer->wheels, QList<int>{120});
    }
}

TEST_F(WheelMouse, EventsReportTheTurn) {
    Form form;
    form.Focus(form.text);
    QList<int> raw;
    QWidget* sender = nullptr;
    QPoint at;
    int lines = 0;
    form.wheel->OnRawScroll = [&](int delta, QPoint, int scrollLines) {
        raw = {delta, scrollLines};
    };
    form.wheel->OnScroll = [&](QWidget* s, Qt::KeyboardModifiers, QPoint p, int l, int) {
        sender = s;
        at = p;
        lines = l;
    };
    // 250 holds two whole notches with 10 left over, so OnScroll reports 2 x 3 = 6 lines, while
    // OnRawScroll gets the full 250 and the 3 lines per notch.
    form.Turn(250);
    EXPECT_EQ(raw, (QList<int>{250, 3}));
    EXPECT_EQ(sender, form.text);
    // The position is relative to the sender, whose corner is at (10, 10), and may lie outside it:
    // (290, 190) in a control of 200 by 100.
    EXPECT_EQ(at, QPoint(300 - 10, 200 - 10));
    EXPECT_EQ(lines, 6);
}

TEST_F(WheelMouse, SpecialControlsChooseTheirRouting) {
    Form form;
    form.wheel->SpecialCtrls().Add(form.edit, 2, 3);  // Up and Down keys
    form.Focus(form.edit);
    // A notch sends one key here, whatever the lines per notch: 240 gives two Up keys and -120 one
    // Down key.
    form.Turn(240);
    form.Turn(-120);
    EXPECT_EQ(form.edit->keys, (QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}));
    // Adding a control again replaces its entry, so the new keys apply from the next turn.
    form.wheel->SpecialCtrls().Add(form.edit, 2, 4);  // Right and Left keys
    form.Turn(120);
    EXPECT_EQ(form.edit->keys.last(), Qt::Key_Right);

    form.wheel->SpecialCtrls().Add(form.text, 0, 0);  // left to the form
    form.Focus(form.text);
    QSignalSpy spy(form.text->verticalScrollBar(), &QAbstractSlider::actionTriggered);
    form.Turn(120);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(form.underPointer->wheels, QList<int>{120});

    // The spy watches the vertical bar, which must not move in place of the horizontal one.
    form.wheel->SpecialCtrls().Add(form.text, 2, 1);  // a horizontal bar it does not show
    form.Turn(120);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(WheelMouse, ControlList) {
    TWheelCtrlList list;
    // Made on the heap so that it can be deleted while the list still holds it; the list must then
    // drop the entry by itself.
    auto* a = new QWidget;
    QWidget b;
    list.Add(a, 2, 3);
    list.Add(&b, 1, 0);
    list.Add(a, 2, 4);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Find(a)->subKind, 4);
    delete a;
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).control, &b);
    // One entry is left, so 0 is the only valid index and these two lie just outside on either
    // side.
    for (int bad : {-1, 1}) {
        try {
            list.Delete(bad);
            ADD_FAILURE() << bad;
        } catch (const EWheelMouseError& e) {
            EXPECT_STREQ(e.what(), "Invalid index to Delete procedure");
        }
    }
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(WheelMouse, OnlyAFormCanOwnIt) {
    QWidget form;
    QWidget* child = new QWidget(&form);
    // The cast gives both items of the braced list the same type, without which the loop would not
    // compile.
    for (QWidget* owner : {child, static_cast<QWidget*>(nullptr)}) {
        try {
            TWheelMouse wheel(owner);
            ADD_FAILURE();
        } catch (const EWheelMouseError& e) {
            EXPECT_STREQ(e.what(), "TWheelMouse can only be placed on a TCustomForm descendant");
        }
    }
    TWheelMouse wheel(&form);
    EXPECT_TRUE(wheel.NativeSupport());
    EXPECT_FALSE(wheel.AltSupport());
    // UseSettings was not called on this one, so it shows the line count that Qt reports.
    EXPECT_EQ(wheel.ScrollLines(), QApplication::wheelScrollLines());
}

}  // namespace
}  // namespace lks::shell

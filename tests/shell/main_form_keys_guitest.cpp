// The keys the main window sees before the control that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

using testing::MainFormHarness;

// Counts the key presses that reach the widget it watches.
class KeyCounter final : public QObject {
  public:
    int presses = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// Counts the times the widget it watches takes the focus.
class FocusCounter final : public QObject {
  public:
    int focusIns = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) ++focusIns;
        return false;
    }
};

// A focused line edit on the Database tab, the form shown and active.
QLineEdit& FocusedEdit(MainFormHarness& h) {
    h.ShowAndActivate();
    h.form->SelectTab(MainTab::Database);
    auto* edit = new QLineEdit(h.form->findChild<QTabWidget*>()->currentWidget());
    edit->show();
    QApplication::setActiveWindow(h.form.get());
    edit->setFocus();
    return *edit;
}

bool SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
    return press.isAccepted();
}

TEST(MainWindowKeys, CtrlTabTakesTheFocusToTheTabStripAndGoesOn) {
    MainFormHarness h;
    h.Create();
    QLineEdit& edit = FocusedEdit(h);
    KeyCounter counter;
    edit.installEventFilter(&counter);
    QTabBar* strip = h.form->findChild<QTabWidget*>()->tabBar();
    FocusCounter focus;
    strip->installEventFilter(&focus);

    SendKey(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focus.focusIns, 1);
    // Not consumed: the edit has it, and the page control then turns to the next page.
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(h.form->ActiveTab(), MainTab::AddressBook);
}

TEST(MainWindowKeys, CtrlEndAndEscapeReachTheirHooks) {
    MainFormHarness h;
    int stops = 0;
    int moves = 0;
    bool moving = true;
    h.keyHooks.stopMacroRecorder = [&] { ++stops; };
    h.keyHooks.endEnvelopeItemMove = [&] {
        ++moves;
        return std::exchange(moving, false);
    };
    h.Create();
    QLineEdit& edit = FocusedEdit(h);
    KeyCounter counter;
    edit.installEventFilter(&counter);

    SendKey(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(counter.presses, 1);
    SendKey(edit, Qt::Key_End, Qt::NoModifier);
    EXPECT_EQ(stops, 1);

    // An Escape that ends a move is taken; once no move is under way it goes on.
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(counter.presses, 2);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(counter.presses, 3);
}

TEST(MainWindowKeys, WithoutHooksTheKeysGoOn) {
    MainFormHarness h;
    h.Create();
    QLineEdit& edit = FocusedEdit(h);
    KeyCounter counter;
    edit.installEventFilter(&counter);
    SendKey(edit, Qt::Key_End, Qt::ControlModifier);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(counter.presses, 2);
}

}  // namespace
}  // namespace lks::shell

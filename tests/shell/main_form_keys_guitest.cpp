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

// Counts the events of one type that reach the object it watches.
class EventCounter final : public QObject {
  public:
    explicit EventCounter(QEvent::Type type) : type_(type) {}
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        return false;
    }

  private:
    QEvent::Type type_;
};

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
}

class MainWindowKeys : public ::testing::Test {
  protected:
    // Makes and shows the window with a focused line edit on the Database tab, whose key
    // presses `presses` counts.
    QLineEdit& ShowWithFocusedEdit() {
        h.Create();
        h.ShowAndActivate();
        h.form->SelectTab(MainTab::Database);
        auto* edit = new QLineEdit(h.form->findChild<QTabWidget*>()->currentWidget());
        edit->show();
        QApplication::setActiveWindow(h.form.get());
        edit->setFocus();
        edit->installEventFilter(&presses);
        return *edit;
    }

    MainFormHarness h;
    EventCounter presses{QEvent::KeyPress};
};

TEST_F(MainWindowKeys, CtrlTabTakesTheFocusToTheTabStripAndGoesOn) {
    QLineEdit& edit = ShowWithFocusedEdit();
    EventCounter focus(QEvent::FocusIn);
    h.form->findChild<QTabWidget*>()->tabBar()->installEventFilter(&focus);

    SendKey(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focus.count, 1);
    // Not consumed: the edit has it, and the page control then turns to the next page.
    EXPECT_EQ(presses.count, 1);
    EXPECT_EQ(h.form->ActiveTab(), MainTab::AddressBook);
}

TEST_F(MainWindowKeys, CtrlEndAndEscapeReachTheirHooks) {
    int stops = 0;
    int moves = 0;
    bool moving = true;
    h.keyHooks.stopMacroRecorder = [&] { ++stops; };
    h.keyHooks.endEnvelopeItemMove = [&] {
        ++moves;
        return std::exchange(moving, false);
    };
    QLineEdit& edit = ShowWithFocusedEdit();

    SendKey(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(presses.count, 1);
    SendKey(edit, Qt::Key_End, Qt::NoModifier);
    EXPECT_EQ(stops, 1);

    // An Escape that ends a move is taken; once no move is under way it goes on.
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(presses.count, 2);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(presses.count, 3);
}

TEST_F(MainWindowKeys, WithoutHooksTheKeysGoOn) {
    QLineEdit& edit = ShowWithFocusedEdit();
    SendKey(edit, Qt::Key_End, Qt::ControlModifier);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(presses.count, 2);
}

}  // namespace
}  // namespace lks::shell

// What a new user meets on the program's first start: the "Greetings!" hint over the sample
// table takes the keyboard, the letter takes it otherwise, and the grid's columns are wide enough
// for their titles and values.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <string>

#include "shell/main_form.h"
#include "shell/popup_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

class FirstStartTest : public testing::ProgramTest {
  protected:
    ~FirstStartTest() override {
        if (PopupForm) PopupForm->close();
    }
};

// Enter answers the hint; it does not open the record editor behind it.
TEST_F(FirstStartTest, TheGreetingsHintTakesTheKeyboard) {
    Start();
    Form().SelectTab(MainTab::Database);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PopupForm != nullptr && PopupForm->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == static_cast<QWidget*>(PopupForm.data()); }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), PopupForm.data());
    QString opened;
    const QPointer<QObject> watcher = testing::OnNextModalWhere(
        [](QWidget& modal) { return dynamic_cast<QDialog*>(&modal) != nullptr; },
        [&opened](QWidget& modal) {
            opened = modal.objectName();
            dynamic_cast<QDialog&>(modal).reject();
        },
        100);
    QTest::keyClick(focused, Qt::Key_Return);
    QTest::qWait(100);
    delete watcher.data();  // it holds `opened`
    EXPECT_TRUE(PopupForm.isNull() || !PopupForm->isVisible());
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
}

// The letter takes the keyboard: what the user types first goes into it, and so it does when
// the user comes back to the Documents tab.
TEST_F(FirstStartTest, TheLetterTakesTheKeyboard) {
    // Shown as the program shows it: the window's first activation sets it up.
    program = std::make_unique<ProgramWindow>(places, dialogs);
    Form().show();
    // The letter joins the window when the window is first activated or shown.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Form().findChild<QWidget*>("RtRichText1") != nullptr; }));
    auto* editor = Form().findChild<QWidget*>("RtRichText1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }));
    // The widget the window gives the keyboard to once it is active, whatever the window
    // manager does first.
    EXPECT_EQ(Form().focusWidget(), editor);
    Form().activateWindow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == static_cast<QWidget*>(&Form()); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
    Form().SelectTab(MainTab::Database);
    if (PopupForm) PopupForm->close();
    Form().activateWindow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == static_cast<QWidget*>(&Form()); }));
    Form().findChild<QWidget*>("pgControl")->setFocus();
    Form().SelectTab(MainTab::Documents);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
}

// The grid's built-in columns show their titles and the sample's values whole.
TEST_F(FirstStartTest, TheGridsColumnsFitTheirTitlesAndValues) {
    Start();
    Form().SelectTab(MainTab::Database);
    if (PopupForm) PopupForm->close();
    auto* grid = Form().findChild<QTableView*>("dbgMain");
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->rowCount(), 0);
    int checked = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const std::string title =
            model->headerData(column, Qt::Horizontal).toString().toStdString();
        if (title != "ST" && title != "PCODE" && title != "ZIP") continue;
        ++checked;
        EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column))
            << title;
        EXPECT_GE(grid->columnWidth(column),
                  static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column))
            << title;
    }
    EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace lks::shell

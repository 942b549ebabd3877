// The main menus of the tabs as the program shows them: a tab's menus are built when first
// needed, so every item of a tab not shown yet answers lookups, keeps its shortcut and the
// state it shows, and what commands do to it, as the tab's own menu bar shows it later.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "shell/main_menus.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// The item of the menu bar's menus (and their sub-menus) of that name; null when none.
QAction* BarItem(TMainForm& form, const QString& name) {
    const QList<QAction*> bar = form.MenuBarActions();
    std::vector<QAction*> open(bar.begin(), bar.end());
    while (!open.empty()) {
        QAction* action = open.back();
        open.pop_back();
        if (action->objectName() == name) return action;
        if (action->menu() != nullptr)
            for (QAction* inner : action->menu()->actions()) open.push_back(inner);
    }
    return nullptr;
}

QStringList BarCaptions(TMainForm& form) {
    QStringList captions;
    for (const QAction* action : form.MenuBarActions()) captions << action->text();
    return captions;
}

QStringList SpecCaptions(MainTab tab) {
    QStringList captions;
    for (const MenuItemSpec& item : MainMenuItems(tab))
        if (item.depth == 0) captions << QString::fromUtf8(item.caption);
    return captions;
}

class MainMenusProgramTest : public testing::ProgramTest {
  protected:
    // Starts the program afresh (closing one started before).
    TMainForm& Restart() {
        program.reset();
        return Start();
    }
};

TEST_F(MainMenusProgramTest, EveryItemOfEveryTabIsThereBeforeItsTabIsShown) {
    TMainForm& form = Start();
    ASSERT_EQ(form.ActiveTab(), MainTab::Documents);
    EXPECT_EQ(BarCaptions(form), SpecCaptions(MainTab::Documents));
    for (int t = 0; t < kMainTabCount; ++t) {
        const auto tab = static_cast<MainTab>(t);
        for (const MenuItemSpec& item : MainMenuItems(tab)) {
            EXPECT_EQ(MainMenuTabOf(item.name), tab) << item.name;
            QAction* action = form.MenuAction(item.name);
            ASSERT_NE(action, nullptr) << item.name;
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(item.shortcut)))
                << item.name;
        }
    }
    EXPECT_FALSE(MainMenuTabOf("NoSuchItem1").has_value());
    EXPECT_EQ(form.MenuAction("NoSuchItem1"), nullptr);
    // Looking items up changed nothing that shows.
    EXPECT_EQ(BarCaptions(form), SpecCaptions(MainTab::Documents));
}

TEST_F(MainMenusProgramTest, EachTabShowsItsOwnMenusWhenFirstShown) {
    TMainForm& form = Start();
    for (const MainTab tab : {MainTab::Labels, MainTab::Envelopes, MainTab::AddressBook,
                              MainTab::Database, MainTab::Documents}) {
        form.SelectTab(tab);
        QApplication::processEvents();
        EXPECT_EQ(BarCaptions(form), SpecCaptions(tab)) << static_cast<int>(tab);
        for (const MenuItemSpec& item : MainMenuItems(tab))
            EXPECT_EQ(BarItem(form, item.name), form.MenuAction(item.name)) << item.name;
    }
}

// The items that show the window's state (the recent tables, the address box's alignment)
// show it whether they are read before their tab is first shown or from its menu bar after.
TEST_F(MainMenusProgramTest, ItemsShowingStateShowItBeforeAndAfterTheirTabIsShown) {
    const fs::path recent = Data() / "MRUDBI.MRU";
    fs::create_directories(Data());
    std::ofstream(recent) << "/data/first.lks\n/data/second.lks\n";
    std::ofstream(Ini()) << "[PREFERENCES]\nEnvelope Address Justification=1\n";
    for (const bool showFirst : {false, true}) {
        SCOPED_TRACE(showFirst ? "tabs shown first" : "read before the tabs are shown");
        TMainForm& form = Restart();
        const auto item = [&](MainTab tab, const char* name) {
            if (!showFirst) return form.MenuAction(name);
            form.SelectTab(tab);
            QApplication::processEvents();
            return BarItem(form, name);
        };
        QAction* reopen = item(MainTab::Database, "ReopenaDatabase1");
        ASSERT_NE(reopen, nullptr);
        EXPECT_TRUE(reopen->isVisible());
        QAction* first = item(MainTab::Database, "MRUdbi0");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), "/data/first.lks");
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(item(MainTab::Database, "MRUdbi1")->isVisible());
        EXPECT_FALSE(item(MainTab::Database, "MRUdbi2")->isVisible());

        QAction* right = item(MainTab::Envelopes, "RightJustifyAddress1");
        ASSERT_NE(right, nullptr);
        EXPECT_TRUE(right->isChecked());
        EXPECT_FALSE(item(MainTab::Envelopes, "LeftJustifyAddress1")->isChecked());
    }
}

// A command of a hidden tab run by name (as a macro or the test hooks run them) sets the items
// of tabs not shown yet; their menu bars show it when the tabs open.
TEST_F(MainMenusProgramTest, ACommandRunBeforeATabIsShownShowsInItsMenus) {
    TMainForm& form = Start();
    form.RunCommand("MetricSizes1Click");
    EXPECT_TRUE(form.Environment().globals.MetricMode);
    for (const MainTab tab : {MainTab::Labels, MainTab::Envelopes}) {
        form.SelectTab(tab);
        QApplication::processEvents();
        const char* metric = tab == MainTab::Labels ? "MetricSizes2" : "MetricSizes1";
        const char* us = tab == MainTab::Labels ? "USAsizes2" : "USASizes1";
        ASSERT_NE(BarItem(form, metric), nullptr) << metric;
        EXPECT_TRUE(BarItem(form, metric)->isChecked()) << metric;
        EXPECT_FALSE(BarItem(form, us)->isChecked()) << us;
    }
}

// A shortcut of a tab's menu works once its tab is shown, the first time as afterwards.
TEST_F(MainMenusProgramTest, AShortcutOfATabsMenuRunsItsCommandOnceTheTabIsShown) {
    TMainForm& form = Start();
    std::vector<std::string> ran;
    form.SetCommandObserver([&ran](const std::string& handler, bool) { ran.push_back(handler); });
    form.SelectTab(MainTab::Database);
    QApplication::processEvents();
    EXPECT_EQ(form.MenuAction("TagCurrentRecord1")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Space));
    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
    QTest::keyClick(focus, Qt::Key_U, Qt::ControlModifier);
    form.SetCommandObserver(nullptr);
    EXPECT_NE(std::find(ran.begin(), ran.end(), "ClearAllTags1Click"), ran.end());
}

}  // namespace
}  // namespace lks::shell

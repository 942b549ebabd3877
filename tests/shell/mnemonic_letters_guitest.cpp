// No two visible items of one menu, no two of a window's menu bar and tabs, and no two of a
// window's buttons answer the same Alt letter: the program as it ships, its main window on each of
// its five tabs (the letter window is the Documents tab's), and its label window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// The letter after a single "&" of a caption, lower case; null for a caption without one.
QChar MnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

// The captions of one group by letter; each letter held twice becomes a line of `clashes`.
class LetterGroup {
  public:
    LetterGroup(std::string where, std::vector<std::string>& clashes)
        : where_(std::move(where)), clashes_(clashes) {}
    void Add(const QString& caption) {
        const QChar letter = MnemonicOf(caption);
        if (letter.isNull()) return;
        auto [at, added] = seen_.try_emplace(letter, caption);
        if (!added && at->second != caption)
            clashes_.push_back(where_ + ": \"" + at->second.toStdString() + "\" and \"" +
                               caption.toStdString() + "\" (Alt+" +
                               QString(letter).toUpper().toStdString() + ")");
    }

  private:
    std::string where_;
    std::vector<std::string>& clashes_;
    std::map<QChar, QString> seen_;
};

std::string NameOf(const QObject& object) {
    return object.objectName().isEmpty() ? std::string(object.metaObject()->className())
                                         : object.objectName().toStdString();
}

// Every menu of the window (its menu bar's, their sub-menus, its pop-up menus): the visible
// items of each, as the menu shows them once its opening handler has set them.
void CheckMenus(QWidget& window, const std::string& where, std::vector<std::string>& clashes) {
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        emit menu->aboutToShow();
        LetterGroup group(where + " menu " + NameOf(*menu), clashes);
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible()) group.Add(action->text());
    }
}

// The window as it shows now: its menu bar's menus with its tabs, which Alt and a letter
// reaches from anywhere in the window; and its buttons and labelled fields shown.
void CheckWindow(QWidget& window, const std::string& where, std::vector<std::string>& clashes) {
    const auto shown = [&](const QWidget& widget) {
        return widget.window() == &window && widget.isVisibleTo(&window);
    };
    LetterGroup bar(where + " menu bar and tabs", clashes);
    for (QMenuBar* menus : window.findChildren<QMenuBar*>()) {
        if (!shown(*menus)) continue;
        for (QAction* action : menus->actions())
            if (action->isVisible()) bar.Add(action->text());
    }
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        if (!shown(*tabs)) continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) bar.Add(tabs->tabText(i));
    }
    LetterGroup buttons(where + " buttons", clashes);
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (shown(*button)) buttons.Add(button->text());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (shown(*label) && label->buddy() != nullptr) buttons.Add(label->text());
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class MnemonicLettersTest : public testing::ProgramTest {};

TEST_F(MnemonicLettersTest, NoTwoItemsOfAMenuOrAWindowShareAnAltLetter) {
    TMainForm& form = Start();
    std::vector<std::string> clashes;
    const char* tabNames[] = {"Documents", "Database", "Address Book", "Envelopes", "Labels"};
    for (int tab = 0; tab < kMainTabCount; ++tab) {
        form.SelectTab(static_cast<MainTab>(tab));
        QApplication::processEvents();
        CheckWindow(form, std::string("main window, ") + tabNames[tab] + " tab", clashes);
    }
    CheckMenus(form, "main window", clashes);

    form.SelectTab(MainTab::Labels);
    QTest::mouseClick(form.findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
    auto* commands = form.findChild<LabelTabCommands*>("LabelTabCommands");
    ASSERT_NE(commands, nullptr);
    TNewLabelForm* labels = commands->Window();
    ASSERT_NE(labels, nullptr);
    QApplication::processEvents();
    CheckWindow(*labels, "label window", clashes);
    CheckMenus(*labels, "label window", clashes);

    EXPECT_TRUE(clashes.empty()) << Lines(clashes);
}

}  // namespace
}  // namespace lks::shell

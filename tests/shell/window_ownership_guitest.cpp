// The program's windows and dialogs belong to a window of the program, so that a window
// manager keeps each above its owner: the label window above the main window, a box or a
// dialog shown while the label window is active above the label window.
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <filesystem>

#include "platform/qt/qt_dialogs.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

class WindowOwnershipTest : public testing::ProgramTest {
  protected:
    WindowOwnershipTest() {
        const fs::path people = Data() / "Data" / "People.dat";
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, people);
        });
        lks::testing::WriteText(Ini(),
                                "[ADDRESS FILE]\nAddress File Name=" + people.string() + "\n");
        form = &Start();
        form->SelectTab(MainTab::Database);
        form->SelectTab(MainTab::Labels);
    }
    ~WindowOwnershipTest() override {
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    TMainForm* form = nullptr;
};

TEST_F(WindowOwnershipTest, TheLabelWindowAndWhatItShowsStayAboveTheirOwners) {
    QTest::mouseClick(form->findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
    auto* commands = form->findChild<LabelTabCommands*>("LabelTabCommands");
    ASSERT_NE(commands, nullptr);
    TNewLabelForm* labels = commands->Window();
    ASSERT_NE(labels, nullptr);
    labels->show();
    ASSERT_NE(labels->windowHandle(), nullptr);
    EXPECT_EQ(labels->windowHandle()->transientParent(), form->windowHandle());

    labels->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(labels));
    // A dialog made without a parent, shown while the label window is active.
    QDialog loose;
    loose.show();
    ASSERT_NE(loose.windowHandle(), nullptr);
    EXPECT_EQ(loose.windowHandle()->transientParent(), labels->windowHandle());
    loose.hide();

    // The program's message boxes belong to the window the user works in.
    labels->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(labels));
    platform::QtDialogs boxes(form);
    QWidget* owner = nullptr;
    testing::OnNextModal([&](QWidget& box) {
        owner = box.parentWidget();
        dynamic_cast<QMessageBox&>(box).accept();
    });
    boxes.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, "Hello"});
    EXPECT_EQ(owner, labels);
}

}  // namespace
}  // namespace lks::shell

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
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/sort_print_form.h"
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

// Calls `closing` with the label run's progress window as it closes.
class WatchProgress final : public QObject {
  public:
    explicit WatchProgress(std::function<void(QWidget&)> closing) : closing_(std::move(closing)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->objectName() == "LabelPrintProgress")
            closing_(static_cast<QWidget&>(*watched));
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(QWidget&)> closing_;
};

// The program as it ships, with its real message boxes: the label window's Print List, its
// questions answered, leaves the label window the active one. The progress window shown right
// after the last question closed belonged to the main window, whose activation came back when
// it closed, so the main window covered the label window.
class PrintListActivationTest : public testing::ProgramTest {
  protected:
    PrintListActivationTest() {
        places.makePrinter = [this] {
            return std::make_unique<platform::QtPrinterDevice>(
                QString::fromStdString((scratch.path() / "labels.pdf").string()));
        };
        // The sample table of a first start holds the addresses printed.
        std::ofstream(Ini()) << "[PREFERENCES]\nConfirm Label Print=0\nUpdate Reference Date=0\n";
        program = testing::StartProgram(places, boxes);
        form = &program->MainWindow();
        form->SelectTab(MainTab::Labels);
    }
    ~PrintListActivationTest() override { program.reset(); }

    // Answers the next real message box that says `text` with `button`.
    static void AnswerBox(const char* text, QMessageBox::StandardButton button,
                          const std::function<void()>& then = {}) {
        testing::OnNextModalWhere(
            [text](QWidget& modal) {
                auto* box = qobject_cast<QMessageBox*>(&modal);
                return box != nullptr && box->text().contains(text);
            },
            [button, then](QWidget& modal) {
                if (then) then();
                dynamic_cast<QMessageBox&>(modal).button(button)->click();
            },
            2000);
    }

    platform::QtDialogs boxes{nullptr};
    TMainForm* form = nullptr;
};

TEST_F(PrintListActivationTest, TheLabelWindowStaysActiveAfterPrintListAndItsQuestions) {
    QTest::mouseClick(form->findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
    auto* commands = form->findChild<LabelTabCommands*>("LabelTabCommands");
    ASSERT_NE(commands, nullptr);
    TNewLabelForm* labels = commands->Window();
    ASSERT_NE(labels, nullptr);
    labels->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(labels));

    // The progress window belongs to the label window.
    QWindow* progressOwner = nullptr;
    WatchProgress watch(
        [&](QWidget& progress) { progressOwner = progress.windowHandle()->transientParent(); });
    bool askedDates = false;
    AnswerBox("Print all", QMessageBox::Yes, [&] {
        testing::OnModal<TSortPrtForm>([&](TSortPrtForm& sort) {
            AnswerBox("LASTUSED", QMessageBox::Yes, [&] { askedDates = true; });
            testing::Child<QAbstractButton>(sort, "AcceptCMD").click();
        });
    });
    testing::Child<QAbstractButton>(*labels, "PrintListCMD").click();
    EXPECT_TRUE(askedDates);
    EXPECT_EQ(progressOwner, labels->windowHandle());
    EXPECT_TRUE(fs::exists(scratch.path() / "labels.pdf"));
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), labels)
        << (QApplication::activeWindow() != nullptr
                ? QApplication::activeWindow()->objectName().toStdString()
                : std::string("no window"));
}

}  // namespace
}  // namespace lks::shell

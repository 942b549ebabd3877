/*
 * Checks the fax log viewer against a small history held in memory and two real files on disk. A
 * list row is selected, a command is called directly, and the scripted dialogs or a timer answer
 * whatever it asks. Re-sending is judged by the arguments the callback receives, deleting by the
 * remaining lines and files.
 */
#include "fax/qt/fax_log_form.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include "fax/fax_logs.h"
#include "platform/private_folder.h"
#include "platform/scripted_dialogs.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

class FaxLogFormTest : public ::testing::Test {
  protected:
    FaxLogFormTest() {
        testing::TestApplication();
        std::ofstream(a) << "x";
        std::ofstream(b) << "x";
        // The first entry spans rows 0 to 3 and ends with its failure reason; the second spans
        // rows 4 to 6 and has none. The tests select rows by these positions.
        history.Lines() = {
            "", b.string(), "Transmission to: 5552222 <Bob> failed on t", "No answer",
            "", a.string(), "Transmission to: 5551111 <> successful on t"};
    }

    // Edits the re-send dialog when it opens, then answers it.
    void AnswerResend(const QString& number, bool accept) {
        // Must be called before SendCMDClick, which blocks while the dialog is open. The arguments
        // are captured by value because this function has returned by the time the timer fires.
        QTimer::singleShot(50, [this, number, accept] {
            auto* ask = qobject_cast<TResendFaxDataForm*>(QApplication::activeModalWidget());
            if (ask == nullptr) return;
            // Read before the number is replaced, so it holds what the dialog offered.
            shown = {ask->Recipient(), ask->Phone()};
            ask->edNumber->setText(number);
            accept ? ask->accept() : ask->reject();
        });
    }

    // Declared first because both paths and the history are initialised from it.
    platform::PrivateFolder folder{"faxlogform"};
    fs::path a = folder.File("a.fxf");
    fs::path b = folder.File("b.fxf");
    FaxHistory history{folder.Path()};
    platform::ScriptedDialogs dialogs;
    std::pair<std::string, std::string> shown;
};

TEST_F(FaxLogFormTest, ResendTakesTheEntrysNumberAndRecipient) {
    TFaxLogVuForm viewer(dialogs, folder.Path().string(), 0);
    std::vector<std::string> sent;
    viewer.UseHistory(
        history, 200,
        [&](const std::string& file, const std::string& phone, const std::string& recipient) {
            sent = {file, phone, recipient};
        });
    viewer.List().setCurrentRow(3);  // the message line of the first entry
    AnswerResend("555 3333", true);
    viewer.SendCMDClick();
    EXPECT_EQ(shown, (std::pair<std::string, std::string>{"Bob", "5552222"}));
    // The edited number is used, not the logged one, while the file and recipient come from the
    // entry.
    EXPECT_EQ(sent, (std::vector<std::string>{b.string(), "555 3333", "Bob"}));

    // An emptied number cancels.
    sent.clear();
    // The second entry's transmission line has empty brackets, so the recipient offered is empty.
    viewer.List().setCurrentRow(6);
    AnswerResend("", true);
    viewer.SendCMDClick();
    EXPECT_EQ(shown, (std::pair<std::string, std::string>{"", "5551111"}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(FaxLogFormTest, DeletingTheCurrentItemRemovesItsLinesAndFile) {
    TFaxLogVuForm viewer(dialogs, folder.Path().string(), 0);
    viewer.UseHistory(history, 200, {});
    // No row has been selected yet, so the command only shows a message.
    dialogs.Answer(platform::DialogResult::Ok);
    viewer.DeleteCurrentItem1Click();
    EXPECT_EQ(dialogs.Messages().back().text, "Select an item first");

    viewer.List().setCurrentRow(6);
    dialogs.Answer(platform::DialogResult::Yes);
    viewer.DeleteCurrentItem1Click();
    EXPECT_EQ(dialogs.Messages().back().text.rfind(
                  "The Fax Log is purged automatically according to the settings in Preferences "
                  "(currently 50 to 66 items)\r\n\r\nDo you want to delete the selected item",
                  0),
              0u);
    // Seven lines become five, in the history and in the list alike; only the selected entry's
    // file is deleted.
    EXPECT_EQ(history.Lines().size(), 5u);
    EXPECT_EQ(viewer.List().count(), 5);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));

    dialogs.Answer(platform::DialogResult::Yes);
    viewer.DeleteAllItems1Click();
    EXPECT_EQ(viewer.List().count(), 0);
    EXPECT_FALSE(fs::exists(b));
}

}  // namespace
}  // namespace lks::fax

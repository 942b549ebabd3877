/*
 * Repairs a real address table in a scratch folder and checks the outcome, the messages, the log
 * and what happens to the table the user has open. The repair reports through callbacks that the
 * fixture records, while a fake stands for the open table and scripted dialogs give the answers.
 * If the file to repair is the open one, a blank table takes its place during the repair and the
 * user's table is opened again afterwards, also when the repair fails.
 */
#include "addresses/repair_tables.h"
#include "addresses/address_table.h"
#include "open_table_support.h"
#include "platform/scripted_dialogs.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using platform::ScriptedDialogs;
using testing::FakeOpenTable;

// The table path is built from the scratch folder declared above it, so that order must be kept.
// The session's private directory lies in a second scratch folder, apart from the table's files.
class RepairTablesTest : public ::testing::Test {
  protected:
    RepairTablesTest() : session_(tablestore::TDataTable::Factory()) {
        fs::create_directories(work_.path() / "work");
        session_.SetPrivateDirectory((work_.path() / "work").string() + "/");
        CreateAddressTable(session_, table_);
        open_.blankName = (folder_.path() / "Blank1.dat").string();
    }

    // Repairs through the window's steps, keeping the log and the progress.
    RepairOutcome Repair(const fs::path& file) {
        // Start and showing of the log go into one list, so a test can check their order as well
        // as that they happened.
        RepairSteps steps;
        steps.started = [this] { events_.push_back("started"); };
        steps.progress = [this](int percent) { percents_.push_back(percent); };
        // The line is copied into a string, since a view does not own its characters.
        steps.log = [this](std::string_view line) { log_.emplace_back(line); };
        steps.showLog = [this] { events_.push_back("log shown"); };
        return RepairAddressTable(file, open_, dialogs_, steps);
    }

    ScratchFolder work_;
    ScratchFolder folder_;
    tablestore::TDataSession session_;
    fs::path table_ = folder_.path() / "Addresses.dat";
    FakeOpenTable open_;
    ScriptedDialogs dialogs_;
    std::vector<std::string> events_;
    std::vector<std::string> log_;
    std::vector<int> percents_;
};

TEST_F(RepairTablesTest, AnotherTableIsRepairedWithItsLogAndProgress) {
    open_.openFile = (folder_.path() / "Other.dat").string();
    // The index file holds garbage beyond its header.
    {
        // The inner block closes the stream, so the garbage is on disk before the repair opens the
        // file.
        std::ofstream index(folder_.path() / "Addresses.idx", std::ios::binary | std::ios::app);
        index << std::string(5000, '\x5a');
    }
    // Answers are queued beforehand, because the dialog comes up inside the call.
    dialogs_.Answer("OK");
    EXPECT_EQ(Repair(table_), RepairOutcome::Repaired);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"The table " + table_.string() +
                                                         " was successfully repaired."});
    EXPECT_EQ(events_, (std::vector<std::string>{"started", "log shown"}));
    // Stops the test on a short log, as front() and back() of an empty vector are undefined.
    ASSERT_GE(log_.size(), 2u);
    // The line goes on with the time, so just its beginning can be compared.
    EXPECT_TRUE(log_.front().starts_with("Repair of table Addresses.dat started at "))
        << log_.front();
    EXPECT_TRUE(log_.back().starts_with("Repair of table Addresses.dat completed at "));
    // The open table was never let go.
    EXPECT_EQ(open_.calls, std::vector<std::string>{});
}

TEST_F(RepairTablesTest, TheOpenTableIsSetAsideAndOpenedAgain) {
    open_.openFile = table_.string();
    dialogs_.Answer("OK");
    EXPECT_EQ(Repair(table_), RepairOutcome::Repaired);
    // The blank table lets go of the user's file first. It is deleted after the user's table is
    // open again, when it is no longer the current one.
    EXPECT_EQ(open_.calls,
              (std::vector<std::string>{"new " + open_.blankName, "open " + table_.string(),
                                        "delete " + open_.blankName, "refresh"}));
    EXPECT_EQ(open_.openFile, table_.string());
    EXPECT_FALSE(fs::exists(open_.blankName));
    // The log window opens before the table comes back, also without log lines of faults.
    EXPECT_EQ(events_, (std::vector<std::string>{"started", "log shown"}));
}

TEST_F(RepairTablesTest, AFailedRepairOfTheOpenTableStillOpensTheUsersTable) {
    open_.openFile = table_.string();
    // Another user holds the table: the repair cannot have it.
    tablestore::TDataDirectory* directory = session_.OpenDirectory("", folder_.path().string());
    // A second cursor keeps the table open during the repair, which is enough to make the repair
    // fail with the message about access.
    auto holder = std::make_unique<tablestore::TDataCursor>(*directory);
    holder->SetTableName("Addresses.dat");
    holder->Open();
    dialogs_.Answer("OK");
    EXPECT_EQ(Repair(table_), RepairOutcome::Failed);
    EXPECT_EQ(dialogs_.Texts(),
              std::vector<std::string>{"Unable to access table. Table may already be in use."});
    EXPECT_EQ(open_.openFile, table_.string());
    // The same four steps as after a successful repair: failure must not leave the user on the
    // blank table.
    EXPECT_EQ(open_.calls,
              (std::vector<std::string>{"new " + open_.blankName, "open " + table_.string(),
                                        "delete " + open_.blankName, "refresh"}));
    // The repair had begun, but the log window is not shown for a table that could not be had.
    EXPECT_EQ(events_, std::vector<std::string>{"started"});
    // The cursor was built on the directory, so it has to go before the directory is closed.
    holder.reset();
    session_.CloseDirectory(directory);
}

TEST_F(RepairTablesTest, AMissingFileIsNamed) {
    dialogs_.Answer("OK");
    const fs::path missing = folder_.path() / "Gone.dat";
    EXPECT_EQ(Repair(missing), RepairOutcome::Missing);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{missing.string() + " doesn't exist"});
    // Not even "started" is reported, so the check for the file comes before the first step.
    EXPECT_EQ(events_, std::vector<std::string>{});
}

TEST_F(RepairTablesTest, ATableWhoseDescriptorsAreGoneIsRefusedWithItsLogLine) {
    {
        std::string bytes = ReadText(table_);
        // Cuts the file short within its description of the fields. The temporary stream closes at
        // the end of the next statement, so the repair sees the shortened file.
        bytes.resize(500);
        std::ofstream(table_, std::ios::binary | std::ios::trunc) << bytes;
    }
    dialogs_.Answer("OK");
    EXPECT_EQ(Repair(table_), RepairOutcome::Failed);
    // Exactly two lines: the refusal is the last one, and no line about completion follows it.
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1], "Table header or field descriptors unreadable, error cannot be fixed");
}

}  // namespace
}  // namespace lks::addresses

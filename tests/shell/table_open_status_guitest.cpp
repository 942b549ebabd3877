// Database > File in the program as it ships: a file that is not an address table is refused
// in one message and the open table stays open, and the title and the row count follow the
// table that is open after New and after an open that failed.
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/password_dialog.h"
#include "platform/scope_guard.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

class TableOpenStatusTest : public testing::ProgramTest {
  protected:
    TableOpenStatusTest() {
        Start();
        Form().SelectTab(MainTab::Database);
    }

    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
    const std::string& OpenFile() { return Form().Environment().globals.AddressFileName; }
    std::string RowCount() {
        return Form().findChild<QLabel*>("lblRecCount")->text().toStdString();
    }
    std::string Title() { return Form().windowTitle().toStdString(); }

    std::vector<std::string> DataFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Data() / "Data"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct NotATable {
    const char* name;
    const char* contents;
    bool withNotesFile;
};

class NotATableTest : public TableOpenStatusTest,
                      public ::testing::WithParamInterface<NotATable> {};

// Neither the notes question nor the blank table of a failed open: one message, and the table
// that was open stays open, its title and row count as they were.
TEST_P(NotATableTest, IsRefusedInOneMessageAndTheOpenTableStays) {
    const NotATable& file = GetParam();
    const fs::path chosen = scratch.path() / file.name;
    std::ofstream(chosen, std::ios::binary) << file.contents;
    if (file.withNotesFile)
        std::ofstream(fs::path(chosen).replace_extension(".blb"), std::ios::binary) << "notes";
    const std::string before = OpenFile();
    const int records = Table().RecordCount();
    const std::string title = Title();
    const std::string rows = RowCount();
    const std::vector<std::string> files = DataFiles();

    dialogs.Answer(chosen.string());
    dialogs.Answer("OK");
    Form().RunCommand("OpenAddressList1Click");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{chosen.string() + " is not a Larkspur Database"});
    EXPECT_EQ(OpenFile(), before);
    ASSERT_TRUE(Table().Active());
    EXPECT_EQ(Table().RecordCount(), records);
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(RowCount(), rows);
    EXPECT_EQ(DataFiles(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotATableTest,
    ::testing::Values(NotATable{"letter.dat", "Dear reader,\nthis is a letter.\n", false},
                      NotATable{"letter2.dat", "Dear reader,\nthis is a letter.\n", true},
                      NotATable{"empty.dat", "", false}));

// A table of the user's own cut short is called damaged, not "not a Larkspur Database", and the
// repair it offers (Re Index Database Tables) mends it: then it opens with its records.
class DamagedTableTest : public TableOpenStatusTest {
  protected:
    // A copy of the sample table, its data file cut to `keep` of its length (or, when `bytes`
    // is given, to that many bytes).
    fs::path CutShortCopy(double keep, std::uintmax_t bytes = 0) {
        const fs::path sample = OpenFile();
        const fs::path folder = scratch.path() / "Mine";
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(sample.parent_path()))
            if (entry.path().stem() == sample.stem())
                fs::copy_file(entry.path(), folder / ("Mine" + entry.path().extension().string()));
        fs::path copy = folder / "Mine.dat";
        const auto whole = static_cast<double>(fs::file_size(copy));
        fs::resize_file(copy, bytes != 0 ? bytes : static_cast<std::uintmax_t>(whole * keep));
        return copy;
    }
};

TEST_F(DamagedTableTest, IsCalledDamagedAndRepairedWhenTheUserWants) {
    const fs::path copy = CutShortCopy(0.6);
    ASSERT_TRUE(addresses::IsDamagedTableFile(copy));
    dialogs.Answer(copy.string());
    dialogs.Answer("Yes");  // repair it
    dialogs.Answer("OK");   // repaired
    Form().RunCommand("OpenAddressList1Click");
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), addresses::DamagedTableQuestion(copy.string()));
    EXPECT_NE(messages.front().find("damaged"), std::string::npos);
    EXPECT_NE(messages.front().find("Re Index Database Tables"), std::string::npos);
    ASSERT_EQ(messages.size(), 2u) << messages.back();
    EXPECT_NE(messages[1].find("successfully repaired"), std::string::npos) << messages[1];
    EXPECT_EQ(OpenFile(), copy.string());
    ASSERT_TRUE(Table().Active());
    EXPECT_GT(Table().RecordCount(), 0);
}

// Declined, the repair leaves the file as it was and the open table open; a file cut within
// its field descriptors is called damaged too.
TEST_F(DamagedTableTest, DeclinedLeavesTheFileAndTheOpenTable) {
    const fs::path copy = CutShortCopy(0, 200);
    const auto size = fs::file_size(copy);
    const std::string before = OpenFile();
    dialogs.Answer(copy.string());
    dialogs.Answer("No");
    Form().RunCommand("OpenAddressList1Click");
    EXPECT_EQ(Messages(), std::vector<std::string>{addresses::DamagedTableQuestion(copy.string())});
    EXPECT_EQ(fs::file_size(copy), size);
    EXPECT_EQ(OpenFile(), before);
    EXPECT_TRUE(Table().Active());
}

// After New the title and the row count are the new, empty table's.
TEST_F(TableOpenStatusTest, NewShowsTheNewTablesTitleAndRowCount) {
    ASSERT_GT(Table().RecordCount(), 1);
    ASSERT_NE(Title().find("SampleLKS.dat"), std::string::npos) << Title();
    const fs::path file = Data() / "Data" / "Fresh.dat";
    dialogs.Answer(file.string());
    Form().RunCommand("NewAddressList1Click");
    ASSERT_EQ(OpenFile(), file.string());
    EXPECT_EQ(Table().RecordCount(), 0);
    EXPECT_NE(Title().find("Fresh.dat"), std::string::npos) << Title();
    EXPECT_NE(Title().find("Empty Address Table"), std::string::npos) << Title();
    EXPECT_EQ(RowCount().find("of 40"), std::string::npos) << RowCount();
    EXPECT_NE(RowCount().find("of 0"), std::string::npos) << RowCount();
}

// An open that fails (its password not given) leaves a blank table open: the title and the
// row count say so.
TEST_F(TableOpenStatusTest, AFailedOpenShowsTheTableLeftOpen) {
    const fs::path locked = Data() / "Data" / "Locked.dat";
    addresses::WithEngineSession([&](tablestore::TDataSession& session) {
        tablestore::TDataDirectory* folder =
            session.OpenDirectory("", locked.parent_path().string());
        {
            tablestore::TDataCursor cursor(*folder);
            cursor.SetTableName(locked.filename().string());
            cursor.SetExclusive(true);
            tablestore::TableDefinition definition = addresses::AddressTableDefinition();
            definition.encrypted = true;
            definition.password = "not given";
            cursor.CreateTable(definition, true);
        }
        session.CloseDirectory(folder);
    });
    // Each password dialog is cancelled; the last watcher is stopped with the test, which it
    // refers to.
    QPointer<QObject> watcher;
    std::function<void(platform::TLksPasswordDialog&)> cancel =
        [&cancel, &watcher](platform::TLksPasswordDialog& dialog) {
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            watcher = testing::OnModal(cancel);
        };
    watcher = testing::OnModal(cancel);
    const platform::Finally stop([&watcher] { delete watcher.data(); });
    dialogs.Answer(locked.string());
    dialogs.Answer("OK");      // "Unable to load"
    dialogs.Answer("Cancel");  // no other table chosen
    dialogs.Answer("OK");      // a new blank table
    Form().RunCommand("OpenAddressList1Click");
    ASSERT_NE(OpenFile(), locked.string());
    ASSERT_TRUE(Table().Active());
    EXPECT_EQ(Table().RecordCount(), 0);
    const std::string name = fs::path(OpenFile()).filename();
    EXPECT_NE(Title().find(name), std::string::npos) << Title() << " / " << name;
    EXPECT_NE(Title().find("Empty Address Table"), std::string::npos) << Title();
    EXPECT_NE(RowCount().find("of 0"), std::string::npos) << RowCount();
}

}  // namespace
}  // namespace lks::shell

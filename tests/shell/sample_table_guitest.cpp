// The sample address table of a first start, made by the real program started as a process on
// the offscreen platform.
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/zip_data_file.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "shell/core/settings_file.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/child_process.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ChildProcess;
using lks::testing::ScratchFolder;
using lks::testing::WaitUntil;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur";

struct Record {
    std::string first, last, address, city, state, zip, phone, email;
    bool operator<(const Record& other) const { return email < other.email; }
    bool operator==(const Record&) const = default;
};

// The address records of the table, without its settings record.
std::vector<Record> Records(const fs::path& file) {
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    std::vector<Record> records;
    for (table.First(); !table.Eof(); table.Next()) {
        const auto text = [&](const char* field) { return table.FieldByName(field).AsString(); };
        if (text("LAST") == addresses::kConfigRecordMarker) continue;  // the table's settings
        records.push_back({text("FIRST"), text("LAST"), text("ADDRESS1"), text("CITY"),
                           text("STATE"), text("ZIP"), text("PHONE1"), text("EMAIL")});
    }
    table.Close();
    return records;
}

class SampleTable : public ::testing::Test {
  protected:
    SampleTable() {
        fs::create_directories(scratch_ / "home");
        // The search path holds no program: none the machine has is started.
        fs::create_directories(scratch_ / "bin");
        // Small ZIP tables of real places, as the ZIP lookup would have them.
        fs::create_directories(data_ / "LocData");
        addresses::WriteZipDataFiles(data_ / "LocData", kZips);
    }

    // Starts the program on the data folder, waits until this run holds its instance lock (its
    // shut-down signals are handled from before then), `ready` holds and the program has run a
    // while, and ends it the normal way. The settings and tables of an earlier run are already
    // there, so they alone do not show that this one has started.
    void RunOnce(const std::function<bool()>& ready) {
        const fs::path err = scratch_ / ("stderr-" + std::to_string(++runs_));
        ChildProcess run(kProgram, {"--data-dir", data_.string()},
                         {"HOME=" + (scratch_ / "home").string(),
                          "XDG_RUNTIME_DIR=" + (scratch_ / "home").string(),
                          "PATH=" + (scratch_ / "bin").string(), "QT_QPA_PLATFORM=offscreen",
                          "LARKSPUR_DIALOG_SCRIPT="},
                         err);
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (!lks::testing::HoldsOpen(run.Pid(), scratch_ / "home" / "Larkspur.lock"))
                    return false;
                try {
                    // The main window is made once the envelope chosen is in the settings.
                    return lks::testing::ReadText(data_ / "Larkspur.INI")
                                   .find("\n[WHICH ENVELOPE]\n") != std::string::npos &&
                           ready();
                } catch (const std::exception&) {
                    return false;  // the table is still being written
                }
            },
            60s))
            << lks::testing::ReadText(err);
        EXPECT_FALSE(run.Wait(2s)) << lks::testing::ReadText(err);
        run.Terminate();
        EXPECT_EQ(run.Wait(30s), 0) << lks::testing::ReadText(err);
    }

    const std::vector<addresses::TZipDataRow> kZips = {
        {"02108", "BOSTON", "MA"},        {"10001", "NEW YORK", "NY"},
        {"19103", "PHILADELPHIA", "PA"},  {"30303", "ATLANTA", "GA"},
        {"48226", "DETROIT", "MI"},       {"55401", "MINNEAPOLIS", "MN"},
        {"60601", "CHICAGO", "IL"},       {"75201", "DALLAS", "TX"},
        {"80202", "DENVER", "CO"},        {"98101", "SEATTLE", "WA"},
        {"94102", "SAN FRANCISCO", "CA"}, {"09001", "APO", "AE"}};

    ScratchFolder scratch_;
    fs::path data_ = scratch_ / "Larkspur";
    int runs_ = 0;
};

TEST_F(SampleTable, AFirstStartFillsTheSampleTableOnceAndANewTableStaysEmpty) {
    const fs::path sample = data_ / "Data" / "SampleLKS.dat";
    RunOnce([&] {
        return addresses::TableFileExists(sample) && addresses::CountTableRecords(sample) >= 40;
    });
    const std::vector<Record> first = Records(sample);
    ASSERT_EQ(first.size(), 40u);
    const std::regex phone("555-01[0-9][0-9]");
    const std::regex email("[a-z]+\\.[a-z]+@example\\.com");
    int from_tables = 0;
    for (const Record& r : first) {
        SCOPED_TRACE(r.email);
        EXPECT_FALSE(r.first.empty());
        EXPECT_FALSE(r.last.empty());
        EXPECT_FALSE(r.address.empty());
        EXPECT_FALSE(r.city.empty());
        EXPECT_TRUE(std::regex_match(r.phone, phone)) << r.phone;
        EXPECT_TRUE(std::regex_match(r.email, email)) << r.email;
        EXPECT_TRUE(std::regex_match(r.zip, std::regex("[0-9]{5}"))) << r.zip;
        EXPECT_TRUE(std::regex_match(r.state, std::regex("[A-Z]{2}"))) << r.state;
        EXPECT_NE(r.state, "AE");
        for (const auto& z : kZips)
            if (z.Zip == r.zip) {
                EXPECT_EQ(r.city, z.City);
                EXPECT_EQ(r.state, z.State);
                ++from_tables;
            }
    }
    // Every fit place of the installed tables is used; the built-in list gives the rest.
    EXPECT_EQ(from_tables, 11);

    // A second start seeds nothing again.
    RunOnce([] { return true; });
    EXPECT_EQ(Records(sample), first);

    // A table the user makes and opens is not seeded.
    const fs::path mine = data_ / "Data" / "Mine.dat";
    addresses::MakeAddressTable(mine);
    SettingsFile(data_ / "Larkspur.INI").Update("test", [&](platform::IniFile& ini) {
        ini.WriteString("ADDRESS FILE", "Address File Name", mine.string());
    });
    RunOnce([] { return true; });
    EXPECT_TRUE(Records(mine).empty());
    EXPECT_EQ(Records(sample), first);
}

}  // namespace
}  // namespace lks::shell

// The envelope print log: entries as they are added, trimming to the maximum, the file kept
// across runs, and the export as text.
#include "labels/envelope_print_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace lks::labels {
namespace {

namespace fs = std::filesystem;

// The fixture gives each test its own folder, clock and options. Logs made in the same test share
// the clock, so their entries carry increasing times whichever log adds them.
class EnvelopePrintLogTest : public ::testing::Test {
  protected:
    // Each reading moves the shared clock on by one minute (1/1440 of a day), so the first entry
    // is stamped 12:01 and the second 12:02. The lambda holds the fixture's pointer, so a log must
    // not outlive its test.
    EnvelopePrintLogBook Book() {
        return EnvelopePrintLogBook([this] { return dataset::TDateTime{now += 1.0 / 1440}; });
    }
    fs::path File() const { return scratch.path() / kEnvelopeLogFile; }

    lks::testing::ScratchFolder scratch;
    double now = 46'369.5;  // 2026-12-13 12:00
    // The defaults count here: logging is on and the maximum is 100, which the trimming test
    // relies on.
    EnvelopeLogOptions on;
};

TEST_F(EnvelopePrintLogTest, EntriesKeepTheNonEmptyLinesAmongTheFirstEightCutTo50) {
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    log.AddLogEntry(std::vector<std::string>{"Jane Doe", "", "12 Elm Street"}, on);
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(i == 4 ? "" : "Line " + std::to_string(i));
    ten[0] = std::string(60, 'x');
    log.AddLogEntry(ten, on);
    // An address without lines still makes an entry, so the print is logged with its time alone.
    log.AddLogEntry(std::vector<std::string>{}, on);
    ASSERT_EQ(log.Entries().size(), 3U);
    EXPECT_EQ(log.Entries()[0].lines, (std::vector<std::string>{"Jane Doe", "12 Elm Street"}));
    EXPECT_EQ(log.Entries()[1].lines,
              (std::vector<std::string>{std::string(50, 'x'), "Line 2", "Line 3", "Line 5",
                                        "Line 6", "Line 7", "Line 8"}));
    EXPECT_TRUE(log.Entries()[2].lines.empty());
}

TEST_F(EnvelopePrintLogTest, SavingTrimsTheOldestAndTheNextRunReadsTheRest) {
    {
        EnvelopePrintLogBook log = Book();
        log.LoadLog(scratch.path());
        // Adding 0 to 102 gives 103 entries, three over the maximum, so 0, 1 and 2 are dropped and
        // "Address 3" becomes the oldest.
        for (int i = 0; i < 103; ++i)
            log.AddLogEntry(std::vector<std::string>{"Address " + std::to_string(i)}, on);
        log.SaveLog(on);
    }
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    ASSERT_EQ(log.Entries().size(), 100U);
    EXPECT_EQ(log.Entries().front().lines.at(0), "Address 3");
    EXPECT_EQ(log.Entries().back().lines.at(0), "Address 102");
    // The last entry has the 103rd clock reading, so each added entry takes exactly one. The
    // tolerance of 1e-6 day is under a tenth of a second.
    EXPECT_NEAR(log.Entries().back().printed.Value, 46'369.5 + 103.0 / 1440, 1e-6);
}

TEST_F(EnvelopePrintLogTest, TwoSessionsPrintingKeepEachOthersEntriesInTimeOrder) {
    EnvelopePrintLogBook first = Book();
    EnvelopePrintLogBook second = Book();
    // Both logs load before either has saved, so neither knows of the other's entries except
    // through the file.
    first.LoadLog(scratch.path());
    second.LoadLog(scratch.path());
    first.AddLogEntry(std::vector<std::string>{"First 1"}, on);
    second.AddLogEntry(std::vector<std::string>{"Second 1"}, on);
    first.AddLogEntry(std::vector<std::string>{"First 2"}, on);
    first.SaveLog(on);
    // The file now holds "First 1" (12:01) and "First 2" (12:03). "Second 1" (12:02) has to go
    // between them, so appending would give the wrong order.
    second.SaveLog(on);
    first.AddLogEntry(std::vector<std::string>{"First 3"}, on);
    // This save must keep "Second 1", which the first log did not add itself, and must not write
    // its own earlier entries twice.
    first.SaveLog(on);

    EnvelopePrintLogBook again = Book();
    again.LoadLog(scratch.path());
    std::vector<std::string> firstLines;
    for (const EnvelopeLogEntry& entry : again.Entries()) firstLines.push_back(entry.lines.at(0));
    EXPECT_EQ(firstLines, (std::vector<std::string>{"First 1", "Second 1", "First 2", "First 3"}));
}

TEST_F(EnvelopePrintLogTest, WithLoggingOffNothingIsAddedAndTheFileIsNotWritten) {
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    const EnvelopeLogOptions off{false, 100};
    log.AddLogEntry(std::vector<std::string>{"Jane Doe"}, off);
    log.SaveLog(off);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(EnvelopePrintLogTest, AnUnreadableFileStartsAnEmptyLogAndIsKeptAside) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // log loads.
    std::ofstream(File()) << "not a log";
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(log.LoadError().empty());
    log.AddLogEntry(std::vector<std::string>{"Jane Doe"}, on);
    log.SaveLog(on);
    EXPECT_TRUE(fs::exists(File().string() + ".bad"));
    EnvelopePrintLogBook again = Book();
    again.LoadLog(scratch.path());
    EXPECT_EQ(again.Entries().size(), 1U);
}

TEST_F(EnvelopePrintLogTest, ALogKeptAsideEarlierStaysBesideTheNextOne) {
    // With ".bad" already taken, the next unreadable log has to move on to ".bad1" and leave the
    // older one as it was.
    std::ofstream(File().string() + ".bad") << "kept before";
    std::ofstream(File()) << "not a log";
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    log.AddLogEntry(std::vector<std::string>{"Jane Doe"}, on);
    log.SaveLog(on);
    EXPECT_EQ(lks::testing::ReadText(File().string() + ".bad"), "kept before");
    EXPECT_EQ(lks::testing::ReadText(File().string() + ".bad1"), "not a log");
}

TEST_F(EnvelopePrintLogTest, TheExportListsTimeLinesAndABlankPerEntry) {
    EnvelopePrintLogBook log = Book();
    log.LoadLog(scratch.path());
    log.AddLogEntry(std::vector<std::string>{"Jane Doe", "12 Elm Street"}, on);
    log.AddLogEntry(std::vector<std::string>{"John Roe"}, on);
    EXPECT_EQ(log.ExportLines(),
              (std::vector<std::string>{"Sunday, December 13, 2026  12:01:00 PM", "Jane Doe",
                                        "12 Elm Street", "",
                                        "Sunday, December 13, 2026  12:02:00 PM", "John Roe", ""}));
    const fs::path text = scratch.path() / "out.LOG";
    log.ExportToFile(text);
    std::stringstream read;
    read << std::ifstream(text).rdbuf();
    // The 50 characters are 38 for the time, 8 for the name and two line ends of CR and LF.
    EXPECT_EQ(read.str().substr(0, 50), "Sunday, December 13, 2026  12:01:00 PM\r\nJane Doe\r\n");
    EXPECT_THROW(log.ExportToFile(scratch.path() / "missing" / "out.LOG"), std::exception);
}

TEST(FormatLogTime, MidnightAndNoonReadAsTwelve) {
    // The whole part counts days from December 30, 1899 and the fraction is the time of day: 2.75
    // is two days later at 18:00.
    EXPECT_EQ(FormatLogTime({46'369.0}), "Sunday, December 13, 2026  12:00:00 AM");
    EXPECT_EQ(FormatLogTime({2.75}), "Monday, January 1, 1900  6:00:00 PM");
}

}  // namespace
}  // namespace lks::labels

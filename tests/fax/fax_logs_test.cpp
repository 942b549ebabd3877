/*
 * Checks the log of one fax transmission and the history made of such logs, on real files in a
 * private folder. FaxResultLog turns Start, Ended and Finished, called in that order, into an
 * entry: an empty line, the fax file's path, the result line and, after a failure, the error text.
 * FaxHistory puts new entries on top and, when it drops one, also deletes the fax file the entry
 * names, provided it is a .fxf file inside the archive folder. ParseResendLine gets number and
 * recipient back from a result line.
 */
#include "fax/fax_logs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/private_folder.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

class FaxLogsTest : public ::testing::Test {
  protected:
    FaxLogsTest() { fs::create_directory(archive); }

    fs::path Touch(const fs::path& path) {
        // The temporary stream is destroyed at the end of this statement, so the file is closed
        // and on disk before the path is returned.
        std::ofstream(path) << "x";
        return path;
    }
    // One entry of a successful transmission of `file`.
    std::vector<std::string> Entry(const fs::path& file, const std::string& number) {
        FaxResultLog log;
        log.Start(file.string());
        log.Ended(number, "Ann", true, "12/13/26 10:00:00");
        log.Finished(0, "");
        return log.Lines();
    }

    // Must stay declared before archive, whose initialiser calls it; both are ready when the
    // constructor body creates the directory.
    platform::PrivateFolder folder{"faxlogs"};
    fs::path archive = folder.File("archive");
};

TEST_F(FaxLogsTest, ResultLogHasThreeLinesOnSuccessAndFourOnFailure) {
    FaxResultLog log;
    log.Start("/a/Ann.fxf");
    log.Ended("5551234", "Ann", true, "now");
    log.Finished(0, "ignored");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"", "/a/Ann.fxf",
                                        "Transmission to: 5551234 <Ann> successful on now"}));

    // The same log object is used again: Start drops Ann's entry, so Lines holds Bob's four lines
    // and not seven.
    log.Start("/a/Bob.fxf");
    log.Ended("5550000", "Bob", false, "then");
    log.Finished(-8064, "No answer");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "", "/a/Bob.fxf", "Transmission to: 5550000 <Bob> failed on then", "No answer"}));
}

TEST_F(FaxLogsTest, LogFilesRoundTripWithCrLfEnds) {
    const fs::path file = folder.File("FaxRslt.Log");
    WriteFaxLogLines(file, {"", "/a/x.fxf", "Transmission to: 1 <> failed on t"});
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, "\r\n/a/x.fxf\r\nTransmission to: 1 <> failed on t\r\n");
    EXPECT_EQ(ReadFaxLogLines(file).size(), 3u);
    EXPECT_TRUE(ReadFaxLogLines(folder.File("missing")).empty());
}

TEST_F(FaxLogsTest, ResendDataIsReadFromTheTransmissionLine) {
    struct Case {
        std::string line, phone, recipient;
    };
    // The number ends at the first '<' and the recipient at the '>' after it. In the last case the
    // only '>' stands before the '<', so it stays in the number and the recipient is empty.
    // Without a '<', or without a number before it, both results are empty.
    const Case cases[] = {
        {"Transmission to: 555 123 <Ann Lee> successful on t", "555 123", "Ann Lee"},
        {"Transmission to: 5551234 <> failed on t", "5551234", ""},
        {"Transmission to: <Ann> failed", "", ""},
        {"", "", ""},
        {"Transmission to: 5551234 no brackets", "", ""},
        {"Transmission to: 5551234 >x< y", "5551234 >x", ""},
    };
    for (const Case& c : cases) {
        const ResendData data = ParseResendLine(c.line);
        EXPECT_EQ(data.phone, c.phone) << c.line;
        EXPECT_EQ(data.recipient, c.recipient) << c.line;
    }
}

TEST_F(FaxLogsTest, NewEntriesGoOnTopInTheirOrder) {
    FaxHistory history(archive);
    history.AddEntry(Entry(archive / "a.fxf", "1"));
    history.AddEntry(Entry(archive / "b.fxf", "2"));
    ASSERT_EQ(history.Lines().size(), 6u);
    EXPECT_EQ(history.Lines()[0], "");
    EXPECT_EQ(history.Lines()[1], (archive / "b.fxf").string());
    EXPECT_EQ(history.Lines()[4], (archive / "a.fxf").string());
}

TEST_F(FaxLogsTest, TrimmingDropsTheOldestWholeEntriesAndTheirArchives) {
    FaxHistory history(archive);
    std::vector<fs::path> files;
    for (int i = 0; i < 68; ++i) {  // 68 entries of 3 lines: 204 lines
        files.push_back(Touch(archive / ("f" + std::to_string(i) + ".fxf")));
        history.AddEntry(Entry(files.back(), std::to_string(i)));
    }
    // An entry of four lines on top makes 203 + 4 = 207 lines; the limit 200 falls inside
    // the entry that starts at line 199.
    history.Lines().resize(203);
    history.AddEntry(
        {"", (archive / "f99.fxf").string(), "Transmission to: 9 <> failed on t", "No answer"});
    history.Trim(200);
    EXPECT_EQ(history.Lines().size(), 199u);
    EXPECT_EQ(history.Lines().back().substr(0, 16), "Transmission to:");
    // The entries dropped lose their archive; the ones kept keep theirs.
    int gone = 0;
    for (const fs::path& file : files) gone += fs::exists(file) ? 0 : 1;
    EXPECT_EQ(gone, 3);
    EXPECT_FALSE(fs::exists(files[2]));
    EXPECT_TRUE(fs::exists(files[3]));

    FaxHistory small(archive);
    small.AddEntry(Entry(archive / "x.fxf", "1"));
    small.Trim(3);
    EXPECT_EQ(small.Lines().size(), 3u);
}

TEST_F(FaxLogsTest, OnlyFxfFilesInsideTheArchiveFolderAreEverDeleted) {
    const fs::path outside = Touch(folder.File("letter.fxf"));
    const fs::path not_fax = Touch(archive / "notes.txt");
    const fs::path sneaky = Touch(folder.File("other.fxf"));
    const fs::path inside = Touch(archive / "Ann.fxf");
    FaxHistory history(archive);
    history.Lines() = {"",
                       outside.string(),
                       not_fax.string(),
                       (archive / ".." / "other.fxf").string(),
                       inside.string(),
                       "Transmission to: 1 <> failed on t"};
    // The path with ".." begins with the archive folder but leads out of it, so comparing the path
    // text alone would delete other.fxf.
    history.DeleteAll();
    EXPECT_TRUE(history.Lines().empty());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(not_fax));
    EXPECT_TRUE(fs::exists(sneaky));
    EXPECT_FALSE(fs::exists(inside));
}

TEST_F(FaxLogsTest, DeletingAnEntryKeepsItsOpeningEmptyLineAndTheOtherEntries) {
    const fs::path a = Touch(archive / "a.fxf");
    const fs::path b = Touch(archive / "b.fxf");
    FaxHistory history(archive);
    history.AddEntry(Entry(a, "1"));
    history.AddEntry(Entry(b, "2"));
    // A selection on the transmission line lands on its entry's file line.
    EXPECT_EQ(history.FileLineOf(2), 1u);
    EXPECT_EQ(history.FileLineOf(5), 4u);
    EXPECT_EQ(history.FileLineOf(0), 0u);

    history.DeleteEntry(history.FileLineOf(5));  // the last entry
    EXPECT_EQ(history.Lines().size(), 4u);
    EXPECT_EQ(history.Lines()[3], "");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));

    history.DeleteEntry(1);
    EXPECT_EQ(history.Lines(), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(fs::exists(b));
}

}  // namespace
}  // namespace lks::fax

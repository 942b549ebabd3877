// Paradox tables whose header does not match their records or their file are refused, naming
// the file, before pxlib reads them: every field within the record, every block and record
// within the file. The damaged tables are made from a sound one written here.
#include "transfer/paradox_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/file_size_limit.h"

namespace lks::transfer {
namespace {

namespace fs = std::filesystem;

// Where the header keeps what the reader checks.
constexpr std::size_t kRecordSize = 0x00;
constexpr std::size_t kHeaderSize = 0x02;
constexpr std::size_t kRecords = 0x06;
constexpr std::size_t kBlocks = 0x0C;
constexpr std::size_t kFieldCount = 0x21;
constexpr std::size_t kFieldList = 0x78;  // type and length of each field

class ParadoxFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("lks_paradox_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A sound table of two alpha fields and a date, three records.
    std::string SoundTable() const {
        const fs::path file = folder_ / "sound.db";
        const std::vector<ExportColumn> columns = {{"LAST", ColumnKind::Text, 10},
                                                   {"CITY", ColumnKind::Text, 12},
                                                   {"ENTDATE", ColumnKind::Date, 0}};
        int left = 3;
        WriteParadoxExport(file, columns, [&left](ExportRow& row) {
            if (left-- == 0) return false;
            row = {{false, "Lee"}, {false, "Oslo"}, {false, "4/3/2024", 2024, 3, 4}};
            return true;
        });
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path Write(const std::string& bytes) const {
        fs::path file = folder_ / "damaged.db";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }

    fs::path folder_;
};

void Put(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::uint32_t Get(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

TEST_F(ParadoxFiles, TheSoundTableIsReadWholeAndItsHeaderIsAsTheCasesExpect) {
    const std::string bytes = SoundTable();
    EXPECT_EQ(Get(bytes, kRecordSize, 2), 26u) << "10 + 12 + 4";
    EXPECT_EQ(Get(bytes, kFieldCount, 2), 3u);
    EXPECT_EQ(Get(bytes, kFieldList, 1), 1u) << "alpha";
    EXPECT_EQ(Get(bytes, kFieldList + 1, 1), 10u);
    EXPECT_EQ(Get(bytes, kRecords, 4), 3u);
    EXPECT_GE(Get(bytes, kBlocks, 2), 1u);
    const auto source = OpenParadoxSource(Write(bytes));
    EXPECT_EQ(source->Columns(), (std::vector<std::string>{"LAST", "CITY", "ENTDATE"}));
    std::vector<SourceValue> row;
    int records = 0;
    while (source->Next(row)) {
        ++records;
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0].text, "Lee");
        EXPECT_EQ(row[1].text, "Oslo");
        EXPECT_EQ(row[2].text, "4/3/2024");
    }
    EXPECT_EQ(records, 3);
}

// A header counting more records than its blocks hold, though no more than they could: the
// records there are are read, the rest counted as skipped at once.
TEST_F(ParadoxFiles, RecordsTheBlocksDoNotHoldAreSkipped) {
    std::string bytes = SoundTable();
    Put(bytes, kRecords, 50, 4);
    const auto source = OpenParadoxSource(Write(bytes));
    std::vector<SourceValue> row;
    int records = 0;
    while (source->Next(row)) ++records;
    EXPECT_EQ(records, 3);
    EXPECT_EQ(source->Skipped(), 47);
    EXPECT_FALSE(source->Next(row));
}

// The disk fills while the table is written (a file-size limit, in a child process of its
// own): the export fails instead of handing back a table cut short as a whole one.
TEST_F(ParadoxFiles, AWriteCutShortFailsTheExport) {
    const fs::path file = folder_ / "cut.db";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const lks::testing::FileSizeLimit limit(8192);
        int left = 500;
        try {
            WriteParadoxExport(file, {{"LAST", ColumnKind::Text, 60}}, [&left](ExportRow& row) {
                if (left-- == 0) return false;
                row = {{false, std::string(60, 'x')}};
                return true;
            });
        } catch (const std::runtime_error& error) {
            ::_exit(std::string(error.what()).find(file.string()) != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the cut table was reported as written";
}

struct Damage {
    std::string name;
    std::function<void(std::string&)> apply;
    // What the message gives as the damage.
    std::string reason;

    friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }
};

class DamagedParadoxTable : public ParadoxFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedParadoxTable, IsRefusedAsDamagedNamingTheFile) {
    std::string bytes = SoundTable();
    GetParam().apply(bytes);
    const fs::path file = Write(bytes);
    try {
        const auto source = OpenParadoxSource(file);
        // What reading the records would have done.
        std::vector<SourceValue> row;
        while (source->Next(row)) {
        }
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_EQ(text,
                  file.string() + " is damaged and cannot be imported: " + GetParam().reason + ".");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedParadoxTable,
    ::testing::Values(
        // The reader walks each field by its own length: past a 26-byte record buffer.
        Damage{"FieldsLongerThanTheRecord",
               [](std::string& b) {
                   Put(b, kFieldList + 1, 250, 1);
                   Put(b, kFieldList + 3, 250, 1);
               },
               "its fields are longer than its records"},
        Damage{"RecordSizeBelowItsFields", [](std::string& b) { Put(b, kRecordSize, 1, 2); },
               "its fields are longer than its records"},
        Damage{"DateOfOneByte", [](std::string& b) { Put(b, kFieldList + 5, 1, 1); },
               "field 3 has a type or length no field can have"},
        Damage{"UnknownFieldType", [](std::string& b) { Put(b, kFieldList, 0x7F, 1); },
               "field 1 has a type or length no field can have"},
        // pxlib would read 32000 field names byte by byte past the end of the file.
        Damage{"FieldCountPastTheHeader", [](std::string& b) { Put(b, kFieldCount, 32000, 2); },
               "its field count is out of range"},
        // A 435-byte table whose header counts 32000 fields.
        Damage{"SmallFileWithManyFields",
               [](std::string& b) {
                   b.resize(435);
                   Put(b, kHeaderSize, 435, 2);
                   Put(b, kBlocks, 0, 2);
                   Put(b, kRecords, 0, 4);
                   Put(b, kFieldCount, 32000, 2);
               },
               "its field count is out of range"},
        Damage{"NegativeFieldCount", [](std::string& b) { Put(b, kFieldCount, 0xFFFF, 2); },
               "its field count is out of range"},
        Damage{"HeaderLargerThanTheFile", [](std::string& b) { Put(b, kHeaderSize, 0xF000, 2); },
               "its header size is larger than the file"},
        Damage{"MoreBlocksThanTheFileHolds", [](std::string& b) { Put(b, kBlocks, 60000, 2); },
               "its header counts more blocks than the file holds"},
        // The reading would look for 2^31 records, each through every block.
        Damage{"MoreRecordsThanTheBlocksHold",
               [](std::string& b) { Put(b, kRecords, 0x7FFFFFFF, 4); },
               "its header counts more records than its blocks hold"},
        // The file cut short within its header, and just after it.
        Damage{"CutInItsHeader", [](std::string& b) { b.resize(332); },
               "its header size is larger than the file"},
        Damage{"CutAfterItsHeader", [](std::string& b) { b.resize(Get(b, kHeaderSize, 2) + 100); },
               "its header counts more blocks than the file holds"},
        Damage{"NoTable", [](std::string& b) { b = "LAST\r\nLee\r\n"; },
               "it is too short for a table header"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
}  // namespace lks::transfer

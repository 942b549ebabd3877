// Verification and repair of a data file's header and descriptors, over a
// table of damaged files.

#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/data_file.h"
#include "tablestore/engine_error.h"
#include "tablestore/stored_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::FakeFileCursor;
using testing::FakeTableOwner;
using testing::ScratchDir;

// Byte edits on a file's image.
using Patch = std::function<void(std::string& image)>;

// Offset of the first field descriptor, right behind the file header. Patches below this offset
// hit header fields, the ones from here on hit descriptors.
constexpr std::size_t kDescriptors = 127;

// Positions count from 1 and descriptors are 768 bytes apart, so FieldAt(3, 86) is 127 + 1536 + 86
// = 1749. Offsets used below: 0 number, 2 name, 84 type, 86 length, 87 decimals, 90 offset in the
// record, then the minimum, maximum and default texts at 94, 145 and 196, 51 bytes apiece.
std::size_t FieldAt(int position, std::size_t offset) {
    return kDescriptors + static_cast<std::size_t>(position - 1) * 768 + offset;
}

// The patches capture by value, because they are stored in the damage table and run long after the
// arguments are gone.
Patch SetByte(std::size_t at, int value) {
    return [=](std::string& image) { image[at] = static_cast<char>(value); };
}

template <typename T>
Patch SetInt(std::size_t at, T value) {
    // T must have the width of the stored field, since sizeof(T) bytes are replaced in
    // little-endian order.
    return [=](std::string& image) {
        std::array<std::byte, sizeof(T)> bytes{};
        StoreLE(std::span<std::byte>(bytes), 0, value);
        for (std::size_t i = 0; i < sizeof(T); ++i) image[at + i] = static_cast<char>(bytes[i]);
    };
}

// Writes a length-prefixed text. The room includes the length byte, so 31 holds 30 characters, and
// the unused remainder is zeroed to leave nothing of the old text. Characters beyond the room are
// dropped, but the length byte still gives the full size.
Patch SetText(std::size_t at, std::size_t room, const std::string& text) {
    return [=](std::string& image) {
        image[at] = static_cast<char>(text.size());
        for (std::size_t i = 0; i + 1 < room; ++i)
            image[at + 1 + i] = i < text.size() ? text[i] : '\0';
    };
}

// Unlike the other patches this one lengthens the file, adding bytes after the last record.
Patch Append(const std::string& bytes) {
    return [=](std::string& image) { image += bytes; };
}

// Fields 1 ID, 2 NAME, 3 AGE, 4 PRICE, 5 NOTES; three records.
class DataFileVerifyTest : public ::testing::Test {
  protected:
    // Builds one sound table and keeps its bytes, so that the damaged variants can be cut from
    // memory without creating the table again. The three records stay blank, as the tests concern
    // the header, the descriptors and the file size.
    void SetUp() override {
        TableCreateValues values;
        values.fields = testing::MakeFields({
            {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
            {"NAME", FieldType::String, 20},
            {"AGE", FieldType::SmallInt},
            {"PRICE", FieldType::Bcd, 0, FieldSubtype::None, 2},
            {"NOTES", FieldType::Blob},
        });
        TDataFile file(&owner_);
        file.SetFileName(Path());
        file.CreateTable(values);
        for (int i = 0; i < 3; ++i) {
            TRecord* record = file.AllocateRecord(nullptr);
            record->MarkModified();
            file.ReleaseRecord(record);
        }
        testing::WriteAll(file);
        file.Close();
        pristine_ = testing::ReadDiskFile(Path());
    }

    std::string Path() const { return dir_.File("T.DAT"); }

    // Starts from the pristine bytes each time, so no damage carries over from one case to the
    // next. Patches run in order and a later one may build on an earlier one. Open is called
    // outside any error check, so it has to accept these files: the faults are left for
    // VerifyHeader and RepairHeader to report.
    std::unique_ptr<TDataFile> OpenDamaged(const std::vector<Patch>& patches) {
        std::string image = pristine_;
        for (const Patch& patch : patches) patch(image);
        testing::WriteDiskFile(Path(), image);
        auto file = std::make_unique<TDataFile>(&owner_);
        file->SetFileName(Path());
        file->Open();
        return file;
    }

    ScratchDir dir_;
    FakeTableOwner owner_;
    std::string pristine_;
};

// One damaged file and what three operations make of it: the code VerifyHeader raises (0 for
// none), the lines of a repair that just looks, and those of a repair that mends. The first two
// can differ, as some faults pass verification and are still logged.
struct Damage {
    const char* what;
    std::vector<Patch> patches;
    int verifyCode;
    // Lines of a verify-only repair; a mending repair logs them ending in
    // "error fixed" unless fixedLines says otherwise.
    std::vector<std::string> lines;
    // Needed where mending gives other lines than a plain change of ending, for example when
    // fixing one fault removes the next. Empty means that the expected lines are derived from
    // those above.
    std::vector<std::string> fixedLines = {};
    // A mended file passes verification.
    bool mendable = true;
};

// One fault often shows up several times, because field offsets, record length and file size all
// depend on the field lengths: a string length of 251 on NAME also puts AGE, PRICE and NOTES at
// wrong offsets. For names differing just in case, looking logs both fields, but mending logs the
// first alone, since its new name ends the clash. The over-long name needs two patches: 30
// characters that fill the room, then a length byte of 31. The maximum text 99999 is a number, but
// beyond the 32767 a smallint holds.
std::vector<Damage> Damages() {
    const std::string thirty(30, 'A');
    // Kept as a constant because the wording is the same in both modes: an unknown type cannot be
    // mended, so this line does not change its ending.
    const std::string unknownAgeType =
        "Invalid field data type (unknown) for field AGE in table header, error cannot be fixed";
    return {
        {"an intact file", {}, 0, {}},
        {"another format version", {SetByte(8, 3)}, err::WrongVersion, {}},
        {"a language not available",
         {SetInt<std::int16_t>(103, 0x7F7F)},
         err::LanguageNotAvailable,
         {},
         {},
         false},
        {"a blank name",
         {SetText(FieldAt(2, 2), 31, "  ")},
         err::HeaderCorrupt,
         {"Invalid field name (blank) for field # 2 in table header, error not fixed"}},
        {"a name starting with a digit",
         {SetText(FieldAt(3, 2), 31, "9AGE")},
         err::HeaderCorrupt,
         {"Invalid field name (first character) for field 9AGE in table header, error not "
          "fixed"}},
        {"a name longer than 30 characters",
         {SetText(FieldAt(3, 2), 31, thirty), SetByte(FieldAt(3, 2), 31)},
         err::HeaderCorrupt,
         {"Invalid field name (too long) for field " + thirty +
          " in table header, error not fixed"}},
        {"a name twice in another case",
         {SetText(FieldAt(3, 2), 31, "name")},
         err::HeaderCorrupt,
         {"Invalid field name (duplicate) for field NAME in table header, error not fixed",
          "Invalid field name (duplicate) for field name in table header, error not fixed"},
         {"Invalid field name (duplicate) for field NAME in table header, error fixed"},
         false},
        {"a field number twice",
         {SetInt<std::uint16_t>(FieldAt(3, 0), 2)},
         err::HeaderCorrupt,
         {"Invalid field number for field AGE in table header, error not fixed"}},
        // A field without a type takes no room, so the later fields move.
        {"an unknown type",
         {SetByte(FieldAt(3, 84), 0)},
         err::HeaderCorrupt,
         {unknownAgeType, "Invalid field offset for field PRICE in table header, error not fixed",
          "Invalid field offset for field NOTES in table header, error not fixed",
          "Invalid physical record length in table header, error not fixed",
          "Physical records not aligned on even record size boundaries, error not fixed"},
         {unknownAgeType, "Invalid field offset for field PRICE in table header, error fixed",
          "Invalid field offset for field NOTES in table header, error fixed",
          "Invalid physical record length in table header, error fixed",
          "Physical records not aligned on even record size boundaries, error fixed"},
         false},
        {"a string longer than 250",
         {SetByte(FieldAt(2, 86), 251)},
         err::HeaderCorrupt,
         {"Invalid field length for field NAME in table header, error not fixed",
          "Invalid field offset for field AGE in table header, error not fixed",
          "Invalid field offset for field PRICE in table header, error not fixed",
          "Invalid field offset for field NOTES in table header, error not fixed",
          "Invalid physical record length in table header, error not fixed",
          "Physical records not aligned on even record size boundaries, error not fixed",
          "Physical record count not correct, error not fixed"},
         {"Invalid field length for field NAME in table header, error fixed",
          "Invalid field offset for field AGE in table header, error fixed",
          "Invalid field offset for field PRICE in table header, error fixed",
          "Invalid field offset for field NOTES in table header, error fixed",
          "Invalid physical record length in table header, error fixed",
          "Physical records not aligned on even record size boundaries, error fixed",
          "Physical record count not correct, error fixed"}},
        {"a size on a smallint",
         {SetByte(FieldAt(3, 86), 4)},
         err::HeaderCorrupt,
         {"Invalid field length for field AGE in table header, error not fixed"}},
        {"bad default, minimum and maximum texts",
         {SetText(FieldAt(3, 196), 51, "abc"), SetText(FieldAt(3, 94), 51, "x"),
          SetText(FieldAt(3, 145), 51, "99999")},
         err::HeaderCorrupt,
         {"Invalid default value for field AGE in table header, error not fixed",
          "Invalid minimum value for field AGE in table header, error not fixed",
          "Invalid maximum value for field AGE in table header, error not fixed"}},
        {"decimals on a smallint",
         {SetByte(FieldAt(3, 87), 2)},
         err::HeaderCorrupt,
         {"Invalid field decimals for field AGE in table header, error not fixed"}},
        {"a field at the wrong offset",
         {SetInt<std::uint16_t>(FieldAt(3, 90), 99)},
         err::HeaderCorrupt,
         {"Invalid field offset for field AGE in table header, error not fixed"}},
        {"a field number that is not its position",
         {SetInt<std::uint16_t>(FieldAt(4, 0), 9)},
         err::HeaderCorrupt,
         {"Invalid field number for field PRICE in table header, error not fixed"}},
        {"a wrong record size",
         {SetInt<std::uint16_t>(21, 60)},
         err::HeaderCorrupt,
         {"Invalid physical record length in table header, error not fixed"}},
        // Bytes past the counted records are what a transaction writes
        // ahead of its commit: an open takes them as they are, a repair cuts them.
        {"a partial record at the end",
         {Append("12345")},
         0,
         {"Physical records not aligned on even record size boundaries, error not fixed"}},
        {"a wrong record count",
         {SetInt<std::int32_t>(13, 7)},
         err::HeaderCorrupt,
         {"Physical record count not correct, error not fixed"}},
        {"a wrong BLOB field count",
         {SetInt<std::int16_t>(25, 2)},
         0,
         {"Invalid BLOB field count in table header, error not fixed"}},
    };
}

TEST_F(DataFileVerifyTest, VerificationRaisesOnTheFirstFault) {
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        auto file = OpenDamaged(damage.patches);
        // EngineCode gives 0 when nothing is raised, which is also what the table holds for damage
        // that verification lets through.
        EXPECT_EQ(testing::EngineCode([&] { file->VerifyHeader(); }), damage.verifyCode);
    }
}

TEST_F(DataFileVerifyTest, AVerifyOnlyRepairLogsEveryFaultAndChangesNothing) {
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        auto file = OpenDamaged(damage.patches);
        // A copy of the descriptors, not a view, or the comparison after the repair would set the
        // live data against itself.
        const std::vector<StoredFieldDescriptor> before(file->Descriptors().begin(),
                                                        file->Descriptors().end());
        const std::int64_t size = file->GetSize();
        FakeFileCursor cursor;
        // With true the repair reports without mending. The checks that follow make sure that it
        // leaves the header and descriptors unmarked, their contents equal and the file at its old
        // length, even where bytes past the last record were logged.
        file->RepairHeader(&cursor, true);
        EXPECT_EQ(cursor.log, damage.lines);
        EXPECT_FALSE(file->HeaderChanged());
        EXPECT_FALSE(file->DescriptorsChanged());
        EXPECT_TRUE(std::ranges::equal(file->Descriptors(), before));
        EXPECT_EQ(file->GetSize(), size);
    }
}

// Mends each damaged file, compares the log, then writes, closes and reopens it, so that
// verification judges what reached the disk and not the state in memory. Cases marked as not
// mendable go through the same steps but skip that last check.
TEST_F(DataFileVerifyTest, AMendingRepairFixesWhatItLogs) {
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        if (damage.verifyCode == err::WrongVersion) continue;  // mended without a line
        std::vector<std::string> expected = damage.fixedLines;
        if (expected.empty()) {
            for (std::string line : damage.lines) {
                const auto at = line.rfind("error not fixed");
                // The 15 characters replaced are the length of "error not fixed". The search runs
                // from the end, as the outcome closes the line and a field name stands earlier in
                // it.
                if (at != std::string::npos) line.replace(at, 15, "error fixed");
                expected.push_back(line);
            }
        }
        auto file = OpenDamaged(damage.patches);
        FakeFileCursor cursor;
        file->RepairHeader(&cursor, false);
        EXPECT_EQ(cursor.log, expected);
        // Repair leaves the free list empty in every case here, the intact file included, so
        // nothing is handed out from a chain of doubtful links.
        EXPECT_EQ(file->GetHeader().FreeListHead(), 0);
        testing::WriteAll(*file);
        file->Close();
        file->Open();
        if (damage.mendable) {
            EXPECT_EQ(testing::EngineCode([&] { file->VerifyHeader(); }), 0);
        }
    }
}

// A blank name is replaced by one built from the field's position, giving Repaired_Fld2 for field
// 2, and a leading digit gets an underscore in front. Field 4 keeps "name": field 2 was called
// NAME in the pristine file but is blank here, so there is no duplicate left to resolve.
TEST_F(DataFileVerifyTest, RepairRenamesBadNames) {
    auto file = OpenDamaged({SetText(FieldAt(2, 2), 31, ""), SetText(FieldAt(3, 2), 31, "9AGE"),
                             SetText(FieldAt(4, 2), 31, "name")});
    FakeFileCursor cursor;
    file->RepairHeader(&cursor, false);
    std::vector<std::string> names;
    for (const StoredFieldDescriptor& field : file->Descriptors()) names.push_back(field.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "Repaired_Fld2", "_9AGE", "name", "NOTES"}));
}

// A repair without a logged fault still changes the header: the counter takes another value and
// the free list is emptied. The new counter value is not fixed by the test, which asks just that
// it differs, so that other openers can tell.
TEST_F(DataFileVerifyTest, RepairStartsTheChangeCounterAfresh) {
    auto file = OpenDamaged({SetInt<std::int32_t>(9, 2)});
    const std::int32_t counter = file->GetChangeCounter();
    FakeFileCursor cursor;
    file->RepairHeader(&cursor, false);
    EXPECT_TRUE(cursor.log.empty());
    EXPECT_NE(file->GetChangeCounter(), counter);
    EXPECT_EQ(file->GetHeader().FreeListHead(), 0);
    // The new values are in memory and marked as changed; they still have to be written, as the
    // mending test does with WriteAll.
    EXPECT_TRUE(file->HeaderChanged());
}

}  // namespace
}  // namespace lks::tablestore

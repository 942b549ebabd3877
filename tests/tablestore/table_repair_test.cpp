/*
 * Damages a small PEOPLE table on disk byte by byte, then checks what verify and repair log about
 * it and what they leave behind. A typical test fills the table through a cursor, lets that cursor
 * go, patches the .DAT, .IDX or .BLB file directly, and runs a verify, a repair and a second
 * verify. Verify has to report the damage without changing a file, repair has to log the same
 * faults as fixed, and the second verify has to log nothing but its start and completion lines.
 * Rows are compared through fresh cursors, and the BLOB blocks through a separate reading of the
 * raw files. The last test replaces the chosen damage with 300 rounds of seeded random damage.
 */
#include "blob_space_support.h"
#include "cursor_support.h"
#include "files_support.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <regex>

namespace lks::tablestore {
namespace {

using testing::Changed;
using testing::EngineCode;
using testing::EngineSession;
using testing::Index;
using testing::InsertPerson;
using testing::PeopleDefinition;
using testing::PeopleRow;
using testing::ReadDiskFile;
using testing::ReadPeople;
using testing::ScratchDir;
using testing::Snapshot;
using testing::SnapshotOf;
using testing::WriteDiskFile;

// Records begin after a 127-byte table header and five field descriptors of 768 bytes, so at byte
// 3967. The raw patches depend on this sum, and a field added to PeopleDefinition would shift it.
constexpr std::size_t kRecordsStart = 127 + 5 * 768;
// Byte offset in the .DAT header, not an ID. The four bytes there hold the highest record ID given
// out so far.
constexpr std::size_t kLastRecordId = 17;
// Slots of index definitions start at byte 14 of the .IDX file, the first being the primary index.
// ByCity is in the second, at 14 + 120 = 134.
constexpr std::size_t kIndexSlots = 14;
constexpr std::size_t kSlotSize = 120;
// The presence byte of NOTES in a record.
constexpr std::size_t kNotesField = 9 + 14 + 10 + 5;

// The records of the PEOPLE table in the folder that read whole, notes included,
// by physical record number, without their record IDs; none when it does not open.
std::map<std::uint32_t, PeopleRow> ReadableRecords(const std::string& folder) {
    // Filled record by record, so an engine error halfway through still returns the records read
    // before it. A record whose notes cannot be read is left out, and the random damage test then
    // demands nothing for it.
    std::map<std::uint32_t, PeopleRow> rows;
    EngineSession session(folder);
    TDataCursor cursor(session.Directory());
    cursor.SetTableName("PEOPLE");
    cursor.SetExclusive(true);
    cursor.SetReadOnly(true);
    try {
        cursor.Open();
        cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        // First puts the cursor ahead of the first record, not on it, so the first GetNextRecord
        // returns that record and the loop misses none.
        cursor.First();
        while (cursor.GetNextRecord(record) == 0) {
            PeopleRow p;
            p.name = testing::TextField(cursor, testing::kName, record).value_or("");
            p.city = testing::TextField(cursor, testing::kCity, record).value_or("");
            p.n = testing::IntField(cursor, testing::kN, record);
            // A NULL field shows no value, whatever its reference says.
            if (cursor.GetTableFieldValue(testing::kNotes, record)) {
                // The key is the physical number because a repair may give a record a new ID while
                // its slot stays the same.
                rows[cursor.CurrentPhysicalRecord()] = p;
                continue;
            }
            using Access = TDataCursor::BlobAccess;
            int code = cursor.OpenBlob(testing::kNotes, record, false, true, Access::Read);
            // Resetting the code lets a record without a value count as whole. GetBlobSize then
            // meets the same missing handle, which is why the reset is repeated after it; length
            // and read both stay 0 and the record is kept with empty notes.
            if (code == err::InvalidBlobHandle) code = 0;  // NULL
            std::size_t length = 0;
            if (code == 0) code = cursor.GetBlobSize(testing::kNotes, record, true, length);
            if (code == err::InvalidBlobHandle) code = 0;
            std::vector<std::byte> bytes(length);
            std::size_t read = 0;
            if (code == 0 && length > 0)
                code = cursor.ReadBlob(testing::kNotes, record, true, read, bytes, 0);
            // Closing comes before the check of the code, so a failed read does not leave a BLOB
            // open for the next record.
            cursor.CloseBlob(testing::kNotes, record, false, true);
            // A read that reports success but delivers fewer bytes than the stated length also
            // counts as damaged.
            if (code != 0 || read != length) continue;
            p.notes.assign(reinterpret_cast<const char*>(bytes.data()), read);
            rows[cursor.CurrentPhysicalRecord()] = p;
        }
    } catch (const ELksEngineError&) {
        // What was read so far read whole.
    }
    return rows;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and its own
// engine session. Tests change the files behind the engine's back, and therefore keep their
// cursors in inner scopes that end before the files are read, patched or repaired.
class TableRepairTest : public ::testing::Test {
  protected:
    // The cursor is returned unopened, since a repair runs on a table that may not open at all. It
    // asks for exclusive use, which RepairTable insists on even for a verify.
    std::unique_ptr<TDataCursor> NewCursor() {
        auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
        cursor->SetTableName("PEOPLE");
        cursor->SetExclusive(true);
        return cursor;
    }

    // Inserts kRows in order, so that row i becomes physical record i + 1 with record ID i + 1. It
    // also sets recordSize_, without which RecordAt gives the same offset for each record.
    void Create(const TableDefinition& definition = PeopleDefinition()) {
        NewCursor()->CreateTable(definition, true);
        auto cursor = NewCursor();
        cursor->Open();
        for (const PeopleRow& p : kRows) InsertPerson(*cursor, p);
        recordSize_ = cursor->GetRecordSize();
    }

    // The log lines of a verify or repair, without the times of the first and last.
    std::vector<std::string> Run(bool verifyOnly, bool blobCheck = false) {
        std::vector<std::string> lines;
        auto cursor = NewCursor();
        cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        cursor->RepairTable(verifyOnly, blobCheck);
        const std::regex stamp(" (started|completed) at .+$");
        for (std::string& line : lines) line = std::regex_replace(line, stamp, " $1");
        return lines;
    }

    // Builds the full log expected from Run: the start line, the given faults in order, then the
    // completion line. An empty middle is how the tests state that a table is sound.
    std::vector<std::string> Framed(bool verifyOnly, std::vector<std::string> middle) {
        const std::string what = verifyOnly ? "Verification" : "Repair";
        middle.insert(middle.begin(), what + " of table PEOPLE.DAT started");
        middle.push_back(what + " of table PEOPLE.DAT completed");
        return middle;
    }

    // Patches bytes of one of the table's files.
    void Patch(const std::string& extension, std::size_t at, const std::string& bytes) {
        // Replaces as many bytes as it is given, so the file keeps its length as long as the range
        // lies inside it. An offset past the end throws std::out_of_range.
        std::string file = ReadDiskFile(dir_.File("PEOPLE" + extension));
        file.replace(at, bytes.size(), bytes);
        WriteDiskFile(dir_.File("PEOPLE" + extension), file);
    }

    // Lowest byte first, the order in which the files hold their numbers: 77 becomes 4d 00 00 00,
    // and 1 << 24 becomes 00 00 00 01.
    static std::string Int32(std::int32_t v) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        return bytes;
    }

    // Takes a physical record number counted from 1: record 1 starts at 3967, and RecordAt(6) is
    // where a file with five records ends. Inside a record, byte 0 is the deleted flag, bytes 1 to
    // 4 the link, bytes 5 to 8 the record ID, and the fields follow from byte 9.
    std::size_t RecordAt(int n) const {
        return kRecordsStart + static_cast<std::size_t>(n - 1) * recordSize_;
    }

    // Rows come back in physical order, not by ID, so with no record deleted People()[n - 1] is
    // physical record n. Tests index the result on that basis.
    std::vector<PeopleRow> People() {
        auto cursor = NewCursor();
        cursor->Open();
        return ReadPeople(*cursor);
    }

    // The NAMEs in the order of the index.
    std::vector<std::string> NamesBy(std::string_view index) {
        // Walks one index from its first key to its last, so a missing, doubled or misplaced key
        // shows up in the list of names.
        auto cursor = NewCursor();
        cursor->Open();
        cursor->SetIndexName(index);
        std::vector<std::string> names;
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        cursor->First();
        while (cursor->GetNextRecord(record) == 0)
            names.push_back(testing::TextField(*cursor, testing::kName, record).value_or(""));
        return names;
    }

    // Gives the record at the physical number new notes through the cursor.
    static void SetNotes(TDataCursor& cursor, int physical, const std::string& notes) {
        using Access = TDataCursor::BlobAccess;
        cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
        cursor.SetRecordNumber(physical);
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        // An ASSERT in a helper leaves only the helper, and the calling test runs on. It also
        // requires the helper to return void.
        ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
        ASSERT_EQ(cursor.OpenBlob(testing::kNotes, record, false, true, Access::Write), 0);
        // Cutting the value to zero first keeps the tail of a longer old value from surviving:
        // without it, writing "short" over 1355 bytes at offset 0 would replace only the first
        // five.
        ASSERT_EQ(cursor.TruncateBlob(testing::kNotes, record, true, 0), 0);
        std::vector<std::byte> bytes(notes.size());
        std::memcpy(bytes.data(), notes.data(), bytes.size());
        ASSERT_EQ(cursor.WriteBlob(testing::kNotes, record, true, bytes, 0), 0);
        // The same buffer goes through open, truncate, write and modify, because it carries the
        // reference to the BLOB. ModifyRecord is what stores that reference in the table.
        cursor.ModifyRecord(record);
        cursor.CloseBlob(testing::kNotes, record, false, true);
    }

    // Goes by natural order, so the number picks a record by its place in the file whatever
    // indexes the table has.
    static void DeleteAt(TDataCursor& cursor, int physical) {
        cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
        cursor.SetRecordNumber(physical);
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        ASSERT_EQ(cursor.GetCurrentRecord(record), 0);
        cursor.DeleteRecord(record);
    }

    // Checks the block bookkeeping from the files on disk, without a cursor, so a mistake the
    // engine makes both when writing and when verifying still shows. It needs the offset of NOTES
    // in a record to find the references.
    std::vector<std::string> BlobFaults() const {
        return testing::BlobSpaceFaults(dir_.File("PEOPLE.DAT"), dir_.File("PEOPLE.BLB"),
                                        {kNotesField});
    }

    // The order is neither by name nor by city, so index order and record order cannot be mistaken
    // for each other. Two cities occur twice, for the unique key test. Cid's notes take BLOB block
    // 1, Ann's 1500 bytes blocks 2 to 5 and Dee's block 6, while Bob and Eve hold none; several
    // patches count on these places.
    const std::vector<PeopleRow> kRows = {
        {0, "Cid", "Camden", 3, "third"}, {0, "Ann", "Austin", 1, std::string(1500, 'a')},
        {0, "Bob", "Boston", 2, ""},      {0, "Dee", "Austin", 4, "fourth"},
        {0, "Eve", "Boston", 5, ""},
    };

    // Declared before engine_, which is built from its path. Members are destroyed in reverse
    // order, so the session ends before the folder object does.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    // Zero until Create or the test itself sets it.
    std::size_t recordSize_ = 0;
};

TEST_F(TableRepairTest, VerifyingASoundTableWritesTwoLinesAndChangesNothing) {
    Create();
    const Snapshot before = SnapshotOf(dir_.Path());
    std::vector<int> progress;
    auto cursor = NewCursor();
    std::vector<std::string> lines;
    cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
    cursor->SetRepairProgressHandler(
        [&](std::int32_t, int percent) { progress.push_back(percent); });
    cursor->RepairTable(true, true);
    // An ASSERT, since lines[0] is read next and has to exist. This is the one test that looks at
    // the time in the start line, which Run cuts off.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("Verification of table PEOPLE.DAT started at .*[0-9]+:[0-9]+.*")))
        << lines[0];
    // Pins the exact sequence of percentages, so a step reported twice, left out or out of order
    // fails.
    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
    EXPECT_EQ(Run(false), Framed(false, {}));
    EXPECT_EQ(People().size(), kRows.size());

    // Exclusive use is demanded even of a verify, which writes nothing. Read-only access is
    // refused for a repair.
    auto shared = NewCursor();
    shared->SetExclusive(false);
    EXPECT_EQ(EngineCode([&] { shared->RepairTable(true, false); }), err::NeedsExclusive);
    auto readOnly = NewCursor();
    readOnly->SetReadOnly(true);
    EXPECT_EQ(EngineCode([&] { readOnly->RepairTable(false, false); }), err::AccessDenied);
}

TEST_F(TableRepairTest, AGarbageIndexFileIsRebuiltFromTheRecords) {
    Create();
    std::string index = ReadDiskFile(dir_.File("PEOPLE.IDX"));
    // The fixed seed gives the same garbage on each run, as the standard defines the output of
    // mt19937. Bytes below 4096 are spared, so the index definitions survive and only the contents
    // have to be rebuilt.
    std::mt19937 random(7);
    for (std::size_t i = 4096; i < index.size(); ++i) index[i] = static_cast<char>(random());
    // The roots point into the garbage; the active count is wrong.
    WriteDiskFile(dir_.File("PEOPLE.IDX"), index);
    // Has to follow the write of the garbage, because Patch reads the file back from disk and the
    // write would otherwise put the old count back.
    Patch(".IDX", 3974, Int32(77));
    EXPECT_EQ(Run(false), Framed(false, {}));
    // Austin, Boston, Camden; within a city the lower record ID comes first, so Ann (2) precedes
    // Dee (4) and Bob (3) precedes Eve (5).
    EXPECT_EQ(NamesBy("ByCity"), (std::vector<std::string>{"Ann", "Dee", "Bob", "Eve", "Cid"}));
    {
        auto cursor = NewCursor();
        cursor->Open();
        EXPECT_EQ(cursor->GetRecordCount(), 5);
    }
    EXPECT_EQ(Run(true), Framed(true, {}));
}

// A record a unique index refuses leaves the table for a table of its own,
// values and notes whole.
TEST_F(TableRepairTest, ADuplicateOfAUniqueKeyIsSetAside) {
    Create();
    // ByCity becomes unique: its stored key size loses the record-ID suffix.
    Patch(".IDX", kIndexSlots + kSlotSize + 35, std::string(1, '\1'));
    const Snapshot before = SnapshotOf(dir_.Path());
    // A verify names only the key size. The duplicates come to light when a repair builds the keys
    // anew: Dee (4) repeats Ann's Austin and Eve (5) repeats Bob's Boston, and the earlier record
    // keeps its place.
    EXPECT_EQ(Run(true),
              Framed(true, {"Invalid key size of 14 for index ByCity, error not fixed"}));
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
    const std::string record4Deleted =
        "Error rebuilding index keys for physical record # 4, error fixed but physical record "
        "deleted";
    const std::string record5Deleted =
        "Error rebuilding index keys for physical record # 5, error fixed but physical record "
        "deleted";
    EXPECT_EQ(
        Run(false),
        Framed(false, {"Invalid key size of 14 for index ByCity, error fixed", record4Deleted,
                       record5Deleted, "Physical record # 4 set aside in table PEOPLE_SetAside.DAT",
                       "Physical record # 5 set aside in table PEOPLE_SetAside.DAT"}));
    EXPECT_EQ(NamesBy("ByCity"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    {
        auto aside = std::make_unique<TDataCursor>(engine_.Directory());
        aside->SetTableName("PEOPLE_SetAside");
        aside->Open();
        EXPECT_EQ(ReadPeople(*aside), (std::vector<PeopleRow>{{4, "Dee", "Austin", 4, "fourth"},
                                                              {5, "Eve", "Boston", 5, ""}}));
    }
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
    EXPECT_EQ(Run(true), Framed(true, {}));
    // The freed slots are reused.
    auto cursor = NewCursor();
    // Denver is a city not yet in the table, so the index that is now unique accepts the row. With
    // two slots free, the physical count has to stay 5.
    cursor->Open();
    InsertPerson(*cursor, {0, "Fay", "Denver", 6, "new"});
    EXPECT_EQ(cursor->GetPhysicalRecordCount(), 5);
}

TEST_F(TableRepairTest, RecordIdsAndTheLastRecordIdAreMended) {
    Create();
    // Record 2 loses its ID, and the header then claims 3 as the last ID although 5 is in use.
    // Numbering on from the header's 3 would hand out 4, which Dee already has; the repair has to
    // go by the highest ID found and give 6.
    Patch(".DAT", RecordAt(2) + 5, Int32(0));
    Patch(".DAT", kLastRecordId, Int32(3));
    const std::vector<std::string> found = {
        "Logical record ID for physical record # 2 is invalid, error not fixed",
        "Invalid next available record ID (auto-increment), error not fixed"};
    EXPECT_EQ(Run(true), Framed(true, found));
    EXPECT_EQ(Run(false),
              Framed(false, {"Logical record ID for physical record # 2 is invalid, error fixed",
                             "Invalid next available record ID (auto-increment), error fixed"}));
    std::vector<std::int32_t> ids;
    for (const PeopleRow& p : People()) ids.push_back(p.id);
    // The new ID repeats none in use.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 6, 3, 4, 5}));
    auto cursor = NewCursor();
    cursor->Open();
    EXPECT_EQ(cursor->GetLastRecordId(), 6);
}

TEST_F(TableRepairTest, DamagedBlobReferencesAndChainsAreReportedAndMended) {
    Create();
    const std::size_t notes = 9 + 14 + 10 + 5;  // presence byte of NOTES
    // Record 1's reference points past the file; record 5 has none but claims one.
    Patch(".DAT", RecordAt(1) + notes + 1, Int32(1 << 24));
    // Offset 512 is the block of Cid's notes, so the reference of a record without notes leads
    // into another record's value. The repair must drop the reference and not the block.
    Patch(".DAT", RecordAt(5) + notes + 1, Int32(512));
    // Record 2's 1500 bytes say they are 494 long: the chain runs on past its length.
    const std::size_t ann = 512 + 512;
    // The first block lies at 512 and Ann's chain starts one block later, at 1024. Four bytes at
    // offset 14 of a chain's first block hold the length of the value.
    Patch(".BLB", ann + 14, Int32(494));
    {
        using Access = TDataCursor::BlobAccess;
        auto reader = NewCursor();
        reader->Open();
        reader->SetIndexNumber(TDataCursor::kNaturalOrder);
        reader->SetRecordNumber(2);
        std::vector<std::uint8_t> record(reader->GetRecordSize());
        ASSERT_EQ(reader->GetCurrentRecord(record), 0);
        // The fault may surface on opening or on asking for the size, so the size is asked for
        // only if the open succeeded, and whichever code results is checked.
        int code = reader->OpenBlob(testing::kNotes, record, false, true, Access::Read);
        std::size_t length = 0;
        if (code == 0) code = reader->GetBlobSize(testing::kNotes, record, true, length);
        EXPECT_EQ(code, err::BlobBuffersCorrupt)
            << length << " " << testing::TextField(*reader, 2, record).value_or("-");
    }

    // Record 1's block is held by nothing now.
    const std::vector<std::string> verify = Run(true);
    // Start line, four faults and completion line. The size is asserted first because the lines
    // are then picked by position.
    ASSERT_EQ(verify.size(), 6u) << ::testing::PrintToString(verify);
    EXPECT_EQ(verify[1],
              "Invalid BLOB offset into BLOB file for physical record # 1, error not fixed");
    EXPECT_EQ(verify[2],
              "BLOB size mismatch in BLOB file for physical record # 2, error not fixed");
    EXPECT_EQ(verify[3],
              "Invalid BLOB offset into BLOB file for physical record # 5, error not fixed");
    EXPECT_EQ(verify[4], "1 unused blocks not in free block list of BLOB file, error not fixed");
    const std::vector<std::string> repair = Run(false);
    ASSERT_EQ(repair.size(), 6u) << ::testing::PrintToString(repair);
    EXPECT_EQ(repair[1], "Invalid BLOB offset into BLOB file for physical record # 1, error fixed");
    EXPECT_EQ(Run(true), Framed(true, {}));
    const std::vector<PeopleRow> people = People();
    // Cid's notes cannot come back, since the only reference to them was overwritten. Ann's return
    // at 1500 bytes, so the repair trusts the chain over the false length of 494.
    EXPECT_EQ(people[0].notes, "");
    EXPECT_EQ(people[1].notes, std::string(1500, 'a'));
    EXPECT_EQ(people[3].notes, "fourth");
}

TEST_F(TableRepairTest, VerifyingADamagedIndexHeaderChangesNothing) {
    Create();
    // The name is stored behind a length byte. The octal escape \006 ends after three digits, so
    // the seven bytes are the length 6 and "1ByCty", a name that starts with a digit.
    Patch(".IDX", kIndexSlots + kSlotSize, std::string("\0061ByCty", 7));
    // The explicit length of 2 keeps the zero byte, which would otherwise end the string. The two
    // bytes read as 99, lowest first.
    Patch(".IDX", kIndexSlots + kSlotSize + 31, std::string("\x63\0", 2));
    const Snapshot before = SnapshotOf(dir_.Path());
    EXPECT_EQ(Run(true),
              Framed(true, {"Invalid index name for index 1ByCty, error not fixed",
                            "Invalid key size of 99 for index 1ByCty, error not fixed"}));
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
}

TEST_F(TableRepairTest, AnIndexOverAMissingFieldIsRemoved) {
    Create();
    // Field number 9 does not exist in the table, and it is the only field of ByCity. Once the
    // repair takes it out nothing is left to index, so the index goes too and the records stay.
    Patch(".IDX", kIndexSlots + kSlotSize + 54, std::string("\x09\0", 2));
    auto plain = NewCursor();
    EXPECT_EQ(EngineCode([&] { plain->Open(); }), err::HeaderCorrupt);
    const Snapshot before = SnapshotOf(dir_.Path());
    EXPECT_EQ(Run(true), Framed(true, {"Invalid field number 9 in index ByCity, error not fixed",
                                       "Invalid key size of 0 for index ByCity, error not fixed"}));
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
    EXPECT_EQ(
        Run(false),
        Framed(false, {"Invalid field number 9 in index ByCity, field removed from index",
                       "Invalid key size of 0 for index ByCity, error fixed and index removed"}));
    auto cursor = NewCursor();
    cursor->Open();
    // The count covers secondary indexes only, so 0 still allows for a primary index.
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_EQ(cursor->GetRecordCount(), 5);
}

// Headers the open refuses: a repair rebuilds what it can from what it reads,
// and gives up, saying so, only when the field descriptors are gone.
TEST_F(TableRepairTest, HeadersTheOpenRefusesAreRebuiltOrReportedUnfixable) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool repairs;
    };
    const auto cut = [this](const char* extension, std::size_t size) {
        // Copies extension and size, as the inner lambda runs long after cut has returned and its
        // parameters are gone.
        return [=, this] {
            std::string file = ReadDiskFile(dir_.File(std::string("PEOPLE") + extension));
            file.resize(size);
            WriteDiskFile(dir_.File(std::string("PEOPLE") + extension), file);
        };
    };
    // Each case damages one spot of a fresh table. Record size 3, for example, is less than the 9
    // bytes of flag, link and ID that precede the fields. The data file cut to 127 + 768 * 2 =
    // 1663 bytes keeps its header and two of five descriptors, which leaves the layout of a record
    // unknown.
    const std::vector<Case> cases = {
        {"record size below a record's header",
         [this] { Patch(".DAT", 21, std::string("\x03\x00", 2)); }, true},
        {"next record number 0", [this] { Patch(".DAT", 13, Int32(0)); }, true},
        {"next record number past the limit", [this] { Patch(".DAT", 13, Int32(0x7fffffff)); },
         true},
        {"index secondary count past the limit",
         [this] { Patch(".IDX", 13, std::string(1, '\xc8')); }, true},
        {"index file shorter than its header", cut(".IDX", 1000), true},
        {"BLOB file shorter than its header", cut(".BLB", 100), true},
        {"data file cut inside its descriptors", cut(".DAT", 127 + 768 * 2), false},
        {"data file shorter than its header", cut(".DAT", 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied so that damage from the previous case, or files its repair added,
        // cannot reach the next.
        std::filesystem::remove_all(dir_.Path());
        std::filesystem::create_directories(dir_.Path());
        Create();
        c.damage();
        std::vector<std::string> lines;
        auto cursor = NewCursor();
        cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        // EngineCode gives 0 when the call throws no engine error, so one variable serves both
        // outcomes.
        const int code = EngineCode([&] { cursor->RepairTable(false, true); });
        if (!c.repairs) {
            EXPECT_EQ(code, err::HeaderCorrupt);
            // Two lines mean start and refusal: a repair that gives up writes no completion line.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1],
                      "Table header or field descriptors unreadable, error cannot be fixed");
            continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Run(true), Framed(true, {}));
        std::vector<std::string> names;
        for (const PeopleRow& row : People()) names.push_back(row.name);
        // Sorted because only the set of names is checked here. The notes are left out, as the cut
        // BLOB file cannot give them back.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
    }
}

// A deleted record's old references name blocks a live value took over since:
// a verify changes no byte, and neither it nor a repair touches the live value.
TEST_F(TableRepairTest, ADeletedRecordsOldReferencesNeverReachALiveValue) {
    NewCursor()->CreateTable(PeopleDefinition(), true);
    {
        auto cursor = NewCursor();
        cursor->Open();
        InsertPerson(*cursor, {0, "Ann", "Austin", 1, std::string(100, 'a')});
        InsertPerson(*cursor, {0, "Bob", "Boston", 2, std::string(100, 'b')});
        DeleteAt(*cursor, 1);
        // With record 1 deleted, number 1 lands on Bob, as the check of before[0] confirms. His
        // value grows from 100 to 1000 bytes, from one block to three, and so has use for the
        // block Ann's notes gave up.
        SetNotes(*cursor, 1, std::string(1000, 'c'));
    }
    // The deleted record names no block.
    const std::string data = ReadDiskFile(dir_.File("PEOPLE.DAT"));
    // Record 1 starts right at kRecordsStart, so no record size is needed; this test does not call
    // Create, and recordSize_ is still 0. The nine bytes are the presence byte and the reference.
    EXPECT_EQ(data.substr(kRecordsStart + kNotesField, 9), std::string(9, '\0'));
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});

    const std::vector<PeopleRow> before = People();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].notes, std::string(1000, 'c'));
    const Snapshot files = SnapshotOf(dir_.Path());
    // Both modes are run because the BLOB check must not follow a deleted record's reference
    // either.
    for (bool blobCheck : {false, true}) {
        EXPECT_EQ(Run(true, blobCheck), Framed(true, {}));
        EXPECT_EQ(SnapshotOf(dir_.Path()), files);
    }
    EXPECT_EQ(Run(false, true), Framed(false, {}));
    EXPECT_EQ(People(), before);
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
}

// A table written by an older build kept a deleted record's references: they
// lead a verify nowhere and a repair only clears them.
TEST_F(TableRepairTest, StaleReferencesOfDeletedRecordsAreClearedWithoutTouchingLiveBlocks) {
    NewCursor()->CreateTable(PeopleDefinition(), true);
    {
        auto cursor = NewCursor();
        cursor->Open();
        InsertPerson(*cursor, {0, "Ann", "Austin", 1, std::string(100, 'a')});
        InsertPerson(*cursor, {0, "Bob", "Boston", 2, std::string(100, 'b')});
        // Set by hand because the table is not made by Create, and RecordAt is used below.
        recordSize_ = cursor->GetRecordSize();
    }
    // Saved while Ann is still live, and after the scope has closed the cursor, since the bytes
    // are taken from the file on disk.
    const std::string annReference =
        ReadDiskFile(dir_.File("PEOPLE.DAT")).substr(RecordAt(1) + kNotesField, 9);
    {
        auto cursor = NewCursor();
        cursor->Open();
        DeleteAt(*cursor, 1);
        SetNotes(*cursor, 1, std::string(1000, 'c'));
    }
    // Put back the reference the deleted record kept before.
    Patch(".DAT", RecordAt(1) + kNotesField, annReference);
    const std::vector<PeopleRow> before = People();
    const Snapshot files = SnapshotOf(dir_.Path());
    for (bool blobCheck : {false, true}) {
        EXPECT_EQ(Run(true, blobCheck), Framed(true, {}));
        EXPECT_EQ(SnapshotOf(dir_.Path()), files);
    }
    // The repair logs no fault although it changes bytes: clearing a stale reference counts as
    // housekeeping. Only the raw read below shows that it happened.
    EXPECT_EQ(Run(false, true), Framed(false, {}));
    EXPECT_EQ(People(), before);
    EXPECT_EQ(ReadDiskFile(dir_.File("PEOPLE.DAT")).substr(RecordAt(1) + kNotesField, 9),
              std::string(9, '\0'));
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
}

// Repairs of a sound table with deleted, grown and shrunk values leave a free
// list an independent reading finds sound, and later values overwrite none.
TEST_F(TableRepairTest, RepairingASoundTableLeavesASoundFreeList) {
    Create();
    {
        auto cursor = NewCursor();
        cursor->Open();
        // Sizes run from 300 to 2621 bytes in uneven steps, so the chains differ in length and
        // their last blocks are filled to different degrees.
        for (int i = 0; i < 12; ++i)
            InsertPerson(*cursor, {0, "P" + std::to_string(i), "C", i,
                                   std::string(static_cast<std::size_t>(300 + i * 211), 'p')});
        DeleteAt(*cursor, 2);
        DeleteAt(*cursor, 8);
        // One value grows beyond all others and one shrinks to five bytes, between the deletions.
        // The free list thus receives blocks both from whole chains and from the end of one, and
        // gives some back.
        SetNotes(*cursor, 10, std::string(3000, 'g'));
        SetNotes(*cursor, 11, "short");
        DeleteAt(*cursor, 12);
    }
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
    const std::vector<PeopleRow> before = People();
    // The second round repairs what the first has rebuilt, this time with the BLOB check on.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Run(false, round == 1), Framed(false, {}));
        EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
        EXPECT_EQ(People(), before);
    }
    {
        auto cursor = NewCursor();
        cursor->Open();
        for (int i = 0; i < 10; ++i) {
            const PeopleRow p{
                0, "N" + std::to_string(i), "D", i,
                std::string(static_cast<std::size_t>(100 + i * 400), static_cast<char>('A' + i))};
            // Each value is filled with a letter of its own, A to J, and sized 100 + i * 400. A
            // block given to two values would therefore show as a foreign letter in one of them.
            InsertPerson(*cursor, p);
        }
    }
    const std::vector<PeopleRow> after = People();
    // The whole row is compared, notes and ID included, so an old value damaged by a new one is
    // not found.
    for (const PeopleRow& p : before)
        EXPECT_NE(std::find(after.begin(), after.end(), p), after.end()) << p;
    for (const PeopleRow& p : after) {
        // N marks the rows added after the repairs; no earlier name begins with it. Their notes
        // are worked out again from the number field and compared in full.
        if (p.name[0] != 'N') continue;
        EXPECT_EQ(p.notes, std::string(100 + static_cast<std::size_t>(p.n.value_or(0)) * 400,
                                       static_cast<char>('A' + p.n.value_or(0))));
    }
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
    EXPECT_EQ(Run(true, true), Framed(true, {}));
}

// A value set NULL through the record buffer, without a BLOB buffer, gives its blocks
// back: none is left that nothing holds.
TEST_F(TableRepairTest, ABlobSetNullFreesItsChain) {
    Create();
    {
        auto cursor = NewCursor();
        cursor->Open();
        cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
        cursor->SetRecordNumber(2);
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
        // Only the record buffer is told of the NULL, and ModifyRecord alone has to notice that
        // the stored record still held four blocks.
        cursor->SetTableFieldValue(testing::kNotes, record, std::nullopt);
        cursor->ModifyRecord(record);
    }
    EXPECT_EQ(People()[1].notes, "");
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
    EXPECT_EQ(Run(true), Framed(true, {}));
    // The next value takes the freed blocks: the file keeps its size.
    const auto size = std::filesystem::file_size(dir_.File("PEOPLE.BLB"));
    {
        auto cursor = NewCursor();
        cursor->Open();
        // Bob had no notes, and 1500 bytes need exactly the four blocks Ann's value gave back. Had
        // they not reached the free list, the file would have grown.
        SetNotes(*cursor, 3, std::string(1500, 'n'));
    }
    EXPECT_EQ(std::filesystem::file_size(dir_.File("PEOPLE.BLB")), size);
}

// Blocks no value holds and the free list misses (a chain orphaned by an older
// build) are taken back by a repair.
TEST_F(TableRepairTest, OrphanedBlocksAreTakenBackIntoTheFreeList) {
    Create();
    // Cid's notes lose their reference: its block is held by nothing.
    Patch(".DAT", RecordAt(1) + kNotesField, std::string(9, '\0'));
    // Confirmed from the raw files first, so the block is known to be lost before the engine is
    // asked about it.
    EXPECT_EQ(
        testing::BlobSpaceFaults(dir_.File("PEOPLE.DAT"), dir_.File("PEOPLE.BLB"), {kNotesField}),
        std::vector<std::string>{"1 blocks neither held nor free"});
    EXPECT_EQ(
        Run(true),
        Framed(true, {"1 unused blocks not in free block list of BLOB file, error not fixed"}));
    EXPECT_EQ(Run(false),
              Framed(false, {"1 unused blocks not in free block list of BLOB file, error fixed"}));
    EXPECT_EQ(BlobFaults(), std::vector<std::string>{});
    EXPECT_EQ(Run(true), Framed(true, {}));
}

// A record ID two records carry: the later record takes a new one and both stay.
TEST_F(TableRepairTest, ARepeatedRecordIdIsRenumberedAndTheRecordKept) {
    Create();
    // Record 4 now carries ID 2, the same as record 2. IDs up to 5 have been given out, so the
    // later record has to receive 6.
    Patch(".DAT", RecordAt(4) + 5, Int32(2));
    const std::vector<PeopleRow> before = People();
    EXPECT_EQ(Run(true), Framed(true, {"Logical record ID for physical record # 4 is repeated, "
                                       "error not fixed"}));
    EXPECT_EQ(Run(false), Framed(false, {"Logical record ID for physical record # 4 is repeated, "
                                         "error fixed"}));
    std::vector<PeopleRow> after = People();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[3].id, 6);
    // The ID is the one permitted difference; setting it back lets a single comparison cover the
    // rest of each row.
    after[3].id = before[3].id;
    EXPECT_EQ(after, before);
    EXPECT_EQ(Run(true), Framed(true, {}));
}

// A block whose bytes-in-use count is wrong where a reader does not look:
// the value reads whole before the repair and after it.
TEST_F(TableRepairTest, AWrongUsedCountInAReadableValueIsMendedKeepingTheValue) {
    Create();
    // Ann's 1500 bytes fill blocks 2 to 5; the second says it holds 60000.
    const std::size_t second = 512 + 2 * 512;
    // Ann's first block is at 1024, so her second is at 1536. The two bytes at offset 8 of a block
    // count those in use; 60 ea, lowest byte first, is 60000, far more than a block of 512 can
    // hold.
    Patch(".BLB", second + 8, std::string("\x60\xea", 2));
    const std::vector<PeopleRow> before = People();
    ASSERT_EQ(before[1].notes, std::string(1500, 'a'));
    EXPECT_EQ(Run(true), Framed(true, {"Invalid block size in BLOB file for physical record # 2, "
                                       "error not fixed"}));
    EXPECT_EQ(Run(false), Framed(false, {"Invalid block size in BLOB file for physical record "
                                         "# 2, error fixed"}));
    EXPECT_EQ(People(), before);
    EXPECT_EQ(Run(true), Framed(true, {}));
}

// A live record links to its own number; a deleted flag on such a record is damage, and
// the repair keeps the record.
TEST_F(TableRepairTest, ADamagedDeletedFlagOnALiveRecordKeepsTheRecord) {
    Create();
    // Only the flag byte changes. The link in bytes 1 to 4 still names the record itself, which is
    // the evidence that the record is live.
    Patch(".DAT", RecordAt(2), std::string(1, '\x37'));
    const std::vector<PeopleRow> before = People();
    EXPECT_EQ(Run(true), Framed(true, {"Deleted flag for physical record # 2 is invalid, error "
                                       "not fixed"}));
    EXPECT_EQ(Run(false),
              Framed(false, {"Deleted flag for physical record # 2 is invalid, error fixed"}));
    EXPECT_EQ(People(), before);
    EXPECT_EQ(People()[1].notes, std::string(1500, 'a'));
    EXPECT_EQ(Run(true), Framed(true, {}));
}

// A deleted record on the free chain whose link names itself (the chain's end, as
// damage leaves it) is no live record with a damaged flag: it stays deleted.
TEST_F(TableRepairTest, ADeletedRecordLinkingToItselfOnTheFreeChainStaysDeleted) {
    TableDefinition definition = PeopleDefinition();
    definition.indexes.push_back(Index("ByName", {testing::kName}, true));
    Create(definition);
    {
        auto cursor = NewCursor();
        cursor->Open();
        DeleteAt(*cursor, 2);
        DeleteAt(*cursor, 4);
    }
    // 4 heads the chain and links to 2; one damaged link makes 2 link to itself, the
    // other makes the head 4 link to itself (2 then lies off the chain, still deleted).
    for (const int self : {2, 4}) {
        // Taken anew in each pass, since the second pass damages the table the first one repaired.
        // The three rows are those left after two of five were deleted.
        const std::vector<PeopleRow> before = People();
        ASSERT_EQ(before.size(), 3u);
        Patch(".DAT", RecordAt(self) + 1, Int32(self));
        // The log lines of this verify and repair are not checked, as the test cares only that the
        // live rows are unchanged and the final verify is clean.
        Run(true);
        Run(false);
        EXPECT_EQ(People(), before) << "record " << self;
        EXPECT_EQ(Run(true), Framed(true, {})) << "record " << self;
        EXPECT_EQ(BlobFaults(), std::vector<std::string>{}) << "record " << self;
    }
    // The slots freed stay in use for new records: two inserts take them.
    {
        auto cursor = NewCursor();
        cursor->Open();
        InsertPerson(*cursor, {0, "Fay", "Fargo", 6, "sixth"});
        InsertPerson(*cursor, {0, "Gus", "Gary", 7, ""});
        EXPECT_EQ(cursor->GetRecordCount(), 5);
    }
    // Byte-exact proof of reuse: a file of five records ends where a sixth would begin. Had either
    // insert missed a freed slot, the file would be longer.
    EXPECT_EQ(ReadDiskFile(dir_.File("PEOPLE.DAT")).size(), RecordAt(6));
}

// Random damage to copies of a table: each repair ends with a table that
// opens and verifies clean, or refuses with a log line saying the damage
// cannot be fixed; none crashes or ends with another engine error.
TEST_F(TableRepairTest, RepairSurvivesRandomDamage) {
    TableDefinition definition = PeopleDefinition();
    definition.indexes.push_back(Index("ByName", {testing::kName}, true));
    Create(definition);
    {
        auto cursor = NewCursor();
        cursor->Open();
        // Notes grow from 0 to 39 * 37 = 1443 bytes, so there are empty values, values of one
        // block and chains. Seven cities shared by 40 rows give the city index many equal keys.
        for (int i = 0; i < 40; ++i)
            InsertPerson(*cursor, {0, "P" + std::to_string(i), "C" + std::to_string(i % 7), i,
                                   std::string(static_cast<std::size_t>(i * 37), 'x')});
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
        for (int n : {3, 17, 30}) {
            cursor->SetRecordNumber(n);
            ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
            cursor->DeleteRecord(record);
        }
    }
    const Snapshot sound = SnapshotOf(dir_.Path());
    // A fixed seed makes a failing round repeatable, and the round number in the messages tells
    // which one it was.
    std::mt19937 random(20261212);
    int repaired = 0;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        ScratchDir copy;
        for (const auto& [name, bytes] : sound) {
            std::string damaged = bytes;
            // Zero to three single bytes per file, so some files in a round stay intact and
            // several can be damaged together.
            const int hits = static_cast<int>(random() % 4);
            // The test for an empty file guards the modulo below it, which would divide by zero.
            for (int h = 0; h < hits && !damaged.empty(); ++h) {
                const std::size_t at = random() % damaged.size();
                damaged[at] = static_cast<char>(random());
            }
            // About one file in ten is also cut, to a length from 0 up to its full size. The + 1
            // makes the full length possible and keeps the divisor above zero when the file is
            // empty.
            if (random() % 10 == 0) damaged.resize(random() % (damaged.size() + 1));
            WriteDiskFile(copy.File(name), damaged);
        }
        // Has to run before the repair, as it records what could still be read from the damaged
        // copy. Its own session has ended by the time the next one is created.
        const std::map<std::uint32_t, PeopleRow> readable = ReadableRecords(copy.Path());
        EngineSession session(copy.Path());
        auto cursor = std::make_unique<TDataCursor>(session.Directory());
        cursor->SetTableName("PEOPLE");
        cursor->SetExclusive(true);
        std::vector<std::string> repairLines;
        cursor->SetRepairLogHandler([&](std::string_view line) { repairLines.emplace_back(line); });
        try {
            cursor->RepairTable(false, random() % 2 == 0);
        } catch (const ELksEngineError& e) {
            // Only a table whose header or descriptors cannot be read is given up, and the
            // log says so.
            ++refused;
            // Needed before back(), which is undefined on an empty vector.
            ASSERT_FALSE(repairLines.empty())
                << "round " << round << ": " << e.Code() << " " << e.what();
            EXPECT_TRUE(repairLines.back().ends_with(", error cannot be fixed"))
                << "round " << round << ": " << repairLines.back();
            continue;
        }
        ++repaired;
        std::vector<std::string> lines;
        cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        // Runs on the same cursor with a new handler, so the lines of the verify do not mix with
        // those of the repair, which are still needed below.
        cursor->RepairTable(true, false);
        EXPECT_EQ(lines.size(), 2u) << "round " << round << ": " << lines[1];
        cursor->Open();
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        // Slot 0 is the primary index and GetIndexCount counts only the secondary ones, hence the
        // <=. Each index has to lead to as many records as the table holds, which catches lost and
        // doubled keys alike.
        for (int slot = 0; slot <= cursor->GetIndexCount(); ++slot) {
            if (slot == 0 && cursor->GetNoPrimaryIndex()) continue;
            cursor->SetIndexNumber(slot);
            int count = 0;
            cursor->First();
            while (cursor->GetNextRecord(record) == 0) ++count;
            EXPECT_EQ(count, cursor->GetRecordCount()) << "round " << round;
        }
        // ReadableRecords opens the table exclusively through another session, so this cursor has
        // to let go first.
        cursor->Close();
        // Whatever read whole before the repair reads the same after it.
        const std::map<std::uint32_t, PeopleRow> after = ReadableRecords(copy.Path());
        for (const auto& [n, p] : readable) {
            const auto found = after.find(n);
            // The words after the number keep record 1 from matching the line of record 17.
            const std::string asideLine = "Physical record # " + std::to_string(n) + " set aside";
            const bool setAside =
                std::any_of(repairLines.begin(), repairLines.end(),
                            [&](const std::string& line) { return line.starts_with(asideLine); });
            // A readable record may be gone only if the log says it was set aside. Records that
            // could not be read beforehand are not looked up at all.
            if (found == after.end() && setAside) continue;
            if (found == after.end())
                ADD_FAILURE() << "round " << round << ": record " << n << " lost: " << p << "\n"
                              << ::testing::PrintToString(repairLines);
            else
                EXPECT_EQ(found->second, p) << "round " << round << ": record " << n;
        }
    }
    // An ASSERT that fails inside the loop leaves the test early, so reaching this line with 300
    // shows that each round ended in one of the two permitted ways.
    EXPECT_EQ(repaired + refused, 300);
    // Refusal is meant for lost headers and descriptors only. Without this bound, a repair that
    // gave up on each round would pass.
    EXPECT_GT(repaired, 280);
}

}  // namespace
}  // namespace lks::tablestore

/*
 * Checks what inserting, modifying, deleting and locking records through a cursor do to a table's
 * records, keys, free slots and record IDs. The tests share a fixture that owns a scratch folder,
 * a session on it and one cursor on a people table. They mirror the changes in a map from record
 * ID to person, and the fixture walks the table in natural order and through its indexes to
 * compare it with that map. The cursor is shared state: positioning and walking both switch its
 * active index, so a test positions again before it locks or changes a record.
 */
#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineCode;
using testing::EngineSession;
using testing::IntField;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;

using testing::PeopleFields;
using testing::Person;
// Field numbers count from one in the order of PeopleFields, and serve both the index definitions
// and the field readers.
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

// Reads the ID from the record header, not from the ID field. InsertRecord writes the new ID into
// the caller's buffer, so this also tells which ID an insert gave.
std::int32_t RecordIdOf(std::span<const std::uint8_t> record) {
    return ReadInt32(record.data() + kRecordIdOffset);
}

class RecordChangesTest : public ::testing::Test {
  protected:
    // Without the primary index the table has just ByName (unique) and ByCity, and they keep slots
    // 1 and 2, since slot 0 stays reserved for the primary index.
    void Create(bool primary = true) {
        std::vector<testing::IndexSpec> indexes;
        if (primary) indexes.push_back({"", {kId}});
        indexes.push_back({"ByName", {kName}, true});
        indexes.push_back({"ByCity", {kCity}});
        CreateTable(engine_, "PEOPLE", PeopleFields(), indexes);
        cursor_ = engine_.OpenCursor("PEOPLE");
    }

    // The ID field is passed as 0, so an insert gives out the next ID and a modify keeps the one
    // the record has.
    std::vector<std::uint8_t> Buffer(const Person& p) {
        return RecordOf(*cursor_, Row{0, p.name, p.city, p.n});
    }

    // Inserts and answers the record ID the record got.
    std::int32_t Insert(const Person& p) {
        std::vector<std::uint8_t> buffer = Buffer(p);
        cursor_->InsertRecord(buffer);
        return RecordIdOf(buffer);
    }

    // Stands the cursor on the record of the ID, in the primary order.
    void GoTo(std::int32_t id, std::span<std::uint8_t> out) {
        // The search runs in slot 0, so the table needs its primary index. The cursor stays on
        // that index afterwards, and LockRecord(0) or ModifyRecord then acts on the record found.
        cursor_->SetIndexNumber(0);
        const std::vector<std::uint8_t> key = RecordOf(*cursor_, Row{id});
        ASSERT_TRUE(cursor_->FindKey({key}, false, out)) << id;
    }

    // Walks every index and natural order against the expected records:
    // each visits exactly them, in its key order, and the counts agree.
    void Check(const std::map<std::int32_t, Person>& expected) {
        std::vector<std::uint8_t> record(cursor_->GetRecordSize());
        const int indexes = cursor_->GetIndexCount();
        std::vector<int> slots{TDataCursor::kNaturalOrder};
        // With a primary index and three indexes the slots are 0, 1 and 2; without it, two indexes
        // give slots 1 and 2. Both ends of the range shift by one.
        for (int slot = cursor_->GetNoPrimaryIndex() ? 1 : 0;
             slot < indexes + (cursor_->GetNoPrimaryIndex() ? 1 : 0); ++slot)
            slots.push_back(slot);
        for (int slot : slots) {
            cursor_->SetIndexNumber(slot);
            std::map<std::int32_t, Person> seen;
            std::vector<std::uint8_t> previous;
            // First stands before the first record, so the loop's first GetNextRecord returns that
            // record and does not skip it.
            cursor_->First();
            while (cursor_->GetNextRecord(record) == 0) {
                const std::int32_t id = RecordIdOf(record);
                // The ID is stored twice, in the record header and in the auto-increment field,
                // and the two must agree.
                ASSERT_EQ(IntField(*cursor_, kId, record), id);
                // NULL reads as an empty text or 0 here, so this comparison does not tell NULL
                // from an empty value.
                Person p{TextField(*cursor_, kName, record).value_or(""),
                         TextField(*cursor_, kCity, record).value_or(""),
                         IntField(*cursor_, kN, record).value_or(0)};
                ASSERT_TRUE(seen.emplace(id, p).second) << "slot " << slot << " repeats " << id;
                if (slot != TDataCursor::kNaturalOrder) {
                    // The key size belongs to the active index, so the buffer is sized after the
                    // switch to this slot.
                    std::vector<std::uint8_t> key(static_cast<std::size_t>(cursor_->GetKeySize()));
                    cursor_->BuildKey(record, key);
                    if (!previous.empty()) {
                        // Equal neighbours are allowed because ByCity is not unique: two people in
                        // city x have keys that compare as 0.
                        ASSERT_LE(cursor_->CompareKeys(previous.data(), key.data()), 0)
                            << "slot " << slot << " out of order at " << id;
                    }
                    previous = key;
                }
            }
            // Comparing whole maps catches a record that is absent from this order, one that
            // should be gone and one with old values.
            ASSERT_EQ(seen, expected) << "slot " << slot;
        }
        ASSERT_EQ(cursor_->GetTableRecordCount(), static_cast<std::int32_t>(expected.size()));
    }

    // The order of these members matters: the session needs the folder's path, and destruction
    // runs backwards, so the cursor goes before the session and the session before the folder.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    std::unique_ptr<TDataCursor> cursor_;
};

// Runs 300 random changes against a small model of the table: the expected records, the free list,
// the highest slot and the last ID. After each change the whole table is compared, so a failure
// shows at the step that caused it.
TEST_F(RecordChangesTest, RandomChangesKeepEveryIndexInStepAndReuseFreedSlots) {
    Create();
    // A fixed seed gives the same sequence on each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(17);
    std::map<std::int32_t, Person> expected;
    std::vector<std::uint32_t> freeSlots;  // the free list, head last
    std::uint32_t physical = 0;
    std::int32_t lastId = 0;
    const auto pick = [&](int below) { return static_cast<int>(random() % below); };
    for (int step = 0; step < 300; ++step) {
        // Sixty possible names make clashes on the unique index frequent. The braces fix the order
        // of the three draws, which keeps the sequence repeatable.
        const Person p{"n" + std::to_string(pick(60)), "c" + std::to_string(pick(5)), pick(1000)};
        const bool nameTaken = std::any_of(expected.begin(), expected.end(),
                                           [&](const auto& e) { return e.second.name == p.name; });
        const int action = expected.empty() ? 0 : pick(3);
        std::vector<std::uint8_t> record(cursor_->GetRecordSize());
        if (action == 0) {
            std::vector<std::uint8_t> buffer = Buffer(p);
            const int code = EngineCode([&] { cursor_->InsertRecord(buffer); });
            if (nameTaken) {
                ASSERT_EQ(code, err::DuplicateKey) << step;
            } else {
                ASSERT_EQ(code, 0) << step;
                // The counter moves only on this branch, so the check also proves that a refused
                // insert uses up no ID.
                ASSERT_EQ(RecordIdOf(buffer), ++lastId);
                // Freed slots come back last in, first out. After deleting slots 2 and then 5, the
                // next insert must take 5, the one after it 2, and only then does the file grow.
                const std::uint32_t slot = freeSlots.empty() ? ++physical : freeSlots.back();
                if (!freeSlots.empty()) freeSlots.pop_back();
                ASSERT_EQ(cursor_->CurrentPhysicalRecord(), slot) << step;
                expected[lastId] = p;
            }
        } else {
            auto it = expected.begin();
            std::advance(it, pick(static_cast<int>(expected.size())));
            GoTo(it->first, record);
            const std::uint32_t slot = cursor_->CurrentPhysicalRecord();
            if (action == 1) {
                cursor_->LockRecord(0);
                std::vector<std::uint8_t> buffer = Buffer(p);
                // Writing a record's own name back is no duplicate, though the name counts as
                // taken.
                const bool duplicate = nameTaken && it->second.name != p.name;
                const int code = EngineCode([&] { cursor_->ModifyRecord(buffer); });
                if (duplicate) {
                    ASSERT_EQ(code, err::DuplicateKey) << step;
                    // A refused modify leaves the record locked. Without this a later LockRecord
                    // on the same record would fail with RecordInUse.
                    cursor_->UnlockRecord(slot);
                } else {
                    ASSERT_EQ(code, 0) << step;
                    it->second = p;
                }
            } else {
                cursor_->DeleteRecord(record);
                freeSlots.push_back(slot);
                expected.erase(it);
            }
        }
        Check(expected);
        // A failed ASSERT inside Check or GoTo returns only from that helper, so the loop has to
        // ask for the failure and stop by itself.
        if (HasFatalFailure()) return;
    }
    // The count includes deleted slots, so it equals the highest slot ever handed out and not the
    // number of live records.
    EXPECT_EQ(cursor_->GetPhysicalRecordCount(), static_cast<std::int32_t>(physical));
}

// Here a freed slot is not used again: a and b take slots 1 and 2, a is deleted, and c goes to
// slot 3.
TEST_F(RecordChangesTest, WithoutAPrimaryIndexInsertsAppendAfterADelete) {
    Create(false);
    Insert({"a", "x", 1});
    const std::int32_t id = Insert({"b", "x", 2});
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    cursor_->SetIndexNumber(TDataCursor::kNaturalOrder);
    cursor_->First();
    ASSERT_EQ(cursor_->GetNextRecord(record), 0);
    cursor_->DeleteRecord(record);
    Insert({"c", "y", 3});
    EXPECT_EQ(cursor_->CurrentPhysicalRecord(), 3u);
    EXPECT_EQ(cursor_->GetPhysicalRecordCount(), 3);
    Check({{id, {"b", "x", 2}}, {id + 1, {"c", "y", 3}}});
}

TEST_F(RecordChangesTest, ADuplicateKeyLeavesTheTableUnchangedAndNamesTheIndex) {
    Create();
    Insert({"a", "x", 1});
    std::vector<std::uint8_t> buffer = Buffer({"a", "y", 2});
    try {
        cursor_->InsertRecord(buffer);
        FAIL() << "no error";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::DuplicateKey);
        EXPECT_STREQ(e.what(),
                     "Table Engine Error # 9729 Duplicate key found in index 'ByName' of table "
                     "'PEOPLE.DAT'");
    }
    // The refused insert must not move the ID counter, so the next good insert gets ID 2.
    EXPECT_EQ(cursor_->GetLastRecordId(), 1);
    Check({{1, {"a", "x", 1}}});
    EXPECT_EQ(Insert({"b", "y", 2}), 2);
}

// The duplicate shows only after the primary key (and, on a freed slot, the
// slot's deleted-records key) changed: those changes go back, in and out of
// a transaction, and the freed slot is still the next one used.
class DuplicateAfterOtherKeys : public RecordChangesTest,
                                public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(DuplicateAfterOtherKeys, TakesThemBack) {
    const auto [transaction, freedSlot] = GetParam();
    Create();
    std::map<std::int32_t, Person> expected;
    for (const Person& p : {Person{"a", "x", 1}, Person{"b", "y", 2}, Person{"c", "z", 3}})
        expected[Insert(p)] = p;
    if (freedSlot) {
        std::vector<std::uint8_t> record(cursor_->GetRecordSize());
        GoTo(2, record);
        cursor_->DeleteRecord(record);
        expected.erase(2);
    }
    if (transaction) engine_.Directory().StartTransaction();
    std::vector<std::uint8_t> buffer = Buffer({"c", "w", 4});
    EXPECT_EQ(EngineCode([&] { cursor_->InsertRecord(buffer); }), err::DuplicateKey);
    Check(expected);
    const std::int32_t id = Insert({"d", "w", 4});
    // IDs 1 to 3 are used up, even where record 2 was deleted, and the refused insert took none.
    // The slot differs by case: 2 when it was freed, otherwise 4 at the end.
    EXPECT_EQ(id, 4);
    EXPECT_EQ(cursor_->CurrentPhysicalRecord(), freedSlot ? 2u : 4u);
    expected[id] = {"d", "w", 4};
    if (transaction) engine_.Directory().Commit(true);
    // Reopening makes the last check read the table through a newly opened cursor instead of the
    // state left by the changes.
    cursor_->Close();
    cursor_->Open();
    Check(expected);
}

// Combines both flags into four runs: with and without a transaction, each with and without a
// freed slot.
INSTANTIATE_TEST_SUITE_P(InAndOutOfATransaction, DuplicateAfterOtherKeys,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A change whose new name repeats another record's shows the duplicate only
// after the key of an index before the unique one changed: that key goes
// back, in and out of a transaction, and the record can then be changed.
class ModifyDuplicateAfterOtherKeys : public RecordChangesTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(ModifyDuplicateAfterOtherKeys, TakesThemBack) {
    const bool transaction = GetParam();
    // ByCity stands before ByName on purpose, unlike in Create. Changing record 2 from b, y to c,
    // w replaces its city key first, and only then does the name clash with record 3.
    CreateTable(engine_, "PEOPLE", PeopleFields(),
                {{"", {kId}}, {"ByCity", {kCity}}, {"ByName", {kName}, true}});
    cursor_ = engine_.OpenCursor("PEOPLE");
    std::map<std::int32_t, Person> expected;
    for (const Person& p : {Person{"a", "x", 1}, Person{"b", "y", 2}, Person{"c", "z", 3}})
        expected[Insert(p)] = p;
    if (transaction) engine_.Directory().StartTransaction();
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    GoTo(2, record);
    const std::uint32_t slot = cursor_->CurrentPhysicalRecord();
    cursor_->LockRecord(0);
    std::vector<std::uint8_t> buffer = RecordOf(*cursor_, Row{2, "c", "w", 4});
    try {
        cursor_->ModifyRecord(buffer);
        FAIL() << "no error";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::DuplicateKey);
        EXPECT_NE(std::string(e.what()).find("'ByName'"), std::string::npos) << e.what();
    }
    // The lock outlives the failed modify and must be given back, or the second LockRecord below
    // would be refused.
    cursor_->UnlockRecord(slot);
    Check(expected);
    GoTo(2, record);
    cursor_->LockRecord(0);
    buffer = RecordOf(*cursor_, Row{2, "d", "w", 4});
    cursor_->ModifyRecord(buffer);
    expected[2] = {"d", "w", 4};
    if (transaction) engine_.Directory().Commit(true);
    cursor_->Close();
    cursor_->Open();
    Check(expected);
}

INSTANTIATE_TEST_SUITE_P(InAndOutOfATransaction, ModifyDuplicateAfterOtherKeys, ::testing::Bool());

// Covers a modify, a delete and an insert into the freed slot, then reads them back through a
// read-only open. The last insert gets ID 3 although it reuses slot 2, as IDs are not reused.
TEST_F(RecordChangesTest, ChangesAreInTheFilesWhenTheCallReturns) {
    Create();
    Insert({"a", "x", 1});
    Insert({"b", "y", 2});
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    GoTo(1, record);
    cursor_->LockRecord(0);
    std::vector<std::uint8_t> buffer = Buffer({"a2", "x", 5});
    cursor_->ModifyRecord(buffer);
    GoTo(2, record);
    cursor_->DeleteRecord(record);
    Insert({"c", "z", 3});
    cursor_->Close();
    cursor_->SetReadOnly(true);
    cursor_->Open();
    Check({{1, {"a2", "x", 5}}, {3, {"c", "z", 3}}});
}

// With kept values the insert stores the caller's ID 100 instead of the next one, 8, and the
// counter follows it, so the next ordinary insert gets 101.
TEST_F(RecordChangesTest, KeptRecordIdsSetTheCounter) {
    Create();
    for (int i = 0; i < 7; ++i) Insert({"p" + std::to_string(i), "x", i});
    cursor_->SetKeepAutoIncValues(true);
    std::vector<std::uint8_t> buffer =
        RecordOf(*cursor_, Row{100, std::string("k"), std::string("x"), 0});
    cursor_->InsertRecord(buffer);
    EXPECT_EQ(RecordIdOf(buffer), 100);
    cursor_->SetKeepAutoIncValues(false);
    EXPECT_EQ(Insert({"next", "x", 0}), 101);
}

// Error codes of record changes and locks.
TEST_F(RecordChangesTest, ErrorCodes) {
    Create();
    Insert({"a", "x", 1});
    Insert({"b", "x", 2});
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    auto other = engine_.OpenCursor("PEOPLE");
    struct Case {
        const char* what;
        std::function<void()> action;
        int code;
    };
    // The cases run in this order on one table, so each must leave the records as they were and
    // release the locks it took.
    const std::vector<Case> cases = {
        {"the same cursor locks a record it holds",
         [&] {
             GoTo(1, record);
             cursor_->LockRecord(0);
             try {
                 cursor_->LockRecord(0);
             } catch (...) {
                 // Releases the first lock, which the refused second call left in place, and
                 // rethrows so that EngineCode still sees the error.
                 cursor_->UnlockRecord(0);
                 throw;
             }
         },
         err::RecordInUse},
        {"a second cursor locks a record the first holds",
         [&] {
             GoTo(1, record);
             cursor_->LockRecord(0);
             try {
                 other->LockRecord(cursor_->CurrentPhysicalRecord());
             } catch (...) {
                 cursor_->UnlockRecord(0);
                 throw;
             }
         },
         err::RecordInUse},
        {"delete with a buffer that differs",
         [&] {
             GoTo(2, record);
             // Flips one bit just past the four-byte ID. The buffer still names record 2 but no
             // longer matches what is stored, so the delete is refused.
             record[kRecordIdOffset + 4] ^= 1;
             cursor_->DeleteRecord(record);
         },
         err::RecordChanged},
        {"modify to another record's unique key",
         [&] {
             GoTo(2, record);
             std::vector<std::uint8_t> buffer = Buffer({"a", "z", 3});
             cursor_->ModifyRecord(buffer);
         },
         err::DuplicateKey},
        {"unlock a record not locked", [&] { cursor_->UnlockRecord(2); }, err::CannotUnlock},
    };
    for (const Case& c : cases) EXPECT_EQ(EngineCode(c.action), c.code) << c.what;
    Check({{1, {"a", "x", 1}}, {2, {"b", "x", 2}}});

    other.reset();
    cursor_->Close();
    cursor_->SetReadOnly(true);
    cursor_->Open();
    std::vector<std::uint8_t> buffer = Buffer({"c", "x", 3});
    EXPECT_EQ(EngineCode([&] { cursor_->InsertRecord(buffer); }), err::AccessDenied);
}

// The lock a reread takes is the cursor's own: other cursors see it, and a
// modify that unlocks gives it back.
TEST_F(RecordChangesTest, TheRereadLockIsReleasedByAModifyThatUnlocks) {
    Create();
    Insert({"a", "x", 1});
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    GoTo(1, record);
    const std::uint32_t number = cursor_->CurrentPhysicalRecord();
    // Passing true rereads the record and locks it in one call. The lock is not counted: asking
    // again from the same cursor fails with RecordInUse, just as it does for another cursor.
    ASSERT_EQ(cursor_->GetCurrentRecord(record, true), 0);
    auto other = engine_.OpenCursor("PEOPLE");
    EXPECT_EQ(EngineCode([&] { other->LockRecord(number); }), err::RecordInUse);
    EXPECT_EQ(EngineCode([&] { cursor_->GetCurrentRecord(record, true); }), err::RecordInUse);

    std::vector<std::uint8_t> buffer = Buffer({"a2", "x", 5});
    cursor_->ModifyRecord(buffer, true);
    // Code 0 means the other cursor got the lock, which proves the modify released it. That new
    // lock is then given back.
    EXPECT_EQ(EngineCode([&] { other->LockRecord(number); }), 0);
    other->UnlockRecord(number);
    Check({{1, {"a2", "x", 5}}});
}

TEST_F(RecordChangesTest, AnInsertByOneProcessIsSeenByAnother) {
    Create();
    Insert({"a", "x", 1});
    // Reading the count first means this process has already looked at the table before the child
    // changes it.
    EXPECT_EQ(cursor_->GetRecordCount(), 1);
    // The child opens its own session, so the two processes share only the files. It exits with 0
    // only if its insert got ID 2, the one after the parent's.
    ASSERT_EQ(testing::ExitStatusInChild([&] {
                  EngineSession session(dir_.Path());
                  auto cursor = session.OpenCursor("PEOPLE");
                  std::vector<std::uint8_t> buffer =
                      RecordOf(*cursor, Row{0, std::string("from child"), std::string("y"), 2});
                  cursor->InsertRecord(buffer);
                  return RecordIdOf(buffer) == 2 ? 0 : 2;
              }),
              0);
    cursor_->Refresh();
    Check({{1, {"a", "x", 1}}, {2, {"from child", "y", 2}}});
    // The parent's next ID must follow the child's insert: 3, not a second 2.
    EXPECT_EQ(Insert({"b", "x", 3}), 3);
}

}  // namespace
}  // namespace lks::tablestore

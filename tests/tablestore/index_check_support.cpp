/*
 * Compares the access paths of one table by walking each of them through the same cursor. Natural
 * order goes first, and its records, kept by ID, become the reference. Each index is then walked,
 * its neighbouring keys are compared, and its records must equal the reference byte for byte after
 * the record header. The first disagreement ends the check with a message.
 */
#include "index_check_support.h"

namespace lks::tablestore::testing {

::testing::AssertionResult IndexesAgree(
    TDataCursor& cursor, std::map<std::int32_t, std::vector<std::uint8_t>>* records) {
    const int restore = cursor.GetIndexNumber();
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    std::vector<int> slots{TDataCursor::kNaturalOrder};
    // Without a primary index slot 0 is left out: two indexes then give slots 1 and 2, while with
    // a primary index they give 0 and 1.
    const int first = cursor.GetNoPrimaryIndex() ? 1 : 0;
    for (int slot = first; slot < cursor.GetIndexCount() + first; ++slot) slots.push_back(slot);
    std::map<std::int32_t, std::vector<std::uint8_t>> natural;
    for (int slot : slots) {
        cursor.SetIndexNumber(slot);
        std::map<std::int32_t, std::vector<std::uint8_t>> seen;
        std::vector<std::uint8_t> previous;
        cursor.First();
        while (cursor.GetNextRecord(record) == 0) {
            // The map refuses an ID it already holds, which exposes an index that visits a record
            // twice.
            const std::int32_t id = ReadInt32(record.data() + kRecordIdOffset);
            if (!seen.emplace(id, std::vector<std::uint8_t>(record.begin() + kRecordHeaderSize,
                                                            record.end()))
                     .second)
                return ::testing::AssertionFailure() << "slot " << slot << " repeats ID " << id;
            if (slot == TDataCursor::kNaturalOrder) continue;
            std::vector<std::uint8_t> key(static_cast<std::size_t>(cursor.GetKeySize()));
            cursor.BuildKey(record, key);
            // Equal neighbours pass; a key smaller than the one before it fails.
            if (!previous.empty() && cursor.CompareKeys(previous.data(), key.data()) > 0)
                return ::testing::AssertionFailure()
                       << "slot " << slot << " out of order at " << id;
            previous = key;
        }
        if (slot == TDataCursor::kNaturalOrder)
            natural = seen;
        else if (seen != natural)
            return ::testing::AssertionFailure() << "slot " << slot << " holds " << seen.size()
                                                 << " records, natural order " << natural.size();
    }
    cursor.SetIndexNumber(restore);
    if (cursor.GetTableRecordCount() != static_cast<std::int32_t>(natural.size()))
        return ::testing::AssertionFailure()
               << "active count " << cursor.GetTableRecordCount() << ", records " << natural.size();
    if (records != nullptr) *records = std::move(natural);
    return ::testing::AssertionSuccess();
}

}  // namespace lks::tablestore::testing

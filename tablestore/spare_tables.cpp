/*
 * Shelves emptied in-memory tables with their open cursors and hands them out again by definition.
 * Put checks and empties a table, then Keep takes ownership; Take moves the cursor back out to the
 * caller. The memory directory is held from the first table kept until the shelf is empty, when
 * Clear gives it back.
 */
#include "tablestore/spare_tables.h"

#include "tablestore/data_cursor.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace lks::tablestore {

SpareTables::SpareTables(TDataSession& session) : session_(session) {}

SpareTables::~SpareTables() {
    Clear();
}

bool SpareTables::Put(const TableDefinition& definition, std::unique_ptr<TDataCursor>& cursor) {
    return Put(TableDefinition(definition), cursor);
}

bool SpareTables::Put(TableDefinition&& definition, std::unique_ptr<TDataCursor>& cursor) {
    if (!cursor || !MayKeepEmptied(definition, *cursor)) return false;
    Keep(std::move(definition), std::move(cursor));
    return true;
}

bool SpareTables::MayKeepEmptied(const TableDefinition& definition, TDataCursor& cursor) {
    // A session has one memory directory.
    if (definition.encrypted || !cursor.IsOpen() || !cursor.Directory().InMemory() ||
        &cursor.Directory().Session() != &session_ || !cursor.GetNoPrimaryIndex() ||
        cursor.GetIndexCount() != 0)
        return false;
    // The cast widens before multiplying. With 256-byte records, 4096 of them make exactly 1048576
    // bytes and still pass; 4097 are refused.
    const std::int64_t recordBytes =
        static_cast<std::int64_t>(cursor.GetPhysicalRecordCount()) * cursor.GetRecordSize();
    if (recordBytes > kMaxRecordBytes) return false;
    try {
        // Emptying comes last because it changes the table; a refusal above leaves the records
        // alone.
        return cursor.KeepEmptied();
    } catch (const ELksEngineError&) {
        // A table that cannot be emptied is closed by its owner as usual.
        return false;
    }
}

void SpareTables::Keep(TableDefinition definition, std::unique_ptr<TDataCursor> kept) {
    if (memory_ == nullptr) memory_ = session_.OpenDirectory("MEMORY", "");
    assert(memory_ == &kept->Directory());
    // Room is made before adding: with two kept, a third closes the one at the front, the oldest.
    if (spares_.size() >= kCapacity) {
        Close(spares_.front());
        spares_.erase(spares_.begin());
    }
    spares_.push_back({std::move(definition), std::move(kept)});
}

std::unique_ptr<TDataCursor> SpareTables::Take(const TableDefinition& definition) {
    if (memory_ == nullptr || memory_->InTransaction()) return nullptr;
    const auto it = std::find_if(spares_.begin(), spares_.end(), [&](const Spare& spare) {
        return spare.definition == definition;
    });
    if (it == spares_.end()) return nullptr;
    std::unique_ptr<TDataCursor> cursor = std::move(it->cursor);
    spares_.erase(it);
    // The taken cursor is already off the shelf, so Clear closes no table here and only gives back
    // the directory.
    if (spares_.empty()) Clear();
    return cursor;
}

void SpareTables::Close(Spare& spare) {
    try {
        spare.cursor->Close();
    } catch (const ELksEngineError&) {
        // A temporary table in memory that cannot close still goes.
    }
    spare.cursor.reset();
}

void SpareTables::Clear() {
    for (Spare& spare : spares_) Close(spare);
    spares_.clear();
    // Cursors close before their directory. Nulling memory_ makes a repeated Clear harmless and
    // lets Keep open the directory anew.
    if (memory_ != nullptr) session_.CloseDirectory(std::exchange(memory_, nullptr));
}

}  // namespace lks::tablestore

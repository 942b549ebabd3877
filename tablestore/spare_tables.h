#pragma once

// Emptied temporary tables in memory without indexes (query results), each
// open on its own cursor, kept for the next temporary table made from the
// same definition: emptying a small table costs far less than making one and
// taking it down, and its cursor serves again too. The shelf holds a
// reference to the session's memory directory while it keeps any table, and
// keeps a few small ones, the oldest going first.

#include "tablestore/table_definition.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lks::tablestore {

class TDataCursor;
class TDataDirectory;
class TDataSession;

class SpareTables {
  public:
    static constexpr std::size_t kCapacity = 2;
    // A table whose records took more than this goes instead: its memory
    // would stay taken.
    static constexpr std::int64_t kMaxRecordBytes = 1 << 20;

    explicit SpareTables(TDataSession& session);
    ~SpareTables();
    SpareTables(const SpareTables&) = delete;
    SpareTables& operator=(const SpareTables&) = delete;

    // Keeps the cursor, with its table emptied, when the table is one of the
    // session's memory directory made from definition, small, without an
    // index, and TDataCursor::KeepEmptied takes it: cursor is then null.
    // Otherwise answers false and leaves the cursor as it was.
    bool Put(const TableDefinition& definition, std::unique_ptr<TDataCursor>& cursor);
    // The same, keeping the definition itself when the table is kept.
    bool Put(TableDefinition&& definition, std::unique_ptr<TDataCursor>& cursor);
    // A kept table made from an equal definition, on its own cursor, off the
    // shelf; nullptr when there is none or the memory directory is in a
    // transaction.
    std::unique_ptr<TDataCursor> Take(const TableDefinition& definition);
    // Closes every kept table (their files go with them).
    void Clear();
    std::size_t Count() const { return spares_.size(); }

  private:
    struct Spare {
        TableDefinition definition;
        std::unique_ptr<TDataCursor> cursor;
    };
    // Whether the cursor's table may be kept; it is then emptied.
    bool MayKeepEmptied(const TableDefinition& definition, TDataCursor& cursor);
    void Keep(TableDefinition definition, std::unique_ptr<TDataCursor> kept);
    void Close(Spare& spare);

    TDataSession& session_;
    TDataDirectory* memory_ = nullptr;  // referenced while spares_ holds any
    std::vector<Spare> spares_;
};

}  // namespace lks::tablestore

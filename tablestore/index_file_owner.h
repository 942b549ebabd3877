#pragma once

// What the index file needs of the open table that owns it.

#include "tablestore/field_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lks::tablestore {

class TFileHandler;

class IndexFileOwner {
  public:
    virtual ~IndexFileOwner() = default;

    // The table name with ".DAT", as the engine errors name it.
    virtual const std::string& TableName() const = 0;
    // Headers and pages are scrambled with the data pair.
    virtual bool Encrypted() const = 0;
    // The session's ForceBufferFlush: every write is flushed.
    virtual bool ForceBufferFlush() const = 0;
    virtual bool TransactionActive() const = 0;
    // Changed pages stay in memory rather than being written early.
    virtual bool DeferWrites() const { return TransactionActive(); }
    // A full cache grew rather than writing early.
    virtual void CacheGrown() {}
    // Inside a transaction a full cache that holds this many bytes of pages
    // keeps the images of changed ones aside (in the table's journal) and
    // lets them go, rather than growing without end; 0 when it cannot.
    virtual std::size_t PageSpillLimit() const { return 0; }
    // Keeps the stored image of a changed page at a byte position of the
    // file aside until the transaction's changes are written. A settled page
    // is not expected to change again in the transaction.
    virtual void SpillPage(const TFileHandler& /*file*/, std::int64_t /*position*/,
                           std::span<const std::byte> /*image*/, bool /*settled*/) {}
    // Whether a unit kept aside at the position goes into the file at once
    // (it lies past the file's end as the transaction began) rather than
    // into the journal.
    virtual bool SpillsIntoFile(const TFileHandler& /*file*/, std::int64_t /*position*/) const {
        return false;
    }
    // Reads the image last kept aside at the position; false when none was.
    virtual bool ReadSpilledUnit(const TFileHandler& /*file*/, std::int64_t /*position*/,
                                 std::span<std::byte> /*image*/) {
        return false;
    }
    // A page read may come short of the file's end (the rest reads as zeros)
    // only when the table is held exclusively or inside a transaction and has
    // been written since it was opened.
    virtual bool ShortReadsAllowed() const = 0;
    // Something of this file reached the file.
    virtual void MarkWritten() = 0;
    // The table field of that number (a key part takes its physical size + 1
    // bytes); nullptr when the table has none.
    virtual const FieldDescriptor* FindField(int number) const = 0;
};

}  // namespace lks::tablestore

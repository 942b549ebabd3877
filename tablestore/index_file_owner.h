#pragma once

// What the index file needs of the open table that owns it.

#include "tablestore/field_descriptor.h"

#include <string>

namespace lks::tablestore {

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

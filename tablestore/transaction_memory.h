#pragma once

// The memory one table's transaction holds before it lets go of changes: its
// cached records and index pages spill changed ones into the journal (or,
// past the file's end, into the file) once they hold their share, and the
// journal moves what it collected into its file once its buffers hold
// theirs. The index pages take the largest share: keys arrive in any order,
// so a page a transaction changes again and again should stay in memory and
// be written about once a commit, where records and blocks are seldom
// changed twice.
//
// A table starts with the shares it has always had; a bulk change (an import)
// gives the tables of its transaction one smaller budget for all three, so
// that its memory stays bounded whatever the number of indexes.

#include <cstddef>

namespace lks::tablestore {

struct TransactionMemory {
    // Bytes of cached records (and of BLOB blocks) before changed ones spill,
    // and the most the record cache holds.
    std::size_t records = 0;
    // Bytes of cached index pages, all indexes of the table together, before
    // changed ones spill.
    std::size_t indexPages = 0;
    // Bytes the journal collects in memory before it writes them into its file.
    std::size_t journal = 0;

    // The shares of a table as it opens: 16 MB of records, four times that of
    // index pages, 8 MB of journal buffers.
    static constexpr TransactionMemory Default() {
        return {.records = std::size_t{16} << 20,
                .indexPages = std::size_t{64} << 20,
                .journal = std::size_t{8} << 20};
    }
    // About `bytes` in all: seven eighths for the index pages, a sixteenth each
    // for the records and the journal's buffers. A bulk change's new records
    // go past the file's end, into the file as they leave the cache, and its
    // journal goes into its file in runs whatever its buffers hold; an index
    // page that leaves the cache is spilled and read back each time a key
    // lands on it again.
    static constexpr TransactionMemory Within(std::size_t bytes) {
        return {.records = bytes / 16, .indexPages = bytes * 7 / 8, .journal = bytes / 16};
    }
    // The records' share as given, the index pages four times that, the
    // journal's as it was (what SetSpillLimit has always meant).
    static constexpr TransactionMemory SpillingAt(std::size_t recordBytes) {
        TransactionMemory memory = Default();
        memory.records = recordBytes;
        memory.indexPages = recordBytes * 4;
        return memory;
    }

    friend bool operator==(const TransactionMemory&, const TransactionMemory&) = default;
};

}  // namespace lks::tablestore

#pragma once

// The check of a BLOB file's blocks that a table verify or repair makes: which
// blocks the live records' values hold, the mending of chains that no longer
// read whole, and the free list, which must hold every other block once.
//
// Values that read whole are claimed first, before any chain is mended, so a
// damaged chain never takes a block from a value that still reads. Deleted
// records hold no blocks: a repair rebuilds the free list from the blocks no
// live value claims, which also takes back blocks that nothing names.

#include "tablestore/blob_file.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lks::tablestore {

class BlobSpaceCheck {
  public:
    // The free-list head the file had before a repair rebuilt its header.
    BlobSpaceCheck(TBlobFile& file, TableFileCursor& cursor, bool verifyOnly,
                   std::int32_t oldFreeListHead);

    // Claims the blocks of a value when it reads whole, as a reader reads it,
    // from blocks no other value claimed; a repair then mends the block headers
    // a reader passes over. False when it does not read so.
    bool ClaimReadable(std::uint32_t recordNumber, std::int32_t blobId, std::int32_t firstBlock);
    // Walks a value that does not read whole through blocks no other value
    // claimed, logging each fault; a repair cuts the chain at the fault and
    // mends its length, or sets the reference to 0 when nothing is left of it.
    void MendChain(std::uint32_t recordNumber, std::int32_t blobId, bool force,
                   std::int32_t& firstBlock);
    // Gives back the claimed blocks of a chain whose record a repair deletes.
    void Release(std::int32_t firstBlock);
    // Checks that the free list holds each unclaimed block once and nothing
    // else; a repair rebuilds it when not. Call after every record.
    void CheckFreeList();

  private:
    // The value's blocks in chain order when it reads whole; nullopt when not.
    std::optional<std::vector<std::uint32_t>> ReadableChain(std::int32_t blobId,
                                                            std::int32_t firstBlock);
    std::size_t BlockIndex(std::uint32_t offset) const;
    bool IsClaimed(std::uint32_t offset) const { return claimed_[BlockIndex(offset)]; }
    void Claim(std::uint32_t offset);
    void Unclaim(std::uint32_t offset);
    TBlock* Fetch(std::uint32_t offset, int readAhead = 1);
    void Log(std::string_view fault, std::uint32_t recordNumber);

    TBlobFile& file_;
    TableFileCursor& cursor_;
    bool verifyOnly_;
    std::int32_t oldFreeListHead_;
    std::vector<bool> claimed_;
    std::size_t claimedCount_ = 0;
    // Blocks a repair gave back from records it deleted.
    std::size_t released_ = 0;
};

}  // namespace lks::tablestore

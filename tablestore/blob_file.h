#pragma once

// The BLOB file (.BLB) of one open table: a 512-byte header and blocks of the
// table's block size at 512 + k x size, chained into one chain per stored
// value. It caches blocks, hands out and takes back blocks through a free
// list, and frees, checks and repairs chains. A block is named by its byte
// offset; 0 names none.

#include "tablestore/blob_block.h"
#include "tablestore/blob_file_header.h"
#include "tablestore/block_set.h"
#include "tablestore/file_handler.h"
#include "tablestore/table_file_owner.h"
#include "tablestore/unit_store.h"

#include <cstdint>
#include <string_view>

namespace lks::tablestore {

using TBlockStack = UnitStack<TBlock, class TBlobFile>;

class TBlobFile : public TFileHandler {
  public:
    static constexpr std::int64_t kFirstBlock = BlobFileHeader::kSize;
    static constexpr std::uint16_t kDefaultBlockSize = 512;
    // Blocks cached at most: about 128 KB of them, never more than this many.
    static constexpr int kCacheBytes = 131070;
    static constexpr int kMaxCachedBlocks = 32767;
    static constexpr int kReadAheadBytes = 65535;
    // Blocks are not placed beyond this offset.
    static constexpr std::int64_t kMaxBlockOffset = 2000000000;

    explicit TBlobFile(TableFileOwner* owner = nullptr, FileKind kind = FileKind::Disk);
    ~TBlobFile() override;

    void SetOwner(TableFileOwner* owner) { store_.SetOwner(owner); }
    // Set from the data file before the file is opened or created.
    void SetBlockSize(std::uint16_t size);
    std::uint16_t GetBlockSize() const { return blockSize_; }
    void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }
    bool GetEncrypted() const { return encrypted_; }
    // Block size less the block header.
    std::size_t GetPayloadSize() const { return blockSize_ - block_layout::kHeaderSize; }

    // Opens the file and reads the header. err::HeaderCorrupt when the block size leaves
    // no payload.
    void Open() override;
    // Drops the cached blocks unwritten and closes the file.
    void Close() override;
    // Creates the empty file with a fresh header, marked changed.
    void CreateFile() override;

    void ReadHeader();
    bool ReloadHeaderIfChanged();
    void WriteHeader(bool force, bool flush);
    void MarkChanged();
    bool HeaderChanged() const { return header_.Changed(); }
    const BlobFileHeader& GetHeader() const { return header_; }
    // Cuts the file back to its header; no blocks are left.
    void Empty();

    // The pinned block at the offset. The block at the next-block offset is a
    // new one at the end. With read ahead, up to count blocks are read in one
    // run. nullptr when the cursor found the table changed by another user.
    // err::BlobBuffersCorrupt for an offset that names no block; err::TableFull when the file is
    // full.
    TBlock* GetBlock(TableFileCursor* cursor, std::uint32_t offset, int count = 1,
                     bool readAhead = false);
    // Unpins it; nothing for nullptr.
    void ReleaseBlock(TBlock* block);
    // A cleared block from the free list, or a new one at the end; nullptr as
    // for GetBlock.
    TBlock* AllocateBlock(TableFileCursor* cursor);
    // The block becomes the free-list head; its other header fields stay.
    void FreeBlock(TBlock& block);

    // Frees the chain of a record's BLOB field and sets firstBlock to 0. A
    // first block of another BLOB ID is corrected with force; without force
    // it is err::BlobBuffersCorrupt, or in a repair a logged line.
    void FreeChain(TableFileCursor* cursor, bool verifyOnly, bool force, std::uint32_t recordNumber,
                   std::int32_t blobId, std::int32_t& firstBlock);
    // Frees the chain from a pinned block (whose pin it takes over), reading
    // ahead for count blocks. Only blocks of the chain are freed: a link out
    // of the file, into a block in use or already walked, or (without force)
    // to another value's block ends the walk with err::BlobBuffersCorrupt, or in a repair with
    // a logged line. Blocks in keep count as walked already.
    void FreeChainFrom(TableFileCursor* cursor, bool verifyOnly, bool force,
                       std::uint32_t recordNumber, std::int32_t blobId, int count, TBlock* block,
                       const BlockSet* keep = nullptr);

    bool WriteChangedBlocks(bool flush);
    void DropBlocks();
    void TrimBlocks();
    TBlockStack& BlockPool() { return store_.Pool(); }

    bool LockWriteRange();
    bool UnlockWriteRange();
    bool LockReadSlot(std::uint16_t& slot);
    bool UnlockReadSlot(std::uint16_t slot);

    std::int32_t GetNextBlockOffset() const { return header_.NextBlockOffset(); }
    std::int32_t GetChangeCounter() const { return header_.ChangeCounter(); }
    std::int32_t GetFreeListHead() const { return header_.FreeListHead(); }
    // A repair's rebuilt free list; the list's blocks must already link on.
    void SetFreeListHead(std::int32_t offset) {
        header_.SetFreeListHead(offset);
        MarkHeaderChanged();
    }
    // Whether the offset names a block of the file: on a block boundary and
    // below the next-block offset.
    bool IsBlockOffset(std::int64_t offset) const;
    // An empty set of this file's blocks.
    BlockSet NewBlockSet() const { return BlockSet(kFirstBlock, blockSize_); }
    // The longest value the file's blocks can hold.
    std::int64_t Capacity() const;
    // The longest value any BLOB file can hold: blocks up to the last offset
    // one may take, and a length the first block can state.
    std::int64_t MaxValueLength() const;
    // Whether that many more blocks can still be had: new ones before the last
    // offset, then those of the free list (walked only as far as needed).
    bool HasRoomFor(TableFileCursor* cursor, std::int64_t blocks);

    // err::WrongVersion for another version, err::HeaderCorrupt for a next-block offset or
    // free-list head that names no block.
    void VerifyHeader();
    // Cuts a partial last block and starts the free list and the next-block
    // offset afresh from the file's length.
    void RepairHeader(TableFileCursor* cursor);

    int CacheSize() const { return store_.Cache().Capacity(); }
    int CachedBlockCount() const { return store_.Cache().Size(); }
    int ReadAheadLimit() const { return readAheadLimit_; }
    const FileTransferCounts& Counts() const { return store_.Counts(); }
    TableFileOwner* Owner() const { return store_.Owner(); }
    // The table the engine errors name.
    const std::string& ErrorName() const { return store_.ErrorName(); }

  private:
    // Fetches, pinned, the block a chain link names when it may follow in the
    // chain; otherwise nullptr with the fault's log line in fault. Without
    // force a block of another value is not claimed, only released.
    TBlock* FetchChainLink(TableFileCursor* cursor, std::int32_t link, int readAhead,
                           std::int32_t blobId, bool force, const BlockSet& walked,
                           std::string_view& fault, bool stopAtOtherChain = false);
    void SetUpCache();
    TBlock* FetchBlock(TableFileCursor* cursor, std::uint32_t offset, int count, bool readAhead);
    bool ForceFlush() const { return store_.ForceFlush(); }
    void MarkHeaderChanged() { header_.SetChanged(true); }
    [[noreturn]] void Fail(EngineErrorCode code) const;

    UnitStore<TBlock, TBlobFile> store_;
    BlobFileHeader header_;
    std::uint16_t blockSize_ = kDefaultBlockSize;
    bool encrypted_ = false;
    int readAheadLimit_ = 0;
};

// Holds one pin of a block and gives it back when it goes.
class BlockPin {
  public:
    BlockPin(TBlobFile& file, TBlock* block) : file_(&file), block_(block) {}
    ~BlockPin() { file_->ReleaseBlock(block_); }
    BlockPin(const BlockPin&) = delete;
    BlockPin& operator=(const BlockPin&) = delete;

    TBlock* get() const { return block_; }
    TBlock* operator->() const { return block_; }
    TBlock& operator*() const { return *block_; }
    // Gives the pin back now and holds the next block's pin.
    void Reset(TBlock* block) {
        file_->ReleaseBlock(block_);
        block_ = block;
    }
    // Hands the pin to someone else.
    TBlock* Release() {
        TBlock* block = block_;
        block_ = nullptr;
        return block;
    }

  private:
    TBlobFile* file_;
    TBlock* block_;
};

}  // namespace lks::tablestore

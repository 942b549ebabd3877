/*
 * Manages the blocks of a BLOB file: value chains linked by offsets, a free list threaded through
 * the same links, and a header holding the list's head, the offset of the next new block and a
 * change counter. GetBlock finds a block in the cache, reads it or extends the file, and returns
 * it pinned, so the caller has to release it. A null answer means the fetch must be started again.
 * AllocateBlock takes from the free list before extending the file, and FreeChain returns a
 * chain's blocks to that list. Header changes stay in memory until WriteHeader stores them.
 */
#include "tablestore/blob_file.h"

#include "tablestore/scrambler.h"
#include "tablestore/table_locks.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string>

namespace lks::tablestore {
namespace {

bool InRepair(const TableFileCursor* cursor) {
    return cursor != nullptr && cursor->RepairMode();
}

void Log(TableFileCursor* cursor, std::string_view fault, std::uint32_t recordNumber,
         bool verifyOnly) {
    // Without a cursor there is nowhere to log, so the message is dropped.
    if (cursor == nullptr) return;
    cursor->LogRepair(std::string(fault) + " in BLOB file for physical record # " +
                      std::to_string(recordNumber) +
                      (verifyOnly ? ", error not fixed" : ", error fixed"));
}

constexpr std::string_view kInvalidOffset = "Invalid BLOB offset";
constexpr std::string_view kInvalidPointer = "Invalid intra-block pointer";
constexpr std::string_view kRecursivePointer = "Recursive intra-block pointer";
constexpr std::string_view kOtherChain = "BLOB chain linked into another BLOB, linked blocks left";
constexpr std::string_view kBeyondLength =
    "BLOB chain longer than its length, blocks beyond it left";

// Rounds up: with a 494-byte payload, 494 bytes need 1 block and 495 need 2. A length of zero or
// less gives 0, which FreeChain raises to 1 because the first block exists anyway.
int BlocksFor(std::int64_t length, std::size_t payload) {
    if (length <= 0) return 0;
    return static_cast<int>((length + static_cast<std::int64_t>(payload) - 1) /
                            static_cast<std::int64_t>(payload));
}

}  // namespace

TBlobFile::TBlobFile(TableFileOwner* owner, FileKind kind)
    : TFileHandler(kind), store_(*this, err::BlobBuffersCorrupt, 4) {
    store_.SetOwner(owner);
    SetUpCache();
}

TBlobFile::~TBlobFile() {
    try {
        // An engine error must not leave the destructor, since that would end the program.
        Close();
    } catch (const ELksEngineError&) {
        // The handle goes with the base object.
    }
}

void TBlobFile::Fail(EngineErrorCode code) const {
    SignalEngineError(code, ErrorName());
}

void TBlobFile::SetBlockSize(std::uint16_t size) {
    blockSize_ = size == 0 ? kDefaultBlockSize : size;
    // The cache geometry, its capacity and the read-ahead limit all derive from the block size, so
    // they are worked out again.
    SetUpCache();
}

void TBlobFile::SetUpCache() {
    // A size with no room for payload is passed over here without an error; Open and CreateFile
    // refuse it.
    if (blockSize_ <= block_layout::kHeaderSize) return;
    UnitGeometry geometry;
    geometry.origin = kFirstBlock;
    geometry.first = static_cast<std::uint32_t>(kFirstBlock);
    geometry.step = blockSize_;
    geometry.bytes = blockSize_;
    store_.SetGeometry(geometry);
    store_.Cache().SetCapacity(std::min(kCacheBytes / blockSize_, kMaxCachedBlocks));
    readAheadLimit_ = kReadAheadBytes / blockSize_;
}

void TBlobFile::Open() {
    if (Opened()) return;
    TFileHandler::Open();
    try {
        if (blockSize_ <= block_layout::kHeaderSize) Fail(err::HeaderCorrupt);
        // Blocks cached from an earlier opening must not answer for the file as it is now.
        store_.Drop();
        SetUpCache();
        ReadHeader();
    } catch (...) {
        // The base class closes the handle, so a failed Open does not leave the file open behind
        // the exception.
        TFileHandler::Close();
        throw;
    }
}

void TBlobFile::Close() {
    store_.Drop();
    TFileHandler::Close();
}

void TBlobFile::CreateFile() {
    if (blockSize_ <= block_layout::kHeaderSize) Fail(err::BlobFieldsOrBlockSize);
    TFileHandler::CreateFile();
    store_.Drop();
    SetUpCache();
    // The new header exists in memory only and is marked changed; WriteHeader has to put it into
    // the file.
    header_.Zero();
    header_.SetVersion(BlobFileHeader::kFormatVersion);
    header_.SetFreeListHead(0);
    header_.SetNextBlockOffset(static_cast<std::int32_t>(kFirstBlock));
    MarkHeaderChanged();
}

void TBlobFile::ReadHeader() {
    BlobFileHeader fresh;
    // A repair rebuilds a header cut short from the blocks the file holds.
    if (Repairing() && GetSize() < static_cast<std::int64_t>(fresh.Bytes().size())) {
        // RepairHeader later gives this blank header its fields from the file's size.
        header_ = fresh;
        header_.SetChanged(false);
        return;
    }
    store_.ReadBytes(0, fresh.Bytes());
    if (encrypted_) UnscrambleBytes(fresh.Bytes(), kDataSeeds);
    header_ = fresh;
    header_.SetChanged(false);
}

bool TBlobFile::ReloadHeaderIfChanged() {
    BlobFileHeader fresh;
    store_.ReadBytes(0, fresh.Bytes());
    if (encrypted_) UnscrambleBytes(fresh.Bytes(), kDataSeeds);
    // Tests for a different counter, not a higher one. On a difference the header in memory is
    // replaced, with any change not yet written, and true tells the caller that cached blocks may
    // be stale; they are not dropped here.
    if (fresh.ChangeCounter() == header_.ChangeCounter()) return false;
    header_ = fresh;
    header_.SetChanged(false);
    return true;
}

void TBlobFile::WriteHeader(bool force, bool flush) {
    if (!force && !header_.Changed()) return;
    // The counter rises with each header written, which is how ReloadHeaderIfChanged in another
    // user's copy notices the change.
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    // A copy is scrambled, so header_ stays readable for the code that goes on using it.
    BlobFileHeader image = header_;
    if (encrypted_) ScrambleBytes(image.Bytes(), kDataSeeds);
    store_.WriteBytes(0, image.Bytes());
    if (flush || ForceFlush()) Flush();
    store_.MarkWritten();
    // Cleared last: if writing throws, the header still counts as changed.
    header_.SetChanged(false);
}

void TBlobFile::MarkChanged() {
    // Raises the counter in memory only. The next WriteHeader raises it again, so a counter of 7
    // reaches the file as 9.
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    MarkHeaderChanged();
    store_.MarkWritten();
}

void TBlobFile::Empty() {
    {
        // The guard spans both calls because Truncate cuts at the position Seek has set.
        FileLockGuard lock(*this);
        Seek(kFirstBlock, SeekOrigin::Begin);
        Truncate();
    }
    if (ForceFlush()) Flush();
    // Unlike CreateFile, this does not zero the header: the change counter runs on, so other users
    // can still tell that the table changed.
    header_.SetVersion(BlobFileHeader::kFormatVersion);
    header_.SetNextBlockOffset(static_cast<std::int32_t>(kFirstBlock));
    header_.SetFreeListHead(0);
    MarkHeaderChanged();
}

bool TBlobFile::IsBlockOffset(std::int64_t offset) const {
    // Links read from a block are checked here before use. With 512-byte blocks, kFirstBlock +
    // 1024 passes once the file has three blocks, kFirstBlock + 1000 never does. NextBlockOffset
    // itself fails, as no block is there yet.
    return offset >= kFirstBlock && offset < header_.NextBlockOffset() &&
           (offset - kFirstBlock) % blockSize_ == 0;
}

std::int64_t TBlobFile::Capacity() const {
    // A next offset below the first block counts as no blocks. Free blocks are included, so the
    // result is an upper bound for a stored value.
    const std::int64_t blocks =
        std::max<std::int64_t>(header_.NextBlockOffset() - kFirstBlock, 0) / blockSize_;
    return blocks * static_cast<std::int64_t>(GetPayloadSize());
}

std::int64_t TBlobFile::MaxValueLength() const {
    // The added 1 is the block that starts exactly at the highest allowed offset. The result is
    // capped at 32 signed bits because a block's total length field is an int32.
    const std::int64_t blocks = (kMaxBlockOffset - kFirstBlock) / blockSize_ + 1;
    return std::min<std::int64_t>(blocks * static_cast<std::int64_t>(GetPayloadSize()),
                                  std::numeric_limits<std::int32_t>::max());
}

bool TBlobFile::HasRoomFor(TableFileCursor* cursor, std::int64_t blocks) {
    const std::int64_t next = header_.NextBlockOffset();
    // What the file can still grow by comes off first, so the free list is read only for the
    // remainder: of 10 blocks with room for 8 new ones, the list must supply 2.
    blocks -= std::max<std::int64_t>((kMaxBlockOffset - next) / blockSize_ + 1, 0);
    BlockSet walked = NewBlockSet();
    for (std::int32_t link = header_.FreeListHead(); blocks > 0 && link != 0; --blocks) {
        // A list that leaves the file or runs in a circle ends here.
        if (!IsBlockOffset(link) || !walked.insert(static_cast<std::uint32_t>(link))) break;
        TBlock* block = nullptr;
        while ((block = GetBlock(cursor, static_cast<std::uint32_t>(link), 1, false)) == nullptr) {
        }
        link = block->Next();
        // Only the link was needed; without the release, each free block walked would stay pinned.
        ReleaseBlock(block);
    }
    return blocks <= 0;
}

TBlock* TBlobFile::GetBlock(TableFileCursor* cursor, std::uint32_t offset, int count,
                            bool readAhead) {
    if (offset == 0) Fail(err::BlobBuffersCorrupt);
    const std::int64_t next = header_.NextBlockOffset();
    // The offset just past the last block asks for a new one: it gets a cache slot without a read,
    // and the header moves on by one block.
    if (static_cast<std::int64_t>(offset) == next) {
        if (next > kMaxBlockOffset) Fail(err::TableFull);
        TBlock* block = store_.TakeSlot(offset);
        block->Pin();
        header_.SetNextBlockOffset(static_cast<std::int32_t>(next + blockSize_));
        MarkHeaderChanged();
        return block;
    }
    TBlock* block = store_.Cache().Find(offset);
    if (block == nullptr) {
        if (!IsBlockOffset(offset)) Fail(err::BlobBuffersCorrupt);
        const TableFileOwner* owner = Owner();
        // Only a cache miss gets this far. When the cursor's call answers true, nothing has been
        // read or pinned and the caller must retry; strict change detection or a missing cursor
        // skips the step.
        if (cursor != nullptr && !(owner != nullptr && owner->StrictChangeDetection()) &&
            cursor->LockOperationForFetch())
            return nullptr;
        int run = 1;
        if (readAhead) {
            const std::int64_t left = (next - offset) / blockSize_;
            // The smallest of the limit, the caller's count and the blocks left wins: 16, 10 and 3
            // give 3. The limit is 0 when a block is larger than the read-ahead size, hence the
            // minimum of 1 below.
            run = static_cast<int>(std::min<std::int64_t>({readAheadLimit_, count, left}));
            run = std::max(run, 1);
        }
        store_.ReadRun(offset, run, offset, static_cast<std::uint32_t>(next));
        block = store_.Cache().Find(offset);
    }
    if (block == nullptr || block->Offset() != offset) Fail(err::BlobBuffersCorrupt);
    block->Pin();
    return block;
}

TBlock* TBlobFile::FetchBlock(TableFileCursor* cursor, std::uint32_t offset, int count,
                              bool readAhead) {
    // A fetch that found the table changed is tried again on the fresh caches.
    TBlock* block = nullptr;
    while ((block = GetBlock(cursor, offset, count, readAhead)) == nullptr) {
    }
    return block;
}

void TBlobFile::ReleaseBlock(TBlock* block) {
    if (block != nullptr) block->Unpin();
}

TBlock* TBlobFile::AllocateBlock(TableFileCursor* cursor) {
    const std::int32_t head = header_.FreeListHead();
    std::uint32_t offset = static_cast<std::uint32_t>(header_.NextBlockOffset());
    if (head != 0) {
        if (!IsBlockOffset(head)) Fail(err::BlobBuffersCorrupt);
        offset = static_cast<std::uint32_t>(head);
    }
    TBlock* block = GetBlock(cursor, offset, 1, false);
    // Nothing has been taken from the free list yet, so the caller can simply call again.
    if (block == nullptr) return nullptr;
    // The link has to be read before Clear zeroes it, or the rest of the free list would be lost.
    if (head != 0) header_.SetFreeListHead(block->Next());
    block->Clear();
    MarkHeaderChanged();
    return block;
}

void TBlobFile::FreeBlock(TBlock& block) {
    assert(block.Pinned());
    // Puts the block at the head of the free list, so the last one freed is the first reused. This
    // overwrites the chain link: a caller walking a chain must fetch the next block first. The pin
    // stays with the caller.
    block.SetNext(header_.FreeListHead());
    header_.SetFreeListHead(static_cast<std::int32_t>(block.Offset()));
    MarkHeaderChanged();
}

void TBlobFile::FreeChain(TableFileCursor* cursor, bool verifyOnly, bool force,
                          std::uint32_t recordNumber, std::int32_t blobId,
                          std::int32_t& firstBlock) {
    if (firstBlock == 0) return;
    const bool repair = InRepair(cursor);
    if (!IsBlockOffset(firstBlock)) {
        if (!repair) Fail(err::BlobBuffersCorrupt);
        Log(cursor, kInvalidOffset, recordNumber, verifyOnly);
        if (!verifyOnly) firstBlock = 0;
        return;
    }
    BlockPin block(*this, FetchBlock(cursor, static_cast<std::uint32_t>(firstBlock), 1, false));
    // A first block with another BLOB ID is a fault unless the free is forced; then it is
    // relabelled and freed as part of this value.
    if (block->BlobId() != blobId) {
        if (!force) {
            if (!repair) Fail(err::BlobBuffersCorrupt);
            Log(cursor, kInvalidOffset, recordNumber, verifyOnly);
            if (!verifyOnly) firstBlock = 0;
            return;
        }
        block->SetBlobId(blobId);
    }
    const int count = std::max(BlocksFor(block->TotalLength(), GetPayloadSize()), 1);
    // Release passes the pin on to FreeChainFrom, which gives it up when it ends.
    FreeChainFrom(cursor, verifyOnly, force, recordNumber, blobId, count, block.Release());
    firstBlock = 0;
}

void TBlobFile::FreeChainFrom(TableFileCursor* cursor, bool verifyOnly, bool force,
                              std::uint32_t recordNumber, std::int32_t blobId, int count,
                              TBlock* block, const BlockSet* keep) {
    const bool repair = InRepair(cursor);
    if (!repair && !verifyOnly) {
        // A fault raised half-way would leave part of the chain freed and the
        // rest still linked to it: walk it once without freeing first.
        block->Pin();
        // The inner call does not recurse again, as verifyOnly is true, and it uses up one pin;
        // the extra pin keeps the block held for the real pass.
        FreeChainFrom(cursor, true, force, recordNumber, blobId, count, block, keep);
    }
    BlockPin current(*this, block);
    // Blocks in keep count as already walked, so a chain that leads back into them is a fault.
    // TBlobBuffer::Save passes the blocks it has just written.
    BlockSet walked = keep != nullptr ? *keep : NewBlockSet();
    walked.insert(current->Offset());
    int ahead = std::max(count - 1, 1);
    // A forced free outside a repair frees no more blocks than the length
    // needs and none of another value's chain: what it leaves is logged.
    const bool bounded = force && !repair;
    int left = std::max(count, 1);
    const auto leave = [&](std::string_view line) {
        // Silent in the walk that frees nothing, so the line is logged once and not twice.
        if (!verifyOnly) Log(cursor, line, recordNumber, false);
    };
    // Outside a repair a fault is raised; in one it is logged, the current
    // block's link is cut (unless verify only) and the walk ends.
    const auto fault = [&](std::string_view line) {
        if (!repair) Fail(err::BlobBuffersCorrupt);
        Log(cursor, line, recordNumber, verifyOnly);
        if (!verifyOnly) current->SetNext(0);
    };
    while (current->Next() != 0) {
        // The current block counts too. With a count of 3, left goes to 2, 1 and then 0 at the
        // third block, which ends the walk; that block is freed after the loop.
        if (bounded && --left <= 0) {
            leave(kBeyondLength);
            break;
        }
        std::string_view line;
        TBlock* next =
            FetchChainLink(cursor, current->Next(), ahead, blobId, force, walked, line, bounded);
        // Reaching another value's chain is not a fault: the walk stops, and the current block is
        // still freed below.
        if (next == nullptr && line == kOtherChain) {
            leave(line);
            break;
        }
        if (next == nullptr) {
            fault(line);
            break;
        }
        ahead = std::max(ahead - 1, 1);
        // The next block is already in hand, since freeing overwrites the current link, and the
        // current one is still pinned, as FreeBlock demands.
        if (!verifyOnly) FreeBlock(*current);
        walked.insert(next->Offset());
        current.Reset(next);
    }
    // The last block reached is freed here, whether the chain ended or the walk was stopped early.
    if (!verifyOnly) FreeBlock(*current);
}

TBlock* TBlobFile::FetchChainLink(TableFileCursor* cursor, std::int32_t link, int readAhead,
                                  std::int32_t blobId, bool force, const BlockSet& walked,
                                  std::string_view& fault, bool stopAtOtherChain) {
    // Must come before the fetch: GetBlock would raise its own error for a bad offset, and would
    // extend the file for a link equal to NextBlockOffset.
    if (!IsBlockOffset(link)) {
        fault = kInvalidPointer;
        return nullptr;
    }
    if (walked.contains(static_cast<std::uint32_t>(link))) {
        fault = kRecursivePointer;
        return nullptr;
    }
    BlockPin next(*this, FetchBlock(cursor, static_cast<std::uint32_t>(link), readAhead, true));
    // The fetch added one pin, so a higher count means the block is already held elsewhere.
    if (next->Pins() > 1) {
        fault = kRecursivePointer;
        return nullptr;
    }
    if (next->BlobId() != blobId) {
        if (!force) {
            fault = kInvalidPointer;
            return nullptr;
        }
        // The first block of another value (it carries the value's length)
        // is never claimed.
        if (stopAtOtherChain && next->TotalLength() != 0) {
            fault = kOtherChain;
            return nullptr;
        }
        next->SetBlobId(blobId);
    }
    // Hands the pin to the caller; on the early returns above, BlockPin lets it go.
    return next.Release();
}

bool TBlobFile::WriteChangedBlocks(bool flush) {
    return store_.WriteChanged(flush);
}

void TBlobFile::DropBlocks() {
    store_.Drop();
}

void TBlobFile::TrimBlocks() {
    store_.Trim();
}

bool TBlobFile::LockWriteRange() {
    // The qualifier is needed: inside the class the plain name finds this member and not the free
    // function.
    return tablestore::LockWriteRange(*this);
}

bool TBlobFile::UnlockWriteRange() {
    return tablestore::UnlockWriteRange(*this);
}

bool TBlobFile::LockReadSlot(std::uint16_t& slot) {
    return tablestore::LockReadSlot(*this, slot);
}

bool TBlobFile::UnlockReadSlot(std::uint16_t slot) {
    return tablestore::UnlockReadSlot(*this, slot);
}

void TBlobFile::VerifyHeader() {
    if (header_.Version() != BlobFileHeader::kFormatVersion) Fail(err::WrongVersion);
    const std::int64_t next = header_.NextBlockOffset();
    if (next < kFirstBlock || (next - kFirstBlock) % blockSize_ != 0) Fail(err::HeaderCorrupt);
    const std::int32_t head = header_.FreeListHead();
    // Checked after the next offset, because IsBlockOffset relies on it as its upper bound.
    if (head != 0 && !IsBlockOffset(head)) Fail(err::HeaderCorrupt);
}

void TBlobFile::RepairHeader(TableFileCursor* cursor) {
    std::int64_t size = GetSize();
    if (size > kFirstBlock && (size - kFirstBlock) % blockSize_ != 0) {
        if (cursor != nullptr)
            cursor->LogRepair("BLOB blocks not aligned on even block size boundaries, error fixed");
        // Rounds down to whole blocks: with 512-byte blocks, 1300 bytes after the first offset
        // become 1024, and the last 276 are cut off.
        size = kFirstBlock + (size - kFirstBlock) / blockSize_ * blockSize_;
        {
            FileLockGuard lock(*this);
            Seek(size, SeekOrigin::Begin);
            Truncate();
        }
        if (ForceFlush()) Flush();
    }
    header_.SetVersion(BlobFileHeader::kFormatVersion);
    // The list is emptied, not rebuilt: its blocks stay in the file but cannot be allocated until
    // they are freed again.
    header_.SetFreeListHead(0);
    // A file that ends before the first block's offset still gets that offset, which stands for no
    // blocks.
    header_.SetNextBlockOffset(static_cast<std::int32_t>(std::max(size, kFirstBlock)));
    MarkHeaderChanged();
}

}  // namespace lks::tablestore

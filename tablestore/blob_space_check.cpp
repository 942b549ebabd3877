/*
 * Works out which blocks of a BLOB file belong to record values and, from what is left, checks the
 * free list. One flag per block is shared by the whole run, and the first value to claim a block
 * keeps it. ClaimReadable takes chains that read back whole; MendChain cuts or corrects a damaged
 * chain and claims what remains; Release gives a chain's claims back. CheckFreeList must come
 * last, since it treats each unclaimed block as free. With verifyOnly_ set, faults are logged but
 * neither blocks nor header are changed.
 */
#include "tablestore/blob_space_check.h"

#include "tablestore/engine_error.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace lks::tablestore {
namespace {

constexpr std::string_view kInvalidOffset = "Invalid BLOB offset";
constexpr std::string_view kInvalidPointer = "Invalid intra-block pointer";
constexpr std::string_view kRecursivePointer = "Recursive intra-block pointer";
constexpr std::string_view kInvalidBlockSize = "Invalid block size";
constexpr std::string_view kSizeMismatch = "BLOB size mismatch";

// Rounds up: with a payload of 500, 1000 bytes take 2 blocks and 1001 take 3. A length of zero or
// less still gives 1, which Fetch treats as no read ahead; MendChain gets there when a chain runs
// past its stated length.
int BlocksFor(std::int64_t length, std::size_t payload) {
    if (length <= 0) return 1;
    return static_cast<int>((length + static_cast<std::int64_t>(payload) - 1) /
                            static_cast<std::int64_t>(payload));
}

}  // namespace

BlobSpaceCheck::BlobSpaceCheck(TBlobFile& file, TableFileCursor& cursor, bool verifyOnly,
                               std::int32_t oldFreeListHead)
    : file_(file), cursor_(cursor), verifyOnly_(verifyOnly), oldFreeListHead_(oldFreeListHead) {
    // The flags are sized once, so the next-block offset must not grow during the check. With
    // 512-byte blocks and a next-block offset of 2048 there are 3; an offset inside the header
    // gives none.
    const std::int64_t blocks =
        std::max<std::int64_t>(file_.GetNextBlockOffset() - TBlobFile::kFirstBlock, 0) /
        file_.GetBlockSize();
    claimed_.assign(static_cast<std::size_t>(blocks), false);
}

// The offset must have passed IsBlockOffset, as nothing here checks the range. With 512-byte
// blocks, offset 1536 is index 2.
std::size_t BlobSpaceCheck::BlockIndex(std::uint32_t offset) const {
    return static_cast<std::size_t>((offset - TBlobFile::kFirstBlock) / file_.GetBlockSize());
}

// Claiming twice counts once, so claimedCount_ stays equal to the number of set flags, which
// CheckFreeList subtracts from the total.
void BlobSpaceCheck::Claim(std::uint32_t offset) {
    const std::size_t at = BlockIndex(offset);
    if (claimed_[at]) return;
    claimed_[at] = true;
    ++claimedCount_;
}

void BlobSpaceCheck::Unclaim(std::uint32_t offset) {
    const std::size_t at = BlockIndex(offset);
    if (!claimed_[at]) return;
    claimed_[at] = false;
    --claimedCount_;
}

// Stops at the first link that names no block or an unclaimed one. The blocks are counted in
// released_ so that CheckFreeList does not report them as missing from the old list.
void BlobSpaceCheck::Release(std::int32_t firstBlock) {
    std::unordered_set<std::uint32_t> walked;
    try {
        for (std::int32_t link = firstBlock; file_.IsBlockOffset(link);) {
            const auto offset = static_cast<std::uint32_t>(link);
            if (!IsClaimed(offset) || !walked.insert(offset).second) break;
            // Unclaimed before the fetch, so a block that cannot be read is still given back,
            // while those behind it stay claimed.
            Unclaim(offset);
            ++released_;
            BlockPin block(file_, Fetch(offset));
            link = block->Next();
        }
    } catch (const ELksEngineError&) {
        // What is left stays claimed.
    }
}

TBlock* BlobSpaceCheck::Fetch(std::uint32_t offset, int readAhead) {
    // Without a cursor the fetch never asks to start again.
    return file_.GetBlock(nullptr, offset, readAhead, readAhead > 1);
}

void BlobSpaceCheck::Log(std::string_view fault, std::uint32_t recordNumber) {
    cursor_.LogRepair(std::string(fault) + " in BLOB file for physical record # " +
                      std::to_string(recordNumber) +
                      (verifyOnly_ ? ", error not fixed" : ", error fixed"));
}

// Follows the chain as a reader would, changing nothing, and returns its offsets in order. It
// gives nullopt when a block is claimed already, carries another BLOB ID or leaves the value
// short. A value of length zero yields just its first block.
std::optional<std::vector<std::uint32_t>> BlobSpaceCheck::ReadableChain(std::int32_t blobId,
                                                                        std::int32_t firstBlock) {
    if (!file_.IsBlockOffset(firstBlock)) return std::nullopt;
    const auto first = static_cast<std::uint32_t>(firstBlock);
    if (IsClaimed(first)) return std::nullopt;
    BlockPin block(file_, Fetch(first));
    if (block->BlobId() != blobId) return std::nullopt;
    const std::int64_t length = block->TotalLength();
    // A damaged length is refused before it can steer the walk or the read ahead.
    if (length < 0 || length > file_.Capacity()) return std::nullopt;
    const std::size_t payload = file_.GetPayloadSize();
    std::vector<std::uint32_t> chain{first};
    std::unordered_set<std::uint32_t> walked{first};
    std::int64_t copied = 0;
    while (copied < length) {
        if (block->BlobId() != blobId) return std::nullopt;
        const auto wanted =
            std::min<std::int64_t>(static_cast<std::int64_t>(payload), length - copied);
        const auto got =
            std::min<std::int64_t>(wanted, std::min<std::size_t>(block->BytesUsed(), payload));
        copied += got;
        if (got < wanted || block->Next() == 0) break;
        if (copied == length) return std::nullopt;
        const std::int32_t link = block->Next();
        if (!file_.IsBlockOffset(link)) return std::nullopt;
        const auto next = static_cast<std::uint32_t>(link);
        if (walked.contains(next) || IsClaimed(next)) return std::nullopt;
        block.Reset(Fetch(next, BlocksFor(length - copied, payload)));
        walked.insert(next);
        chain.push_back(next);
    }
    if (copied < length) return std::nullopt;
    return chain;
}

// False leaves the claims untouched, so MendChain can still take the value. After true it must not
// be called for the same value: it would find the first block claimed and drop the reference.
bool BlobSpaceCheck::ClaimReadable(std::uint32_t recordNumber, std::int32_t blobId,
                                   std::int32_t firstBlock) {
    std::optional<std::vector<std::uint32_t>> chain;
    try {
        chain = ReadableChain(blobId, firstBlock);
    } catch (const ELksEngineError&) {
        return false;
    }
    if (!chain) return false;
    for (std::uint32_t offset : *chain) Claim(offset);
    // The header fields a reader passes over: bytes in use beyond what the value
    // needs, the backward links, a link on from a value's last block.
    const std::size_t payload = file_.GetPayloadSize();
    BlockPin first(file_, Fetch(chain->front()));
    std::int64_t left = first->TotalLength();
    bool sizeFault = false;
    bool linkFault = false;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < chain->size(); ++i) {
        BlockPin block(file_, Fetch((*chain)[i]));
        // A value of 1200 bytes with a payload of 500 needs 500, 500 and 200. ReadableChain has
        // made sure that no block holds less, so a difference here is always an excess.
        const auto needed = static_cast<std::uint16_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(payload)));
        left -= needed;
        const bool last = i + 1 == chain->size();
        if (block->BytesUsed() != needed) {
            sizeFault = true;
            if (!verifyOnly_) block->SetBytesUsed(needed);
        }
        if (last && block->Next() != 0) {
            linkFault = true;
            if (!verifyOnly_) block->SetNext(0);
        }
        // Backward links are put right without a log line, here and in MendChain.
        if (!verifyOnly_ && block->Previous() != static_cast<std::int32_t>(previous))
            block->SetPrevious(static_cast<std::int32_t>(previous));
        previous = block->Offset();
    }
    if (sizeFault) Log(kInvalidBlockSize, recordNumber);
    if (linkFault) Log(kInvalidPointer, recordNumber);
    return true;
}

// Keeps the longest sound start of the chain. Without force a block of another BLOB ID ends it, or
// drops the reference if it is the first; with force the block is taken over and given this ID.
void BlobSpaceCheck::MendChain(std::uint32_t recordNumber, std::int32_t blobId, bool force,
                               std::int32_t& firstBlock) {
    const auto dropReference = [&] {
        Log(kInvalidOffset, recordNumber);
        if (!verifyOnly_) firstBlock = 0;
    };
    if (!file_.IsBlockOffset(firstBlock) || IsClaimed(static_cast<std::uint32_t>(firstBlock))) {
        dropReference();
        return;
    }
    BlockPin first(file_, Fetch(static_cast<std::uint32_t>(firstBlock)));
    if (first->BlobId() != blobId) {
        if (!force) {
            dropReference();
            return;
        }
        if (!verifyOnly_) first->SetBlobId(blobId);
    }
    if (!verifyOnly_ && first->Previous() != 0) first->SetPrevious(0);
    const std::int64_t total = first->TotalLength();
    const std::size_t payload = file_.GetPayloadSize();
    // A second pin on the same block, because current gives its pin back on moving on while first
    // is needed until the total length is set.
    first->Pin();
    BlockPin current(file_, first.get());
    std::unordered_set<std::uint32_t> walked{current->Offset()};
    // Cuts the chain behind the block the walk has reached. Blocks beyond the cut are not claimed
    // here, so they go to the free list unless another value claims them.
    const auto fault = [&](std::string_view line) {
        Log(line, recordNumber);
        if (!verifyOnly_) current->SetNext(0);
    };
    std::int64_t sum = 0;
    while (true) {
        if (current->BytesUsed() > payload && !verifyOnly_)
            current->SetBytesUsed(static_cast<std::uint16_t>(payload));
        sum += std::min<std::size_t>(current->BytesUsed(), payload);
        if (current->Next() == 0) break;
        // A block with a successor is full.
        if (current->BytesUsed() < payload) {
            fault(kInvalidBlockSize);
            break;
        }
        const std::int32_t link = current->Next();
        if (!file_.IsBlockOffset(link)) {
            fault(kInvalidPointer);
            break;
        }
        const auto offset = static_cast<std::uint32_t>(link);
        // Blocks of this chain are claimed only at the end, so walked catches a loop and the
        // claims catch a block of another value.
        if (walked.contains(offset) || IsClaimed(offset)) {
            fault(kRecursivePointer);
            break;
        }
        BlockPin next(file_, Fetch(offset, BlocksFor(total - sum, payload)));
        if (next->BlobId() != blobId) {
            if (!force) {
                fault(kInvalidPointer);
                break;
            }
            if (!verifyOnly_) next->SetBlobId(blobId);
        }
        if (!verifyOnly_) next->SetPrevious(static_cast<std::int32_t>(current->Offset()));
        walked.insert(offset);
        // Takes over the pin of next; on the breaks above, next gives it back itself.
        current.Reset(next.Release());
    }
    if (sum != total) {
        Log(kSizeMismatch, recordNumber);
        if (!verifyOnly_) first->SetTotalLength(static_cast<std::int32_t>(sum));
    }
    for (std::uint32_t offset : walked) Claim(offset);
}

// Compares the old free list with the unclaimed blocks, and in a repair sets the header's list
// head.
void BlobSpaceCheck::CheckFreeList() {
    // The old list, as far as it holds unclaimed blocks, each once.
    std::vector<bool> listed(claimed_.size(), false);
    std::size_t listedCount = 0;
    bool broken = false;
    try {
        for (std::int32_t link = oldFreeListHead_; link != 0;) {
            if (!file_.IsBlockOffset(link)) {
                broken = true;
                break;
            }
            const auto offset = static_cast<std::uint32_t>(link);
            const std::size_t at = BlockIndex(offset);
            // Each step must flag a new block, which also ends the walk on a list that loops.
            if (claimed_[at] || listed[at]) {
                broken = true;
                break;
            }
            listed[at] = true;
            ++listedCount;
            BlockPin block(file_, Fetch(offset));
            link = block->Next();
        }
    } catch (const ELksEngineError&) {
        broken = true;
    }
    // With 10 blocks, 6 claimed, 1 released and 2 listed, 4 are unused and 1 is reported missing.
    const std::size_t unused = claimed_.size() - claimedCount_;
    const std::string outcome = verifyOnly_ ? ", error not fixed" : ", error fixed";
    if (broken)
        cursor_.LogRepair("Invalid free block list in BLOB file" + outcome);
    else if (listedCount + released_ != unused)
        cursor_.LogRepair(std::to_string(unused - listedCount - released_) +
                          " unused blocks not in free block list of BLOB file" + outcome);
    // A repair has already cleared the head; it puts back the list, rebuilt
    // when it was damaged or missed blocks, or when the repair gave back blocks.
    if (verifyOnly_) return;
    // Released blocks that are not on the old list make listedCount fall short, so the list is
    // rebuilt even when nothing was logged.
    if (!broken && listedCount == unused) {
        file_.SetFreeListHead(oldFreeListHead_);
        return;
    }
    std::int32_t head = 0;
    // Going backwards makes the list ascend by offset. With 512-byte blocks 1 and 3 free, 2048
    // links to 0, 1024 links to 2048, and the head is 1024.
    for (std::size_t i = claimed_.size(); i-- > 0;) {
        if (claimed_[i]) continue;
        const auto offset =
            static_cast<std::uint32_t>(TBlobFile::kFirstBlock + i * file_.GetBlockSize());
        BlockPin block(file_, Fetch(offset));
        // A block that already links correctly is not touched.
        if (block->Next() != head) block->SetNext(head);
        head = static_cast<std::int32_t>(offset);
    }
    // Set last, once the blocks link on; 0 when no block is free.
    file_.SetFreeListHead(head);
}

}  // namespace lks::tablestore

#include "tablestore/blob_buffer.h"

#include "tablestore/engine_error.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lks::tablestore {
namespace {

int BlocksFor(std::int64_t length, std::size_t payload) {
    if (length <= 0) return 0;
    return static_cast<int>((length + static_cast<std::int64_t>(payload) - 1) /
                            static_cast<std::int64_t>(payload));
}

// Bytes moved between a long value's copy and its blocks at a time.
constexpr std::size_t kStageBytes = std::size_t{256} << 10;

}  // namespace

void TBlobBuffer::CheckLength(std::size_t length) const {
    // Refused before any memory is taken for it.
    if (static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(file_.MaxValueLength()))
        SignalEngineError(err::TableFull, file_.ErrorName());
}

void TBlobBuffer::FailCopy(bool writing) const {
    SignalEngineError(writing ? err::WriteError : err::ReadError, file_.ErrorName());
}

void TBlobBuffer::SetSize(std::size_t length) {
    if (length == data_.Size()) return;
    CheckLength(length);
    modified_ = true;
    if (!data_.Resize(length)) FailCopy(true);
}

void TBlobBuffer::Write(std::size_t offset, std::span<const std::byte> bytes) {
    if (offset > data_.Size() || bytes.size() > data_.Size() - offset) {
        if (offset > std::numeric_limits<std::size_t>::max() - bytes.size())
            SignalEngineError(err::TableFull, file_.ErrorName());
        CheckLength(offset + bytes.size());
    }
    modified_ = true;
    if (!data_.Write(offset, bytes)) FailCopy(true);
}

std::size_t TBlobBuffer::Read(std::size_t offset, std::span<std::byte> destination) const {
    const std::size_t wanted =
        offset >= data_.Size() ? 0 : std::min(destination.size(), data_.Size() - offset);
    const std::size_t count = data_.Read(offset, destination);
    if (count < wanted) FailCopy(false);
    return count;
}

void TBlobBuffer::Load() {
    if (firstBlock_ == 0) return;
    // A fetch that finds the table changed by another user starts again.
    while (!TryLoad()) {
    }
}

bool TBlobBuffer::TryLoad() {
    const std::string& name = file_.ErrorName();
    if (!file_.IsBlockOffset(firstBlock_)) SignalEngineError(err::BlobBuffersCorrupt, name);
    BlockPin block(file_, file_.GetBlock(cursor_, static_cast<std::uint32_t>(firstBlock_)));
    if (block.get() == nullptr) return false;
    if (block->BlobId() != blobId_) SignalEngineError(err::RecordChanged, name);
    const std::int64_t signedLength = block->TotalLength();
    if (signedLength < 0) SignalEngineError(err::BlobBuffersCorrupt, name);
    // More than the file's blocks can hold: the chain must end early.
    if (signedLength > file_.Capacity()) SignalEngineError(err::EndOfBlob, name);
    const auto length = static_cast<std::size_t>(signedLength);
    data_.Clear();

    // The blocks' bytes gather in a small buffer on their way into the copy.
    const std::size_t payload = file_.GetPayloadSize();
    // A value short enough to stay in memory is read straight into its copy.
    const bool inPlace = length <= BlobValueBytes::kInMemory;
    std::vector<std::byte> buffer;
    std::span<std::byte> stage;
    if (inPlace) {
        if (!data_.Resize(length)) FailCopy(true);
        stage = data_.MemoryBytes();
    } else {
        buffer.resize(std::max(kStageBytes, payload));
        stage = buffer;
    }
    std::size_t staged = 0;
    const auto unstage = [&](std::size_t at) {
        if (staged == 0 || inPlace) return;
        if (!data_.Write(at - staged, std::span(stage).first(staged))) FailCopy(true);
        staged = 0;
    };
    BlockSet walked = file_.NewBlockSet();
    walked.insert(block->Offset());
    std::size_t copied = 0;
    while (copied < length) {
        if (block->BlobId() != blobId_) SignalEngineError(err::RecordChanged, name);
        if (block->Pins() > 1) SignalEngineError(err::BlobBuffersCorrupt, name);
        const std::size_t wanted = std::min(payload, length - copied);
        if (stage.size() - staged < wanted) unstage(copied);
        const std::size_t got = block->ReadData(0, wanted, stage.subspan(staged, wanted));
        staged += got;
        copied += got;
        if (got < wanted || block->Next() == 0) break;
        // A chain that goes on past its length has a damaged length.
        if (copied == length) SignalEngineError(err::BlobBuffersCorrupt, name);
        const std::int32_t link = block->Next();
        if (!file_.IsBlockOffset(link) || walked.contains(static_cast<std::uint32_t>(link)))
            SignalEngineError(err::BlobBuffersCorrupt, name);
        const int needed = BlocksFor(static_cast<std::int64_t>(length - copied), payload);
        TBlock* next = file_.GetBlock(cursor_, static_cast<std::uint32_t>(link), needed, true);
        if (next == nullptr) return false;
        walked.insert(next->Offset());
        block.Reset(next);
    }
    unstage(copied);
    modified_ = false;
    if (copied < length) SignalEngineError(err::EndOfBlob, name);
    return true;
}

TBlock* TBlobBuffer::Fetch(std::uint32_t offset, int count, bool readAhead) {
    TBlock* block = nullptr;
    while ((block = file_.GetBlock(cursor_, offset, count, readAhead)) == nullptr) {
    }
    return block;
}

BlockSet TBlobBuffer::WalkOldChain(TBlock& first, int blocks) {
    const std::string& name = file_.ErrorName();
    BlockSet chain = file_.NewBlockSet();
    chain.insert(first.Offset());
    std::int32_t link = first.Next();
    for (int left = blocks - 1; link != 0 && left > 0; --left) {
        if (!file_.IsBlockOffset(link) || chain.contains(static_cast<std::uint32_t>(link)))
            SignalEngineError(err::BlobBuffersCorrupt, name);
        BlockPin next(file_, Fetch(static_cast<std::uint32_t>(link), left, true));
        // The first block of another value ends the old one.
        if (next->BlobId() != first.BlobId() && next->TotalLength() != 0) break;
        chain.insert(next->Offset());
        link = next->Next();
    }
    return chain;
}

void TBlobBuffer::Save() {
    const std::string& name = file_.ErrorName();
    const std::size_t payload = file_.GetPayloadSize();
    std::int64_t oldLength = 0;
    BlockPin block(file_, nullptr);
    // The blocks of the old value, walked before any of them changes so that
    // a damaged chain is refused with the old value intact.
    BlockSet oldChain = file_.NewBlockSet();
    if (firstBlock_ != 0) {
        if (!file_.IsBlockOffset(firstBlock_)) SignalEngineError(err::BlobBuffersCorrupt, name);
        block.Reset(Fetch(static_cast<std::uint32_t>(firstBlock_), 1, false));
        oldLength = block->TotalLength();
        oldChain = WalkOldChain(*block, std::max(BlocksFor(oldLength, payload), 1));
    }
    // A value the file has no room for is refused before any block changes.
    const std::size_t length = data_.Size();
    const int needed = std::max(BlocksFor(static_cast<std::int64_t>(length), payload), 1);
    const auto held = static_cast<int>(oldChain.size());
    if (needed > held && !file_.HasRoomFor(cursor_, needed - held))
        SignalEngineError(err::TableFull, name);
    if (firstBlock_ == 0) {
        TBlock* fresh = nullptr;
        while ((fresh = file_.AllocateBlock(cursor_)) == nullptr) {
        }
        block.Reset(fresh);
        firstBlock_ = static_cast<std::int32_t>(block->Offset());
    }
    block->SetBlobId(blobId_);
    block->SetTotalLength(static_cast<std::int32_t>(length));

    // Blocks of the old chain still ahead of the current one.
    int oldAhead = std::max(BlocksFor(oldLength, payload) - 1, 0);
    BlockSet walked = file_.NewBlockSet();
    walked.insert(block->Offset());
    // The copy's bytes come out a small buffer at a time.
    // A copy in memory is read in place.
    std::vector<std::byte> buffer;
    std::span<const std::byte> stage = data_.MemoryBytes();
    if (data_.InFile()) {
        buffer.resize(std::min(length, std::max(kStageBytes, payload)));
        stage = buffer;
    }
    std::size_t stagedAt = 0;  // the copy's offset of the buffer's first byte
    std::size_t staged = data_.InFile() ? 0 : length;
    std::size_t written = 0;
    while (true) {
        const std::size_t count = std::min(payload, length - written);
        if (written + count > stagedAt + staged) {
            stagedAt = written;
            staged = std::min(stage.size(), length - written);
            if (data_.Read(stagedAt, std::span(buffer).first(staged)) != staged) FailCopy(false);
        }
        block->WriteData(0, stage.subspan(written - stagedAt, count));
        written += count;
        if (written >= length) break;
        TBlock* next = nullptr;
        if (block->Next() != 0 && oldChain.contains(static_cast<std::uint32_t>(block->Next()))) {
            const std::int32_t link = block->Next();
            if (walked.contains(static_cast<std::uint32_t>(link)))
                SignalEngineError(err::BlobBuffersCorrupt, name);
            next = Fetch(static_cast<std::uint32_t>(link), std::max(oldAhead, 1), true);
            oldAhead = std::max(oldAhead - 1, 0);
        } else {
            while ((next = file_.AllocateBlock(cursor_)) == nullptr) {
            }
        }
        BlockPin following(file_, next);
        block->SetNext(static_cast<std::int32_t>(next->Offset()));
        next->SetPrevious(static_cast<std::int32_t>(block->Offset()));
        next->SetBlobId(blobId_);
        next->SetTotalLength(0);
        walked.insert(next->Offset());
        block.Reset(following.Release());
    }
    if (written < length) SignalEngineError(err::EndOfBlob, name);

    if (block->Next() != 0 && !oldChain.contains(static_cast<std::uint32_t>(block->Next()))) {
        // A link out of the old value (into another one's chain) is cut.
        block->SetNext(0);
    }
    if (block->Next() != 0) {
        // The old chain was longer: its rest is freed.
        const std::int32_t link = block->Next();
        if (!file_.IsBlockOffset(link) || walked.contains(static_cast<std::uint32_t>(link)))
            SignalEngineError(err::BlobBuffersCorrupt, name);
        TBlock* rest = Fetch(static_cast<std::uint32_t>(link), std::max(oldAhead, 1), true);
        file_.FreeChainFrom(cursor_, false, true, recordNumber_, blobId_, std::max(oldAhead, 1),
                            rest, &walked);
        block->SetNext(0);
    }
    modified_ = false;
}

void TBlobBuffer::Free() {
    if (firstBlock_ != 0)
        file_.FreeChain(cursor_, false, true, recordNumber_, blobId_, firstBlock_);
    // The value is now NULL and in the file as such.
    firstBlock_ = 0;
    modified_ = false;
}

}  // namespace lks::tablestore

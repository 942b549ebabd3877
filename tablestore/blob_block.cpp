/*
 * Holds one block in decoded form, header fields as members and payload as a byte vector, and
 * converts it from and to the stored image with LoadImage and StoreImage. Setters, WriteData and
 * Clear mark the block modified; loading, storing and reassigning leave it unmodified. The payload
 * size comes from the file, so the file's block size has to be set before a block is built or
 * reassigned.
 */
#include "tablestore/blob_block.h"

#include "tablestore/blob_file.h"
#include "tablestore/engine_error.h"
#include "tablestore/scrambler.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {

using namespace block_layout;

TBlock::TBlock(TBlobFile& file) : file_(&file), payload_(file.GetPayloadSize()) {}

void TBlock::SetPrevious(std::int32_t offset) {
    previous_ = offset;
    MarkModified();
}

void TBlock::SetNext(std::int32_t offset) {
    next_ = offset;
    MarkModified();
}

void TBlock::SetBytesUsed(std::uint16_t count) {
    bytesUsed_ = count;
    MarkModified();
}

void TBlock::SetBlobId(std::int32_t id) {
    blobId_ = id;
    MarkModified();
}

void TBlock::SetTotalLength(std::int32_t length) {
    totalLength_ = length;
    MarkModified();
}

std::size_t TBlock::ReadData(std::size_t offset, std::size_t count,
                             std::span<std::byte> destination) const {
    if (count > payload_.size()) SignalEngineError(err::InvalidBlobLength, file_->ErrorName());
    // The count comes from the block image and may exceed the payload, so it is capped here.
    const std::size_t used = std::min<std::size_t>(bytesUsed_, payload_.size());
    if (offset >= used) return 0;
    const std::size_t copied = std::min({count, used - offset, destination.size()});
    std::memcpy(destination.data(), payload_.data() + offset, copied);
    return copied;
}

void TBlock::WriteData(std::size_t offset, std::span<const std::byte> source) {
    // Written as a subtraction so that offset plus size cannot wrap: with a 494-byte payload, 100
    // bytes may start no later than 394.
    if (source.size() > payload_.size() || offset > payload_.size() - source.size())
        SignalEngineError(err::InvalidBlobLength, file_->ErrorName());
    if (!source.empty()) std::memcpy(payload_.data() + offset, source.data(), source.size());
    // The end of this write becomes the count even when more was in use before: 10 bytes written
    // at offset 0 leave 10.
    bytesUsed_ = static_cast<std::uint16_t>(offset + source.size());
    MarkModified();
}

void TBlock::Zero() {
    // Leaves the modified flag alone: Clear sets it afterwards, while Reassign drops it.
    previous_ = next_ = blobId_ = totalLength_ = 0;
    bytesUsed_ = 0;
    std::ranges::fill(payload_, std::byte{0});
}

void TBlock::Clear() {
    Zero();
    MarkModified();
}

void TBlock::LoadImage(std::span<std::byte> source) {
    const std::span<std::byte> header = source.first(kHeaderSize);
    const std::span<std::byte> payload = source.subspan(kHeaderSize);
    // Header and payload are unscrambled as two separate runs, the same split StoreImage uses; the
    // two must change together.
    if (file_->GetEncrypted()) {
        UnscrambleBytes(header, kDataSeeds);
        UnscrambleBytes(payload, kDataSeeds);
    }
    previous_ = LoadLE<std::int32_t>(header, kPrevious);
    next_ = LoadLE<std::int32_t>(header, kNext);
    bytesUsed_ = LoadLE<std::uint16_t>(header, kBytesUsed);
    blobId_ = LoadLE<std::int32_t>(header, kBlobId);
    totalLength_ = LoadLE<std::int32_t>(header, kTotalLength);
    payload_.resize(payload.size());
    std::ranges::copy(payload, payload_.begin());
    SetModifiedField(false);
}

void TBlock::StoreImage(std::span<std::byte> destination) {
    const std::span<std::byte> header = destination.first(kHeaderSize);
    const std::span<std::byte> payload = destination.subspan(kHeaderSize);
    StoreLE(header, kPrevious, previous_);
    StoreLE(header, kNext, next_);
    StoreLE(header, kBytesUsed, bytesUsed_);
    StoreLE(header, kBlobId, blobId_);
    StoreLE(header, kTotalLength, totalLength_);
    std::ranges::copy(std::span(payload_).first(std::min(payload_.size(), payload.size())),
                      payload.begin());
    // Scrambling comes last and works on the destination, so the fields and payload_ stay readable
    // in memory.
    if (file_->GetEncrypted()) {
        ScrambleBytes(header, kDataSeeds);
        ScrambleBytes(payload, kDataSeeds);
    }
    SetModifiedField(false);
}

void TBlock::Reassign(std::uint32_t offset) {
    // The file's block size may have changed since the payload was last sized.
    if (payload_.size() != file_->GetPayloadSize()) payload_.resize(file_->GetPayloadSize());
    SetNumberField(offset);
    Zero();
    SetModifiedField(false);
}

void TBlock::ResetForReuse() {
    Reassign(Offset());
    ClearPins();
}

}  // namespace lks::tablestore

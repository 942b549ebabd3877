/*
 * Holds one record's image and moves it between the cache and the table's stored bytes, scrambling
 * only the stored side. The number is kept twice, in the unit's number field and at offset 1 of an
 * active image; a deleted image has the next free slot there instead. Methods that clear or load
 * an image write offset 1 from the number field, so a new number must be set before they run.
 */
#include "tablestore/record.h"

#include "tablestore/data_file.h"
#include "tablestore/scrambler.h"
#include "tablestore/stored_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace lks::tablestore {

using namespace record_layout;

void RecordBytes::Reserve(std::size_t size, std::size_t granularity) {
    if (size <= capacity_) return;
    EngineBuffer grown;
    grown.Reserve(static_cast<std::int64_t>(size), granularity);
    // The copy comes before the move, because data_ may point into the buffer grown_ still holds.
    if (capacity_ > 0) std::memcpy(grown.data(), data_, capacity_);
    grown_ = std::move(grown);
    data_ = grown_.data();
    capacity_ = grown_.capacity();
}

TRecord::TRecord(TDataFile& file, std::span<std::byte> room) : file_(&file), image_(room) {
    SetSize(file.GetRecordSize());
}

std::unique_ptr<TRecord> TRecord::Make(TDataFile& file) {
    const std::size_t bytes = std::max<std::size_t>(file.GetRecordSize(), kFirstField);
    // Rounds up to whole steps: a 20-byte record gets 32 bytes of room, and the nine header bytes
    // are the least.
    const std::size_t room = (bytes + kImageStep - 1) / kImageStep * kImageStep;
    const std::size_t head = HeadBytes();
    auto* block = static_cast<std::byte*>(file.Arena().Take(head + room));
    // The arena's memory is not zero-filled: the room past the image is
    // cleared, so that an image grown into it finds zeros.
    std::memset(block + head + bytes, 0, room - bytes);
    // The unique_ptr still runs the destructor, but the class's operator delete does nothing: the
    // block belongs to the arena.
    return std::unique_ptr<TRecord>(::new (block) TRecord(file, std::span(block + head, room)));
}

void TRecord::SetSize(std::uint16_t size) {
    size_ = size;
    image_.Reserve(std::max<std::size_t>(size, kFirstField), kImageStep);
}

void TRecord::SetSortKeySize(std::size_t size) {
    if (size > sortKey_.capacity()) sortKey_.Reserve(static_cast<std::int64_t>(size), kSortKeyStep);
}

void TRecord::Clear(bool giveId) {
    // Clears the whole capacity, not just the record size, so a later larger size finds zeros.
    std::ranges::fill(image_.bytes(), std::byte{0});
    if (giveId) StoreLE(Header(), kRecordId, file_->NextRecordId());
    StoreLE(Header(), kLink, static_cast<std::int32_t>(Number()));
    SetModifiedField(false);
}

void TRecord::LoadImage(std::span<std::byte> source) {
    if (file_->GetEncrypted()) UnscrambleBytes(source, kDataSeeds);
    const std::size_t count = std::min<std::size_t>(source.size(), size_);
    if (count > 0) std::memcpy(image_.data(), source.data(), count);
    // Tests the flag just copied in: a deleted record must keep its free-list link.
    if (!GetDeleted()) StoreLE(Header(), kLink, static_cast<std::int32_t>(Number()));
    SetModifiedField(false);
}

void TRecord::StoreImage(std::span<std::byte> destination) {
    const std::size_t count = std::min<std::size_t>(destination.size(), size_);
    if (count > 0) std::memcpy(destination.data(), image_.data(), count);
    // Scrambles the copy, so the cached image stays readable.
    if (file_->GetEncrypted()) ScrambleBytes(destination.first(count), kDataSeeds);
    SetModifiedField(false);
}

void TRecord::SetDeleted(bool deleted) {
    Header()[kDeletedFlag] = deleted ? std::byte{1} : std::byte{0};
    MarkModified();
}

std::int32_t TRecord::GetNextFree() const {
    // An active record has its own number in these bytes, which must not pass for a link.
    return GetDeleted() ? LoadLE<std::int32_t>(Header(), kLink) : 0;
}

void TRecord::SetNextFree(std::int32_t next) {
    StoreLE(Header(), kLink, next);
    MarkModified();
}

std::int32_t TRecord::GetRecordId() const {
    return LoadLE<std::int32_t>(Header(), kRecordId);
}

void TRecord::SetRecordId(std::int32_t id) {
    StoreLE(Header(), kRecordId, id);
    MarkModified();
}

void TRecord::SetRecordNumber(std::uint32_t number) {
    if (number == Number()) return;
    SetNumberField(number);
    if (!GetDeleted()) StoreLE(Header(), kLink, static_cast<std::int32_t>(number));
}

void TRecord::Assign(const TRecord& other) {
    file_ = other.file_;
    SetModifiedField(other.Modified());
    SetNumberField(other.Number());
    // This record keeps its own size; bytes past the shorter of the two are untouched.
    std::memcpy(image_.data(), other.image_.data(), std::min(size_, other.size_));
}

bool TRecord::SameImage(std::span<const std::byte> data) const {
    return data.size() >= size_ && std::memcmp(data.data(), image_.data(), size_) == 0;
}

void TRecord::SetFieldData(std::span<const std::byte> image) {
    // Both sizes must exceed nine, or the unsigned subtraction would wrap. A 40-byte image into a
    // 30-byte record copies 21 bytes.
    if (size_ > kFirstField && image.size() > kFirstField) {
        const std::size_t count = std::min<std::size_t>(image.size(), size_) - kFirstField;
        std::memcpy(image_.data() + kFirstField, image.data() + kFirstField, count);
    }
    MarkModified();
}

void TRecord::Reassign(std::uint32_t number) {
    if (size_ != file_->GetRecordSize()) SetSize(file_->GetRecordSize());
    SetNumberField(number);
    Clear(false);
}

void TRecord::LoadAs(std::uint32_t number, std::span<std::byte> source) {
    if (size_ != file_->GetRecordSize()) SetSize(file_->GetRecordSize());
    SetNumberField(number);
    ClearPins();
    const std::span<std::byte> room = image_.bytes();
    const std::size_t loaded = std::min<std::size_t>(source.size(), size_);
    // Clears only what the load won't overwrite: 20 bytes loaded into a room of 32 leave bytes 20
    // to 31 to zero.
    if (loaded < room.size())
        std::fill(room.begin() + static_cast<std::ptrdiff_t>(loaded), room.end(), std::byte{0});
    LoadImage(source);
}

void TRecord::ResetForReuse() {
    if (size_ != file_->GetRecordSize()) SetSize(file_->GetRecordSize());
    Clear(false);
    ClearPins();
}

}  // namespace lks::tablestore

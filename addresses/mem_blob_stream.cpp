/*
 * Gives stream access to one blob field of an in-memory dataset's record, working straight on the
 * record's string instead of a copy. The constructor finds the blob and the record; if either
 * can't be had, the stream stays unopened and its reads, writes and size give 0. Writes to the
 * active buffer update the field's flag byte and the dataset's modified state at once, while the
 * field-change event waits for the destructor. The dataset, field and record must therefore
 * outlive the stream.
 */
#include "addresses/mem_blob_stream.h"

#include "addresses/mem_dataset.h"
#include "dataset/dataset_error.h"

#include <algorithm>
#include <cstring>

namespace lks::addresses {

using namespace dataset;

TMemBlobStream::TMemBlobStream(TMemDataSet& dataSet, TField& field, BlobStreamMode mode)
    : dataSet_(dataSet), field_(field), fieldNo_(field.FieldNo()), mode_(mode) {
    // Field numbers start at 1 and slots at 0, so field 3 is slot 2.
    const int index = fieldNo_ - 1;
    const TMemRecordLayout& layout = dataSet_.Layout();
    if (!field.IsBlob() || index < 0 || index >= static_cast<int>(layout.Slots.size())) return;
    blobIndex_ = layout.Slots[static_cast<std::size_t>(index)].BlobIndex;
    if (blobIndex_ < 0) return;
    const DataSetState state = dataSet_.State();
    if (state == DataSetState::NewValue || state == DataSetState::OldValue)
        DatabaseError(msg::kUnsupportedFunction);
    record_ = dataSet_.StateBuffer();
    if (record_ == nullptr) return;
    if (state == DataSetState::Filter) DatabaseErrorFmt(msg::kFilterAccess, {field.DisplayName()});
    isActiveBuffer_ = (state == DataSetState::Edit || state == DataSetState::Insert) &&
                      record_ == &dataSet_.ActiveBuffer();
    const auto blob = static_cast<std::size_t>(blobIndex_);
    // The first writing stream clears the value; once blobChanged_ is set for this blob, a later
    // one keeps what is there.
    if (mode_ != BlobStreamMode::Read && !dataSet_.blobChanged_[blob]) {
        // Checked before the value is touched, so a refused stream leaves the record alone.
        if (field.ReadOnly()) DatabaseErrorFmt(msg::kFieldReadOnly, {field.DisplayName()});
        if (state != DataSetState::Edit && state != DataSetState::Insert)
            DatabaseError(msg::kNotEditing);
        record_->Blobs[blob].clear();
        if (isActiveBuffer_) {
            dataSet_.SetModified(true);
            dataSet_.blobChanged_[blob] = true;
            Store();
        }
    }
    opened_ = true;
}

TMemBlobStream::~TMemBlobStream() {
    // One event covers all the writes made through the stream.
    if (opened_ && modified_ && isActiveBuffer_) {
        try {
            dataSet_.DataEvent(DataEventKind::FieldChange, TDataEventInfo{&field_, 0});
        } catch (...) {
            // A destructor must not throw: the failure goes to the application's handler.
            dataSet_.InternalHandleException();
        }
    }
}

void TMemBlobStream::Store() {
    const auto blob = static_cast<std::size_t>(blobIndex_);
    const TMemFieldSlot& slot = dataSet_.Layout().Slots[static_cast<std::size_t>(fieldNo_ - 1)];
    // The flag byte follows the blob's content, 0 for an empty string and 1 otherwise, so it must
    // be refreshed after a change.
    record_->Data[slot.FlagOffset()] = record_->Blobs[blob].empty() ? 0 : 1;
}

std::size_t TMemBlobStream::Read(std::span<std::uint8_t> buffer) {
    if (!opened_) return 0;
    const std::string& value = record_->Blobs[static_cast<std::size_t>(blobIndex_)];
    // With 10 bytes stored and position 8, a buffer of 5 receives 2 bytes; at or past the end it
    // gets none.
    if (position_ < 0 || static_cast<std::size_t>(position_) >= value.size()) return 0;
    const std::size_t n =
        std::min(buffer.size(), value.size() - static_cast<std::size_t>(position_));
    if (n > 0) std::memcpy(buffer.data(), value.data() + position_, n);
    position_ += static_cast<std::int32_t>(n);
    return n;
}

std::size_t TMemBlobStream::Write(std::span<const std::uint8_t> buffer) {
    if (!opened_ || position_ < 0) return 0;
    std::string& value = record_->Blobs[static_cast<std::size_t>(blobIndex_)];
    const auto at = static_cast<std::size_t>(position_);
    // Writing past the end fills the gap with zero bytes: 4 bytes stored and 2 written at position
    // 6 give 8 bytes, with bytes 4 and 5 zero.
    if (value.size() < at + buffer.size()) value.resize(at + buffer.size(), '\0');
    if (!buffer.empty()) std::memcpy(value.data() + at, buffer.data(), buffer.size());
    position_ += static_cast<std::int32_t>(buffer.size());
    modified_ = true;
    if (isActiveBuffer_) {
        Store();
        dataSet_.SetModified(true);
        dataSet_.blobChanged_[static_cast<std::size_t>(blobIndex_)] = true;
    }
    return buffer.size();
}

// The position isn't held within the value: a negative one makes Read and Write return 0, and one
// past the end is bridged by Write.
std::int64_t TMemBlobStream::Seek(std::int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Beginning:
            position_ = static_cast<std::int32_t>(offset);
            break;
        case SeekOrigin::Current:
            position_ = static_cast<std::int32_t>(position_ + offset);
            break;
        case SeekOrigin::End:
            position_ = static_cast<std::int32_t>(Size() + offset);
            break;
    }
    return position_;
}

std::int64_t TMemBlobStream::Size() const {
    if (!opened_) return 0;
    return static_cast<std::int64_t>(record_->Blobs[static_cast<std::size_t>(blobIndex_)].size());
}

void TMemBlobStream::Truncate() {
    if (!opened_ || position_ < 0 || mode_ == BlobStreamMode::Read) return;
    std::string& value = record_->Blobs[static_cast<std::size_t>(blobIndex_)];
    // Truncating only shortens: a position at or past the end leaves the value and the flags
    // alone.
    if (static_cast<std::size_t>(position_) >= value.size()) return;
    value.resize(static_cast<std::size_t>(position_));
    modified_ = true;
    if (isActiveBuffer_) {
        Store();
        dataSet_.SetModified(true);
    }
}

}  // namespace lks::addresses

/*
 * Passes stream calls for one BLOB field to the cursor's BLOB functions, which work on the record
 * buffer of the dataset's state. The constructor opens the BLOB, and reads, writes and truncation
 * share one position; without a record the stream stays unopened and these do nothing. The first
 * change sets a flag that the destructor turns into the dataset's modified mark, and that mark
 * decides whether the BLOB is closed or left open in the record.
 */
#include "tabledb/blob_stream.h"

#include "dataset/dataset_error.h"
#include "platform/application_exception.h"
#include "tabledb/dataset.h"
#include "tablestore/engine_error.h"

namespace lks::tabledb {
namespace {

using Access = tablestore::TDataCursor::BlobAccess;
namespace err = tablestore::err;

void Check(int code) {
    tablestore::CheckEngineResult(static_cast<tablestore::EngineErrorCode>(code));
}

}  // namespace

TLksBlobStream::TLksBlobStream(dataset::TField& field, dataset::BlobStreamMode mode)
    : field_(field),
      dataSet_(dynamic_cast<TLksDataSet&>(field.DataSet())),
      record_(dataSet_.StateRecord()),
      fieldNumber_(field.FieldNo()) {
    if (record_ == nullptr || dataSet_.Handle() == nullptr) return;
    tablestore::TDataCursor& cursor = *dataSet_.Handle();
    // A BLOB already marked modified is still open in the record buffer from an earlier stream, so
    // it is used as it stands, without another OpenBlob or the checks for writing.
    if (!dataSet_.BlobModified(fieldNumber_)) {
        if (mode == dataset::BlobStreamMode::Read) {
            Check(cursor.OpenBlob(fieldNumber_, Record(), false, false, Access::Read));
        } else {
            if (!field.CanModify())
                dataset::DatabaseErrorFmt(dataset::msg::kFieldReadOnly, {field.DisplayName()});
            const dataset::DataSetState state = dataSet_.State();
            if (state != dataset::DataSetState::Edit && state != dataset::DataSetState::Insert)
                dataset::DatabaseError(dataset::msg::kNotEditing);
            Check(cursor.OpenBlob(fieldNumber_, Record(), true, false, Access::Write));
        }
    }
    opened_ = true;
    // Only Write mode starts from an empty BLOB: the position is still 0, so everything is cut.
    // This also sets the modified flag, so a stream that then writes nothing still counts as a
    // change.
    if (mode == dataset::BlobStreamMode::Write) Truncate();
}

TLksBlobStream::~TLksBlobStream() {
    if (!opened_) return;
    try {
        // The mark must be set before the test below, or the changed BLOB would be closed instead
        // of staying open until the post or cancel.
        if (modified_) dataSet_.SetBlobModified(fieldNumber_);
        if (!dataSet_.BlobModified(fieldNumber_) && dataSet_.Handle() != nullptr)
            dataSet_.Handle()->CloseBlob(fieldNumber_, Record(), false, false);
        if (modified_) dataSet_.NotifyFieldChanged(field_);
    } catch (const std::exception&) {
        platform::HandleApplicationException();
    }
}

std::span<std::uint8_t> TLksBlobStream::Record() const {
    return {record_, dataSet_.Handle()->GetRecordSize()};
}

std::size_t TLksBlobStream::Read(std::span<std::uint8_t> buffer) {
    if (!opened_ || position_ < 0) return 0;
    std::size_t read = 0;
    const int code = dataSet_.Handle()->ReadBlob(fieldNumber_, Record(), false, read,
                                                 std::as_writable_bytes(buffer),
                                                 static_cast<std::size_t>(position_));
    // Reaching the end is a short read, not a failure: at position 90 of 100 bytes, a 20-byte
    // buffer gets 10 and the position becomes 100.
    if (code == 0 || code == err::EndOfBlob) {
        position_ += static_cast<std::int64_t>(read);
        return read;
    }
    if (code == err::InvalidBlobOffset) return read;
    Check(code);
    return read;
}

std::size_t TLksBlobStream::Write(std::span<const std::uint8_t> buffer) {
    if (!opened_ || position_ < 0) return 0;
    Check(dataSet_.Handle()->WriteBlob(fieldNumber_, Record(), false, std::as_bytes(buffer),
                                       static_cast<std::size_t>(position_)));
    position_ += static_cast<std::int64_t>(buffer.size());
    modified_ = true;
    return buffer.size();
}

// The result is not limited: a negative position is kept, and makes Read and Write return 0. With
// 100 bytes, an offset of -10 from End gives 90.
std::int64_t TLksBlobStream::Seek(std::int64_t offset, dataset::SeekOrigin origin) {
    switch (origin) {
        case dataset::SeekOrigin::Beginning:
            position_ = offset;
            break;
        case dataset::SeekOrigin::Current:
            position_ += offset;
            break;
        case dataset::SeekOrigin::End:
            position_ = Size() + offset;
            break;
    }
    return position_;
}

std::int64_t TLksBlobStream::Size() const {
    if (!opened_) return 0;
    std::size_t size = 0;
    Check(dataSet_.Handle()->GetBlobSize(fieldNumber_, Record(), false, size));
    return static_cast<std::int64_t>(size);
}

void TLksBlobStream::Truncate() {
    if (!opened_) return;
    Check(dataSet_.Handle()->TruncateBlob(
        fieldNumber_, Record(), false,
        static_cast<std::size_t>(std::max<std::int64_t>(0, position_))));
    modified_ = true;
}

}  // namespace lks::tabledb

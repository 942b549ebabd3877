#pragma once

#include "dataset/dataset_blob_stream.h"
#include "dataset/dataset_record_buffer.h"
#include "dataset/field.h"

#include <cstdint>
#include <string>

namespace lks::addresses {

class TMemDataSet;

// A stream over one BLOB field of the record image that the field currently reads (the record
// being edited, a key, the record being filtered...). Writing replaces the value of that image
// and, for the record being edited, marks the dataset modified.
class TMemBlobStream : public dataset::TBlobStream {
  public:
    // Raises "Cannot access field '%s' in a filter" in the filter state; for writing,
    // "Field '%s' cannot be modified" on a read-only field and "Dataset not in edit or insert
    // mode" outside editing. Stays closed when the dataset has no record to read.
    TMemBlobStream(TMemDataSet& dataSet, dataset::TField& field, dataset::BlobStreamMode mode);
    ~TMemBlobStream() override;

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    std::int64_t Seek(std::int64_t offset, dataset::SeekOrigin origin) override;
    std::int64_t Size() const override;
    void Truncate() override;

    bool Opened() const { return opened_; }

  private:
    void Store();

    TMemDataSet& dataSet_;
    dataset::TField& field_;
    dataset::RecordBuffer* record_ = nullptr;
    int fieldNo_;
    int blobIndex_ = -1;
    dataset::BlobStreamMode mode_;
    bool opened_ = false;
    bool modified_ = false;
    bool isActiveBuffer_ = false;
    std::int32_t position_ = 0;
};

}  // namespace lks::addresses

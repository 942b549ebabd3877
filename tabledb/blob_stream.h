#pragma once

// A stream over one BLOB field of the record a dataset's state works on,
// through the engine's BLOB calls. A stream opened for writing leaves the
// changed BLOB open in the record buffer until the record is posted or
// cancelled.

#include "dataset/dataset_blob_stream.h"
#include "dataset/field.h"

#include <cstdint>
#include <span>

namespace lks::tabledb {

class TLksDataSet;

class TLksBlobStream final : public dataset::TBlobStream {
  public:
    // Raises "Field '%s' cannot be modified" or "Dataset not in edit or insert mode" when
    // asked to write where it may not; without a record the stream stays unopened.
    TLksBlobStream(dataset::TField& field, dataset::BlobStreamMode mode);
    ~TLksBlobStream() override;
    TLksBlobStream(const TLksBlobStream&) = delete;
    TLksBlobStream& operator=(const TLksBlobStream&) = delete;

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    std::size_t Write(std::span<const std::uint8_t> buffer) override;
    std::int64_t Seek(std::int64_t offset, dataset::SeekOrigin origin) override;
    std::int64_t Size() const override;
    void Truncate() override;
    bool Opened() const { return opened_; }

  private:
    std::span<std::uint8_t> Record() const;

    dataset::TField& field_;
    TLksDataSet& dataSet_;
    std::uint8_t* record_ = nullptr;
    int fieldNumber_ = 0;
    bool opened_ = false;
    bool modified_ = false;
    std::int64_t position_ = 0;
};

}  // namespace lks::tabledb

#pragma once

// A cursor's copy of one BLOB value: loaded from a block chain of the BLOB
// file and saved back into one. A long value's copy lies in a temporary file
// (BlobValueBytes): loading and saving go through a small buffer.

#include "tablestore/blob_file.h"
#include "tablestore/blob_value_bytes.h"
#include "tablestore/table_file_owner.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

class TBlobBuffer {
  public:
    TBlobBuffer(TBlobFile& file, TableFileCursor* cursor) : file_(file), cursor_(cursor) {}

    bool Modified() const { return modified_; }
    std::int32_t BlobId() const { return blobId_; }
    void SetBlobId(std::int32_t id) { blobId_ = id; }
    // The record the value belongs to, named in repair messages.
    std::uint32_t RecordNumber() const { return recordNumber_; }
    void SetRecordNumber(std::uint32_t n) { recordNumber_ = n; }
    // The chain's first block; 0 for none.
    std::int32_t FirstBlock() const { return firstBlock_; }
    void SetFirstBlock(std::int32_t offset) { firstBlock_ = offset; }

    // Where a long value's copy goes (BlobValueBytes); none keeps it in memory.
    void SetOverflowFolder(std::string folder) { data_.SetFolder(std::move(folder)); }
    // Whether the copy lies in a temporary file.
    bool InFile() const { return data_.InFile(); }
    std::size_t Length() const { return data_.Size(); }
    // Marks the buffer changed when the length changes; 0 frees the data.
    void SetSize(std::size_t length);
    // Copies the bytes in at the offset, lengthening the value when they reach
    // past its end. Every write marks the buffer changed, also one that only
    // overwrites bytes within the current length.
    void Write(std::size_t offset, std::span<const std::byte> bytes);
    // Copies bytes from the offset, as many as the value and the destination
    // hold; answers how many.
    std::size_t Read(std::size_t offset, std::span<std::byte> destination) const;

    // Reads the chain into the buffer (nothing without a first block). err::RecordChanged
    // when the chain carries another BLOB ID (another user replaced the
    // value), err::BlobBuffersCorrupt for a damaged chain, err::EndOfBlob when it ends early.
    void Load();
    // Writes the data into the chain, reusing its blocks and allocating more
    // as needed, and frees the surplus of a longer old chain. The caller has
    // given the buffer a fresh BLOB ID, and frees instead of saving an empty
    // value.
    void Save();
    // Frees the chain, when there is one, and forgets it.
    void Free();

  private:
    // err::TableFull for a value longer than a BLOB file can hold.
    void CheckLength(std::size_t length) const;
    // err::WriteError or err::ReadError, for the temporary file of a long value.
    [[noreturn]] void FailCopy(bool writing) const;
    TBlock* Fetch(std::uint32_t offset, int count, bool readAhead);
    // The blocks of the stored value from its first block on, at most the
    // count its length needs, up to another value's first block;
    // err::BlobBuffersCorrupt for a link out of the file or back into the chain.
    BlockSet WalkOldChain(TBlock& first, int blocks);
    bool TryLoad();

    TBlobFile& file_;
    TableFileCursor* cursor_;
    bool modified_ = false;
    std::int32_t blobId_ = 0;
    std::uint32_t recordNumber_ = 0;
    std::int32_t firstBlock_ = 0;
    BlobValueBytes data_;
};

}  // namespace lks::tablestore

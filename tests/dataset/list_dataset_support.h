/*
 * Backs TDataSet with a vector of rows, so that tests can run its opening, moving, editing and
 * bookmarking without a real store. Tests add and inspect rows through the public part, while the
 * protected overrides are the hooks meant for the base class. The hooks work on shared state: the
 * rows, a cursor into them and an open flag.
 */
#pragma once

#include "dataset/dataset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lks::dataset::testing {

// The smallest useful dataset: records with an integer "ID" and a 20-character "NAME" kept in
// a list, bookmarks by record identity. It exercises the dataset's state machine and buffer
// window without any storage engine.
class ListDataSet : public TDataSet {
  public:
    ListDataSet();
    ~ListDataSet() override;

    // Adds a stored record directly (before or after opening).
    void AddRow(std::int32_t id, std::string_view name);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    std::int32_t RowId(int index) const;
    bool failNextPost = false;

    bool GetFieldData(const TField& field, std::span<std::uint8_t> out) override;
    void SetFieldData(TField& field, std::span<const std::uint8_t> value) override;
    bool BookmarkValid(const TBookmark& bookmark) override;

  protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return open_; }
    std::unique_ptr<RecordBuffer> AllocRecordBuffer() override;
    GetResult GetRecord(RecordBuffer& buffer, GetMode mode, bool doCheck) override;
    // Puts the cursor before the first row, not on it: 0 names no row, and rows count from 1.
    void InternalFirst() override { position_ = 0; }
    // Puts the cursor one past the last row: with three rows it goes to 4, and with none to 1.
    void InternalLast() override { position_ = RowCount() + 1; }
    void InternalInitRecord(RecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalAddRecord(RecordBuffer& buffer, bool append) override;
    TBookmark GetBookmarkData(const RecordBuffer& buffer) const override;
    void SetBookmarkData(RecordBuffer& buffer, const TBookmark& bookmark) override;
    BookmarkFlag GetBookmarkFlag(const RecordBuffer& buffer) const override;
    void SetBookmarkFlag(RecordBuffer& buffer, BookmarkFlag flag) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    void InternalSetToRecord(RecordBuffer& buffer) override;
    int GetRecordCount() override { return RowCount(); }
    int GetRecNo() override;
    void DoSetRecNo(int value) override;
    bool FetchRecordAt(int recNo, RecordBuffer& buffer) override;

  private:
    struct Row {
        // Stays with its row, whereas an index into rows_ would shift as soon as an earlier row
        // was erased.
        std::uint32_t id;
        std::vector<std::uint8_t> image;
    };
    RecordBuffer* StateBuffer();
    int Find(std::uint32_t id) const;
    void Fill(RecordBuffer& buffer, int position) const;

    std::vector<Row> rows_;
    int position_ = 0;
    bool open_ = false;
    std::uint32_t nextId_ = 1;
};

}  // namespace lks::dataset::testing

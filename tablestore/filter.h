#pragma once

// TFilter: one filter of a cursor, a bound boolean expression or a record
// callback, with the bitmap of the records it accepts. The cursor shows the
// records marked in every active filter's bitmap. Expression filters are
// answered from the table's indexes where the tree allows it and by testing
// records one by one elsewhere.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "tablestore/exp_token.h"
#include "tablestore/records_bitmap.h"

namespace lks::tablestore {

class TDataCursor;

// A filter's tree: owned (freed with the filter) or the caller's, which must
// outlive the filter.
class FilterTree {
  public:
    FilterTree() = default;
    explicit FilterTree(ExpTokenPtr owned) : owned_(std::move(owned)), tree_(owned_.get()) {}
    explicit FilterTree(TExpToken* shared) : tree_(shared) {}
    FilterTree(FilterTree&& other) noexcept
        : owned_(std::move(other.owned_)), tree_(std::exchange(other.tree_, nullptr)) {}
    FilterTree& operator=(FilterTree&& other) noexcept {
        owned_ = std::move(other.owned_);
        tree_ = std::exchange(other.tree_, nullptr);
        return *this;
    }
    TExpToken* get() const { return tree_; }
    bool Owned() const { return owned_ != nullptr; }
    explicit operator bool() const { return tree_ != nullptr; }

  private:
    ExpTokenPtr owned_;
    TExpToken* tree_ = nullptr;
};

class TFilter {
  public:
    // Answers whether the record (buffer and physical number) is accepted.
    using RecordCallback =
        std::function<bool(std::span<const std::uint8_t> record, std::uint32_t n)>;

    // An expression filter (with a tree) or a callback filter; inactive.
    TFilter(TDataCursor& cursor, FilterTree tree, RecordCallback callback, bool countRanges,
            bool afterExpressions);
    ~TFilter() = default;
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    bool Active() const { return active_; }
    void Activate() { active_ = true; }
    void Deactivate() { active_ = false; }
    bool IsCallback() const { return !tree_; }
    bool AfterExpressions() const { return afterExpressions_; }
    bool CountRanges() const { return countRanges_; }
    // 0 none, 1 partly, 2 fully served by indexes.
    int IndexRating() const { return rating_; }
    TExpToken* Tree() const { return tree_.get(); }
    bool OwnsTree() const { return tree_.Owned(); }
    const RecordCallback& Callback() const { return callback_; }

    TRecordsBitmap& Records() { return *records_; }
    const TRecordsBitmap& Records() const { return *records_; }

    // Frees the old tree when owned, keeps the new one and rates it again.
    void ReplaceExpression(FilterTree tree);
    // Narrows the prepared bitmap to the records the filter accepts.
    void BuildRecordSet();
    // After an insert or change: marks the record when the filter accepts it.
    void RecordChanged(std::uint32_t n, std::span<const std::uint8_t> record);
    void RecordRemoved(std::uint32_t n);
    // Whether the filter accepts a record buffer.
    bool Accepts(std::span<const std::uint8_t> record, std::uint32_t n);

  private:
    void Rate();
    // Full: the bitmap becomes the records for which the node holds. Narrow:
    // the marked records for which it does not hold are unmarked.
    void ApplyNode(TExpToken& node, TRecordsBitmap& bitmap, bool narrow);
    void Scan(const TExpToken& node, TRecordsBitmap& bitmap, bool narrow);
    // A copy of the bitmap's size holding every record.
    PooledRecordsBitmap FullCopy(const TRecordsBitmap& like) const;

    TDataCursor& cursor_;
    FilterTree tree_;
    RecordCallback callback_;
    PooledRecordsBitmap records_;
    bool active_ = false;
    int rating_ = 0;
    bool afterExpressions_ = false;
    bool countRanges_ = false;
};

}  // namespace lks::tablestore

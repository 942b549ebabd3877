/*
 * Works out which records one filter accepts and keeps the result as a bitmap of record numbers.
 * The tree is rated when it is set; BuildRecordSet then walks it, taking sets from the cursor's
 * indexes where a node's indexUse allows and testing records elsewhere. Later inserts, changes and
 * removals adjust single bits, so the walk is not repeated for them. Scratch bitmaps come from a
 * shared pool.
 */
#include "tablestore/filter.h"

#include "tablestore/data_cursor.h"

namespace lks::tablestore {

// A tree wins over a callback, which is dropped when both are given. The test reads the member
// tree_, because the parameter has been moved from by then; this relies on tree_ being declared
// before callback_.
TFilter::TFilter(TDataCursor& cursor, FilterTree tree, RecordCallback callback, bool countRanges,
                 bool afterExpressions)
    : cursor_(cursor),
      tree_(std::move(tree)),
      callback_(tree_ ? RecordCallback{} : std::move(callback)),
      records_(TRecordsBitmapStack::Instance().Acquire()),
      afterExpressions_(afterExpressions),
      countRanges_(countRanges) {
    Rate();
}

void TFilter::Rate() {
    rating_ = tree_ ? cursor_.RateIndexUse(ExpOp::None, *tree_.get(), false) : 0;
}

// The bitmap still holds the old answer until BuildRecordSet runs again. An empty tree leaves
// neither expression nor callback, and such a filter accepts every record.
void TFilter::ReplaceExpression(FilterTree tree) {
    tree_ = std::move(tree);
    callback_ = {};
    Rate();
}

bool TFilter::Accepts(std::span<const std::uint8_t> record, std::uint32_t n) {
    if (tree_) return cursor_.EvaluatesTrue(*tree_.get(), record);
    return !callback_ || callback_(record, n);
}

// The caller must size the bitmap and mark the candidates beforehand: this pass only unmarks, so
// an empty bitmap stays empty.
void TFilter::BuildRecordSet() {
    TRecordsBitmap& bitmap = *records_;
    if (!tree_) {
        rating_ = 0;
        cursor_.EvaluateIntoBitmap(
            bitmap,
            [this](std::span<const std::uint8_t> record, std::uint32_t n) {
                return !callback_ || callback_(record, n);
            },
            true);
        return;
    }
    ApplyNode(*tree_.get(), bitmap, true);
}

void TFilter::RecordChanged(std::uint32_t n, std::span<const std::uint8_t> record) {
    const auto number = static_cast<std::int32_t>(n);
    // An insert can lie past the end: record 11 with a bitmap of 10 grows it before the bit is
    // touched.
    if (records_->RecordCount() < number) records_->SetCount(number);
    if (Accepts(record, n))
        records_->Mark(number);
    else
        records_->Unmark(number);
}

void TFilter::RecordRemoved(std::uint32_t n) {
    records_->Unmark(static_cast<std::int32_t>(n));
}

PooledRecordsBitmap TFilter::FullCopy(const TRecordsBitmap& like) const {
    PooledRecordsBitmap copy = TRecordsBitmapStack::Instance().Acquire();
    copy->SetCount(like.RecordCount());
    copy->SetAll();
    return copy;
}

void TFilter::Scan(const TExpToken& node, TRecordsBitmap& bitmap, bool narrow) {
    cursor_.EvaluateIntoBitmap(bitmap, node, narrow);
}

namespace {

// Narrow: keeps the marked records that the result holds; full: takes the result.
void Combine(TRecordsBitmap& bitmap, const TRecordsBitmap& result, bool narrow) {
    if (narrow)
        bitmap.AndWith(result);
    else
        bitmap.Assign(result);
}

}  // namespace

void TFilter::ApplyNode(TExpToken& node, TRecordsBitmap& bitmap, bool narrow) {
    if (node.indexUse == 0) return Scan(node, bitmap, narrow);
    if (node.kind == ExpKind::Unary && node.op == ExpOp::Not && node.first) {
        // Inverting the caller's bitmap would bring back records already excluded, so a scratch
        // set is used. Of records 1 to 4 with 1 and 2 marked, an operand true for 2 and 3 inverts
        // to 1 and 4, and narrowing leaves 1.
        PooledRecordsBitmap copy = FullCopy(bitmap);
        ApplyNode(*node.first, *copy, false);
        copy->Invert();
        return Combine(bitmap, *copy, narrow);
    }
    if (node.kind == ExpKind::Unary && (node.op == ExpOp::Negate || node.op == ExpOp::Plus) &&
        node.first)
        return ApplyNode(*node.first, bitmap, narrow);
    if (node.kind == ExpKind::Binary && node.op == ExpOp::And && node.first && node.second) {
        // Two bounds of one index's keys walk only the keys between them.
        if (node.first->indexUse > 0 && node.second->indexUse > 0) {
            PooledRecordsBitmap served = TRecordsBitmapStack::Instance().Acquire();
            if (cursor_.CollectBothConditions(*node.first, *node.second, countRanges_, *served)) {
                // Brings the index result to the same record count before the two bitmaps are
                // combined.
                served->SetCount(bitmap.RecordCount());
                return Combine(bitmap, *served, narrow);
            }
        }
        // The better-served operand first; the other only narrows its result.
        if (node.first->indexUse < node.second->indexUse) std::swap(node.first, node.second);
        ApplyNode(*node.first, bitmap, narrow);
        // This operand must narrow even in full mode; taking its full result would overwrite the
        // first operand's.
        ApplyNode(*node.second, bitmap, true);
        return;
    }
    if (node.kind == ExpKind::Binary && node.op == ExpOp::Or && node.first && node.second) {
        // Unless the whole node is served by indexes, records must be read anyway, and one scan
        // tests both sides together.
        if (node.indexUse != 2) return Scan(node, bitmap, narrow);
        // Each side starts from its own full set, since narrowing one by the other would give And.
        PooledRecordsBitmap left = FullCopy(bitmap);
        ApplyNode(*node.first, *left, false);
        PooledRecordsBitmap right = FullCopy(bitmap);
        ApplyNode(*node.second, *right, false);
        left->OrWith(*right);
        return Combine(bitmap, *left, narrow);
    }
    PooledRecordsBitmap served = TRecordsBitmapStack::Instance().Acquire();
    // When the indexes cannot answer after all, the condition is tested record by record.
    if (!cursor_.CollectCondition(node, countRanges_, *served)) return Scan(node, bitmap, narrow);
    served->SetCount(bitmap.RecordCount());
    Combine(bitmap, *served, narrow);
}

}  // namespace lks::tablestore

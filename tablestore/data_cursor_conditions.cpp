// Conditions answered from the table's indexes: rating how far an index
// serves an expression, estimating how many keys a condition holds, and
// marking the records of a condition's key range.

#include "tablestore/data_cursor.h"

#include "tablestore/engine_error.h"
#include "tablestore/exp_tree.h"
#include "tablestore/index_file_header.h"

#include <cmath>

namespace lks::tablestore {
namespace {

// The column a condition tests: a bound column node, or one inside UPPER.
struct TestedColumn {
    // Points into the expression tree and does not own the node, so the tree must outlive every
    // shape made from it.
    const TExpToken* column = nullptr;
    // True when the column stood inside UPPER, which calls for an index whose keys ignore case.
    bool upper = false;
};

// Only a column with a field number above 0 counts, either bare or as the direct argument of
// UPPER. Deeper nesting, other functions and a null operand give nullopt, which makes the whole
// condition unserved.
std::optional<TestedColumn> TestedColumnOf(const TExpToken* operand) {
    if (operand == nullptr) return std::nullopt;
    if (operand->kind == ExpKind::Column && operand->fieldNumber > 0) return TestedColumn{operand};
    if (operand->kind == ExpKind::Function && operand->op == ExpOp::Upper && operand->first &&
        operand->first->kind == ExpKind::Column && operand->first->fieldNumber > 0)
        return TestedColumn{operand->first.get(), true};
    return std::nullopt;
}

// A node that an index can serve: its column, how the index must handle
// case, and its constants.
struct ConditionShape {
    TestedColumn tested;
    // Set for the null tests alone: whether a column is null does not depend on how the index
    // treats case, so IndexSlotForField may take either kind.
    bool anyCase = false;
    bool caseInsensitive = false;
    // Stays null for the null tests. For lists and BETWEEN it is the head of a chain linked
    // through next, and CollectCondition checks the links.
    const TExpToken* constant = nullptr;
    // Nonzero only for partial compares; ComparisonRange refuses those.
    int partialLength = 0;
};

// Looks only at the form of a node; whether an index exists is decided later by IndexSlotForField.
// The column must be the first operand, so a comparison written with the constant on the left,
// such as 5 < column, yields nullopt.
std::optional<ConditionShape> ShapeOf(const TExpToken& node) {
    ConditionShape shape;
    switch (node.kind) {
        case ExpKind::Unary: {
            if (node.op != ExpOp::IsNull && node.op != ExpOp::IsNotNull) return std::nullopt;
            const TExpToken* operand = node.first.get();
            // Null tests take a bare column only; UPPER(column) IS NULL is not recognized.
            if (operand == nullptr || operand->kind != ExpKind::Column || operand->fieldNumber == 0)
                return std::nullopt;
            shape.tested = {operand};
            shape.anyCase = true;
            return shape;
        }
        case ExpKind::Binary:
        case ExpKind::PartialCompare: {
            if (!IsComparison(node.op)) return std::nullopt;
            const auto tested = TestedColumnOf(node.first.get());
            // A parameter is refused even though its kind is Constant, so only constants written
            // in the expression reach the key range.
            if (!tested || !node.second || node.second->kind != ExpKind::Constant ||
                node.second->isParameter)
                return std::nullopt;
            shape.tested = *tested;
            shape.constant = node.second.get();
            if (node.kind == ExpKind::PartialCompare) {
                shape.partialLength = node.partialLength;
                // Case is ignored when either the column is wrapped in UPPER or the compare itself
                // asks for it. CollectCondition tells the two apart again, because only the second
                // one folds the constant.
                shape.caseInsensitive = tested->upper || node.caseInsensitive;
            } else {
                shape.caseInsensitive = tested->upper;
            }
            return shape;
        }
        case ExpKind::Predicate: {
            if (node.op != ExpOp::InList && node.op != ExpOp::NotInList &&
                node.op != ExpOp::Between && node.op != ExpOp::NotBetween)
                return std::nullopt;
            const auto tested = TestedColumnOf(node.first.get());
            if (!tested) return std::nullopt;
            shape.tested = *tested;
            shape.caseInsensitive = tested->upper;
            // Taken unchecked, and it may be null or not a constant; CollectCondition tests each
            // item before using it.
            shape.constant = node.second.get();
            return shape;
        }
        default:
            return std::nullopt;
    }
}

// Accepts null so that a chain's missing next node can be passed straight in and simply answers
// false.
bool IsConstantNode(const TExpToken* node) {
    return node != nullptr && node->kind == ExpKind::Constant && !node->isParameter;
}

}  // namespace

// ---- Walks over any index ----

template <typename Walk>
auto TDataCursor::OnIndexSlot(int slot, const IndexKey& key, Walk&& walk) {
    // The slot and key are stored in the cursor because the navigator is handed the cursor itself.
    // Both are set before the navigator is built, and the navigator, declared last, is destroyed
    // before they are put back.
    return Operate([&] {
        // Puts back the previous slot and key on every way out, exceptions included. Without it
        // walkKey_ would keep pointing at a caller's key after that key is gone, and a walk
        // started inside another would leave the outer one with the wrong slot.
        struct RestoreWalk {
            TDataCursor& cursor;
            int slot;
            const IndexKey* key;
            ~RestoreWalk() {
                cursor.walkSlot_ = slot;
                cursor.walkKey_ = key;
            }
        } restore{*this, walkSlot_, walkKey_};
        walkSlot_ = slot;
        walkKey_ = &key;
        IndexNavigator nav(table_->IndexFile(), *this, key.KeySize());
        return walk(nav);
    });
}

// Returns the first slot whose leading field is the wanted one, or -1. Later fields of a compound
// index do not count, since keys are sorted by the leading field first. The upper bound is
// inclusive: with 3 secondary indexes, slots 0 to 3 are tried.
int TDataCursor::IndexSlotForField(int fieldNumber, bool caseInsensitive, bool anyCase,
                                   bool ascendingOnly) const {
    const TIndexFile& index = table_->IndexFile();
    const FieldDescriptor* field = table_->FindField(fieldNumber);
    const bool isString = field != nullptr && field->type == FieldType::String;
    for (int slot = 0; slot <= index.GetSecondaryCount(); ++slot) {
        if (slot == kPrimarySlot && table_->NoPrimaryIndex()) continue;
        const IndexDescriptor& descriptor = index.GetIndexDescriptor(slot);
        if (descriptor.fieldNumbers[0] != fieldNumber) continue;
        // The case setting matters for string fields only; a number column can use any slot that
        // starts with it.
        if (!(anyCase || descriptor.caseInsensitive == caseInsensitive || !isString)) continue;
        // A slot can descend as a whole or just in its leading field, and either one rules it out
        // here.
        if (ascendingOnly && (descriptor.descending || descriptor.fieldDescending[0] != 0))
            continue;
        return slot;
    }
    return -1;
}

// Counts without visiting the entries between: the sequence numbers of the two ends are
// subtracted. Ends at 11 and 15 give 15 - 11 + 1 = 5.
std::int32_t TDataCursor::CountOnSlot(int slot, const IndexKey& key, const KeyRange& range) {
    if (range.empty) return 0;
    const auto size = static_cast<std::size_t>(key.KeySize());
    if (key.CompareKeys(range.from.data(), range.to.data(), size) > 0) return 0;
    return OnIndexSlot(slot, key, [&](IndexNavigator& nav) {
        const IndexEntry first = nav.LowerBound(range.from.data());
        const IndexEntry last = nav.LastNotAbove(range.to.data());
        if (!first.Valid() || !last.Valid()) return std::int32_t{0};
        // When no key falls inside the range, the first entry at or above the start lies just
        // behind the last one not above the end, for example 12 and 11, which gives 0. The max
        // keeps the count from going below that.
        return std::max<std::int32_t>(0, last.sequence - first.sequence + 1);
    });
}

// Replaces the content of out rather than adding to it, so callers that combine conditions need a
// second bitmap. An empty or reversed range leaves out sized and clear, which is a valid answer of
// no records.
void TDataCursor::CollectOnSlot(int slot, const IndexKey& key, const KeyRange& range,
                                bool countRanges, TRecordsBitmap& out) {
    out.SetCount(GetPhysicalRecordCount());
    out.ClearAll();
    const auto size = static_cast<std::size_t>(key.KeySize());
    if (range.empty || key.CompareKeys(range.from.data(), range.to.data(), size) > 0) return;
    bool outside = false;
    // Finds the cheaper side to walk. With 1000 active records and 700 in the range, 300 lie
    // outside, so the 300 are marked and the result inverted. With exactly half inside, the range
    // itself is walked.
    if (countRanges && !language_->HasLocale()) {
        const std::int32_t inside = CountOnSlot(slot, key, range);
        outside = table_->IndexFile().GetActiveCount() - inside < inside;
    }
    OnIndexSlot(slot, key, [&](IndexNavigator& nav) {
        // Cleared within the walk too, so that each run of it starts from an empty bitmap,
        // whatever an earlier run had marked.
        out.ClearAll();
        if (!outside) {
            // The range's entries by their places: a leaf's records are taken
            // together, without comparing their keys.
            const IndexEntry first = nav.LowerBound(range.from.data());
            const IndexEntry last = nav.LastNotAbove(range.to.data());
            if (!first.Valid() || !last.Valid() || first.sequence > last.sequence) return;
            out.Mark(nav.Record(first));
            // The first entry is already marked, so only the distance to the last is passed: 4
            // more for sequences 11 to 15.
            nav.EachRecordAhead(first, true, last.sequence - first.sequence, last.sequence,
                                [&out](std::int32_t record) { out.Mark(record); });
            return;
        }
        // More than half of the table: mark the keys outside, then invert.
        IndexEntry entry = nav.First();
        // Marks the keys below the start of the range and stops at the first key that is not below
        // it.
        while (entry.Valid() && nav.CompareEntry(entry, range.from.data()) < 0) {
            out.Mark(nav.Record(entry));
            if (!nav.Next(entry)) break;
        }
        // Steps to the first key above the range. If no key is at or below its end, that is the
        // very first entry. If nothing follows the last one inside, the entry is reset, since
        // otherwise the loop below would mark a record that belongs to the range.
        entry = nav.LastNotAbove(range.to.data());
        if (!entry.Valid())
            entry = nav.First();
        else if (!nav.Next(entry))
            entry = {};
        while (entry.Valid()) {
            out.Mark(nav.Record(entry));
            if (!nav.Next(entry)) break;
        }
        // Every bit left clear becomes set, including that of a record number which has no entry
        // in this slot.
        out.Invert();
    });
}

// ---- Serving a condition ----

bool TDataCursor::Servable(const FieldDescriptor& field) const {
    // A locale orders whole texts, which key ranges built character by
    // character from the order map do not follow: such texts are tested.
    return field.type != FieldType::String || !language_->HasLocale();
}

// Fills out with the records meeting one condition and returns true, or returns false when the
// indexes cannot serve it. After false, out may already hold marks of a partly collected list and
// must not be used.
bool TDataCursor::CollectCondition(const TExpToken& node, bool countRanges, TRecordsBitmap& out) {
    const auto shape = ShapeOf(node);
    if (!shape) return false;
    const TExpToken& column = *shape->tested.column;
    const FieldDescriptor* field = table_->FindField(column.fieldNumber);
    if (field == nullptr || !Servable(*field)) return false;
    // Only ascending slots are taken, because the walks expect keys to rise from the start of the
    // range to its end.
    const int slot =
        IndexSlotForField(column.fieldNumber, shape->caseInsensitive, shape->anyCase, true);
    if (slot < 0) return false;
    const IndexKey key = KeyOfSlot(slot);
    const bool caseInsensitiveIndex = table_->IndexFile().GetIndexDescriptor(slot).caseInsensitive;
    // UPPER(column) compares the constant as written; a partial compare
    // that ignores case folds it as the index folds its keys.
    const bool fold = !shape->tested.upper && shape->caseInsensitive;

    // Collects one range into the given bitmap. A non-null high makes it a two-sided range; then
    // op is not looked at and nothing is inverted.
    const auto collect = [&](ExpOp op, const TExpToken* constant, const TExpToken* high,
                             TRecordsBitmap& into) {
        bool invert = false;
        ColumnCondition condition;
        condition.partialLength = shape->partialLength;
        condition.foldConstant = fold;
        condition.constant = constant;
        condition.high = high;
        if (high == nullptr) {
            // An operator may be answered by the range of its opposite, in which case invert is
            // set and the bitmap is flipped after collecting.
            const auto rangeOp =
                RangeOpOf(op, constant == nullptr || IsNullConstant(constant), invert);
            if (!rangeOp) return false;
            condition.op = *rangeOp;
        }
        const auto range = BuildKeyRange(key, *field, *language_, caseInsensitiveIndex, condition);
        if (!range) return false;
        CollectOnSlot(slot, key, *range, countRanges, into);
        if (invert) into.Invert();
        return true;
    };

    switch (node.op) {
        case ExpOp::InList:
        case ExpOp::NotInList: {
            const TExpToken* item = shape->constant;
            if (!IsConstantNode(item)) return false;
            // The first item goes straight into out, which CollectOnSlot sizes and clears; the OR
            // below relies on that.
            if (!collect(ExpOp::Equal, item, nullptr, out)) return false;
            auto more = TRecordsBitmapStack::Instance().Acquire();
            // One spare bitmap serves all further items, as each collect clears it first. IN (3,
            // 5, 7) puts 3 into out, then ORs in 5 and 7.
            for (item = item->next.get(); item != nullptr; item = item->next.get()) {
                if (!IsConstantNode(item) || !collect(ExpOp::Equal, item, nullptr, *more))
                    return false;
                out.OrWith(*more);
            }
            // Inverted once, after the union of all items. Inverting each item before the OR would
            // mark every record as soon as two items differ.
            if (node.op == ExpOp::NotInList) out.Invert();
            return true;
        }
        case ExpOp::Between:
        case ExpOp::NotBetween: {
            const TExpToken* low = shape->constant;
            // The second bound is tested for presence before its isNull is read, so the order of
            // these tests matters. A null bound leaves the condition unserved.
            if (!IsConstantNode(low) || !IsConstantNode(low->next.get()) || low->isNull ||
                low->next->isNull || IsNullConstant(low) || IsNullConstant(low->next.get()))
                return false;
            if (!collect(ExpOp::Between, low, low->next.get(), out)) return false;
            if (node.op == ExpOp::NotBetween) out.Invert();
            return true;
        }
        default:
            return collect(node.op, shape->constant, nullptr, out);
    }
}

// One comparison turned into a key range, together with the slot and key it was built for; ranges
// can be compared only when their slots agree.
struct TDataCursor::SlotRange {
    int slot = -1;
    IndexKey key;
    KeyRange range;
};

// Succeeds only for a plain comparison with a non-null constant that maps to a single range.
// Lists, partial compares and null tests give nullopt.
std::optional<TDataCursor::SlotRange> TDataCursor::ComparisonRange(const TExpToken& node) {
    if (node.kind != ExpKind::Binary) return std::nullopt;
    const auto shape = ShapeOf(node);
    if (!shape || shape->partialLength != 0 || IsNullConstant(shape->constant)) return std::nullopt;
    bool invert = false;
    const auto rangeOp = RangeOpOf(node.op, false, invert);
    // An inverted range is everything outside one stretch of keys, which cannot be intersected by
    // picking a start and an end.
    if (!rangeOp || invert) return std::nullopt;
    const TExpToken& column = *shape->tested.column;
    const FieldDescriptor* field = table_->FindField(column.fieldNumber);
    if (field == nullptr || !Servable(*field)) return std::nullopt;
    const int slot =
        IndexSlotForField(column.fieldNumber, shape->caseInsensitive, shape->anyCase, true);
    if (slot < 0) return std::nullopt;
    ColumnCondition condition;
    condition.op = *rangeOp;
    condition.constant = shape->constant;
    condition.foldConstant = !shape->tested.upper && shape->caseInsensitive;
    IndexKey key = KeyOfSlot(slot);
    auto range =
        BuildKeyRange(key, *field, *language_,
                      table_->IndexFile().GetIndexDescriptor(slot).caseInsensitive, condition);
    if (!range) return std::nullopt;
    return SlotRange{slot, std::move(key), std::move(*range)};
}

// Answers two conditions joined by AND with one walk instead of two bitmaps. False means the pair
// cannot be merged, and out is then untouched.
bool TDataCursor::CollectBothConditions(const TExpToken& first, const TExpToken& second,
                                        bool countRanges, TRecordsBitmap& out) {
    auto a = ComparisonRange(first);
    if (!a) return false;
    const auto b = ComparisonRange(second);
    if (!b || b->slot != a->slot) return false;
    // The keys both ranges hold: the higher start and the lower end.
    const auto size = static_cast<std::size_t>(a->key.KeySize());
    KeyRange& range = a->range;
    range.empty = range.empty || b->range.empty;
    // For column >= 10 and column <= 20, the first range starts at 10 and the second ends at 20,
    // so the merged one is 10 to 20. Ranges that do not meet, such as >= 20 and <= 10, end up
    // reversed, and CollectOnSlot answers them with no records.
    if (a->key.CompareKeys(b->range.from.data(), range.from.data(), size) > 0)
        range.from = b->range.from;
    if (a->key.CompareKeys(b->range.to.data(), range.to.data(), size) < 0) range.to = b->range.to;
    CollectOnSlot(a->slot, a->key, range, countRanges, out);
    return true;
}

// ---- Rating ----

std::int32_t TDataCursor::EstimateMatches(ExpOp op, const TExpToken& column, int partialLength,
                                          const TExpToken* constant) {
    RequireOpen();
    // Without an index order there is no current slot to count on, and the answer is 0.
    if (!IndexOrder()) return 0;
    return EstimateOnSlot(slot_, op, column, partialLength, constant);
}

std::int32_t TDataCursor::EstimateOnSlot(int slot, ExpOp op, const TExpToken& column,
                                         int partialLength, const TExpToken* constant) {
    const FieldDescriptor* field = table_->FindField(column.fieldNumber);
    if (field == nullptr) return 0;
    const bool nullConstant = constant == nullptr || IsNullConstant(constant);
    // LIKE is counted as equality, with partialLength passed on to the key range.
    if (op == ExpOp::Like) op = ExpOp::Equal;
    if (op == ExpOp::NotLike) op = ExpOp::NotEqual;
    bool invert = false;
    ColumnCondition condition;
    auto rangeOp = RangeOpOf(op, nullConstant, invert);
    // Other operators count from the constant to the highest key.
    if (!rangeOp) rangeOp = nullConstant ? RangeOp::IsNotNull : RangeOp::GreaterOrEqual;
    condition.op = *rangeOp;
    condition.constant = constant;
    condition.partialLength = partialLength;
    condition.foldConstant = true;
    const IndexKey key = slot == slot_ ? key_ : KeyOfSlot(slot);
    const bool caseInsensitive = table_->IndexFile().GetIndexDescriptor(slot).caseInsensitive;
    const auto range = BuildKeyRange(key, *field, *language_, caseInsensitive, condition);
    // With no range to count, every active record is assumed to match, which puts the estimate
    // above the limit in RateNode for any table that is not tiny.
    if (!range) return table_->IndexFile().GetActiveCount();
    return CountOnSlot(slot, key, *range);
}

int TDataCursor::RateIndexUse(ExpOp parentOp, TExpToken& node, bool estimate) {
    RequireOpen();
    if (resultTable_ && !querySource_) return 0;
    return RateNode(parentOp, node, estimate);
}

// Rates a subtree as 2 when indexes can serve all of it, 1 when they serve only part of an AND,
// and 0 otherwise. Each visited node keeps its own rating in indexUse. The tree may be changed on
// the way, as operands of an AND can trade places.
int TDataCursor::RateNode(ExpOp parentOp, TExpToken& node, bool estimate) {
    int rating = 0;
    switch (node.kind) {
        case ExpKind::Unary:
            if (node.op == ExpOp::Not || node.op == ExpOp::Negate || node.op == ExpOp::Plus) {
                // The operand's rating is passed up unchanged, with this operator as its parent.
                rating = node.first ? RateNode(node.op, *node.first, estimate) : 0;
                node.indexUse = static_cast<std::uint8_t>(rating);
                return rating;
            }
            break;
        case ExpKind::Binary:
            if (node.op == ExpOp::And && node.first && node.second) {
                const int left = RateNode(node.op, *node.first, estimate);
                const int right = RateNode(node.op, *node.second, estimate);
                if (left == 2 && right == 2) {
                    rating = 2;
                } else if (left >= 1) {
                    rating = 1;
                } else if (right >= 1) {
                    // Moves the side an index can serve to the front, so that a rating of 1 always
                    // means the first operand is the one with index support. AND gives the same
                    // result in either order.
                    std::swap(node.first, node.second);
                    rating = 1;
                }
                node.indexUse = static_cast<std::uint8_t>(rating);
                return rating;
            }
            if (node.op == ExpOp::Or && node.first && node.second) {
                const int left = RateNode(node.op, *node.first, estimate);
                const int right = RateNode(node.op, *node.second, estimate);
                // An OR needs both sides fully served: a record missed by the index on one side
                // could still match through the other, so half an answer narrows nothing.
                rating = left == 2 && right == 2 ? 2 : 0;
                node.indexUse = static_cast<std::uint8_t>(rating);
                return rating;
            }
            break;
        default:
            break;
    }
    const auto shape = ShapeOf(node);
    const FieldDescriptor* field =
        shape ? table_->FindField(shape->tested.column->fieldNumber) : nullptr;
    // Descending slots are admitted here, unlike in CollectCondition, which asks for an ascending
    // one.
    if (shape && field != nullptr && Servable(*field) &&
        IndexSlotForField(shape->tested.column->fieldNumber, shape->caseInsensitive, shape->anyCase,
                          false) >= 0) {
        rating = 2;
        // The count is skipped for a condition with no operator above it, which keeps its 2
        // however many records match.
        if (estimate && parentOp != ExpOp::None) {
            // The 90 percent rule, counted on the index that serves the node.
            const int slot = IndexSlotForField(shape->tested.column->fieldNumber,
                                               shape->caseInsensitive, shape->anyCase, false);
            ExpOp op = node.op;
            // A list is judged by its first item alone: for IN (3, 5, 7) only the keys equal to 3
            // are counted.
            if (node.op == ExpOp::InList || node.op == ExpOp::NotInList) op = ExpOp::Equal;
            const std::int32_t matches = EstimateOnSlot(slot, op, *shape->tested.column,
                                                        shape->partialLength, shape->constant);
            const auto limit =
                static_cast<std::int32_t>(std::lround(table_->IndexFile().GetActiveCount() * 0.9));
            // With 1000 active records the limit is 900: 900 matches keep the rating of 2, while
            // 901 drop it to 0.
            if (matches > limit) rating = 0;
        }
    }
    node.indexUse = static_cast<std::uint8_t>(rating);
    return rating;
}

}  // namespace lks::tablestore

/*
 * Turns a condition on an index's first field into the lowest and highest key that satisfy it.
 * RangeOpOf maps the operator, then BuildKeyRange encodes the constants through StoredValueOf and
 * Encode and fills the bytes after the compared part low in from and high in to. A presence byte,
 * 0 for NULL and 1 for a value, leads the part, so NULL keys sort before values. Strict bounds
 * step the encoded key by one. A constant that has no exact stored form gives nullopt rather than
 * an approximate range.
 */
#include "tablestore/condition_range.h"

#include <algorithm>
#include <cstring>

#include "tablestore/expression_binder.h"
#include "tablestore/key_encoding.h"

namespace lks::tablestore {
namespace {

// The field's stored value of a constant; false when it has none that
// compares as the constant does.
bool StoredValueOf(const FieldDescriptor& field, const TExpToken& constant,
                   std::vector<std::uint8_t>& value) {
    const auto width = static_cast<std::size_t>(field.physicalSize);
    value.assign(width, 0);
    if (field.IsAutoIncrement()) return false;
    if (field.type == FieldType::String) {
        if (constant.resultType != exptype::String) return false;
        const std::string_view text = constant.StringValue();
        // One byte stays free for the terminating zero: a width of 11 takes texts of up to 10
        // bytes.
        if (width == 0 || text.size() > width - 1) return false;
        std::copy(text.begin(), text.end(), value.begin());
        return true;
    }
    if (constant.resultType != exptype::Code(field.type)) {
        // A number or moment of another type, as binding converts it.
        ExpTokenPtr target = AllocToken();
        target->resultType = exptype::Code(field.type);
        target->resultSubtype = static_cast<std::uint8_t>(field.subtype);
        target->size = field.physicalSize;
        target->scale = static_cast<std::uint8_t>(field.scale);
        std::uint8_t converted[8] = {};
        if (field.type == FieldType::Boolean || width > sizeof converted ||
            !ConvertValueToType(constant, *target, converted))
            return false;
        std::memcpy(value.data(), converted, width);
        return true;
    }
    switch (field.type) {
        case FieldType::Boolean: {
            std::int16_t raw = 0;
            std::memcpy(&raw, constant.Data(), sizeof raw);
            // A nonzero raw value is stored as 1, so that two constants meaning true give the same
            // key.
            const std::uint16_t flag = raw != 0 ? 1 : 0;
            std::memcpy(value.data(), &flag, sizeof flag);
            return true;
        }
        case FieldType::Bcd:
            if (constant.scale != field.scale) return false;
            break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp:
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::Word:
        case FieldType::Float:
            break;
        default:
            return false;  // bytes and BLOBs have no order that keys keep
    }
    if (static_cast<std::size_t>(constant.ValueCapacity()) < width) return false;
    std::memcpy(value.data(), constant.Data(), width);
    return true;
}

bool Encode(const IndexKey& key, const FieldDescriptor& field, const TableLanguage& language,
            bool fold, const TExpToken& constant, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> value;
    if (!StoredValueOf(field, constant, value)) return false;
    const KeyPart& part = key.Parts().front();
    const auto offset = static_cast<std::size_t>(part.offset);
    // The presence byte must say that a value follows; the part's width counts this byte.
    out[offset] = 1;
    FieldValueToKeyPart(field, value,
                        std::span(out).subspan(offset, static_cast<std::size_t>(part.width)), fold,
                        false, language);
    return true;
}

}  // namespace

std::optional<RangeOp> RangeOpOf(ExpOp op, bool nullConstant, bool& invert) {
    invert = false;
    switch (op) {
        case ExpOp::Equal:
            return nullConstant ? RangeOp::IsNull : RangeOp::Equal;
        case ExpOp::NotEqual:
            if (nullConstant) return RangeOp::IsNotNull;
            // The caller must take the complement of this range; a NULL constant needs none, since
            // IsNotNull is itself a range.
            invert = true;
            return RangeOp::Equal;
        case ExpOp::IsNull:
            return RangeOp::IsNull;
        case ExpOp::IsNotNull:
            return RangeOp::IsNotNull;
        case ExpOp::Greater:
            if (nullConstant) return std::nullopt;
            return RangeOp::Greater;
        case ExpOp::Less:
            if (nullConstant) return std::nullopt;
            return RangeOp::Less;
        case ExpOp::GreaterOrEqual:
            if (nullConstant) return std::nullopt;
            return RangeOp::GreaterOrEqual;
        case ExpOp::LessOrEqual:
            if (nullConstant) return std::nullopt;
            return RangeOp::LessOrEqual;
        default:
            return std::nullopt;
    }
}

std::optional<KeyRange> BuildKeyRange(const IndexKey& key, const FieldDescriptor& field,
                                      const TableLanguage& language, bool caseInsensitiveIndex,
                                      const ColumnCondition& condition) {
    if (key.Parts().empty()) return std::nullopt;
    const KeyPart& part = key.Parts().front();
    const auto size = static_cast<std::size_t>(std::max(key.KeySize(), kMaxKeySize));
    const auto presence = static_cast<std::size_t>(part.offset);
    const bool isString = field.type == FieldType::String;
    const bool fold = isString && caseInsensitiveIndex && condition.foldConstant;
    KeyRange range{std::vector<std::uint8_t>(size, 0), std::vector<std::uint8_t>(size, 0)};
    auto& from = range.from;
    auto& to = range.to;

    std::size_t compared = presence + static_cast<std::size_t>(part.width);
    if (condition.partialLength > 0) {
        if (!isString || condition.partialLength >= part.width - 1) return std::nullopt;
        // A partial compare of 3 characters with the part at offset 0 compares 4 bytes, the
        // presence byte and the 3 characters; the rest is filled.
        compared = presence + 1 + static_cast<std::size_t>(condition.partialLength);
    }
    const auto encode = [&](const TExpToken* constant, std::vector<std::uint8_t>& out) {
        return constant != nullptr && !constant->isNull &&
               Encode(key, field, language, fold, *constant, out);
    };

    RangeOp op = condition.op;
    // A high bound makes this BETWEEN, and op is not looked at.
    if (condition.high != nullptr) {
        if (!encode(condition.constant, from) || !encode(condition.high, to)) return std::nullopt;
        key.FillKeyLow(from, compared);
        key.FillKeyHigh(to, compared);
        return range;
    }
    if (op != RangeOp::IsNull && op != RangeOp::IsNotNull) {
        if (!encode(condition.constant, from)) return std::nullopt;
        to = from;
    }
    switch (op) {
        case RangeOp::Equal:
            key.FillKeyLow(from, compared);
            key.FillKeyHigh(to, compared);
            break;
        case RangeOp::GreaterOrEqual:
        case RangeOp::Greater:
            if (op == RangeOp::Greater) {
                // Adding one to the compared bytes gives the first key above the constant. If they
                // were all at their highest, the carry changes the presence byte from 1, and no
                // key can be greater.
                key.IncrementKey(from, compared);
                if (from[presence] != 1) range.empty = true;
            }
            key.FillKeyLow(from, compared);
            // Filling from 0 also overwrites the presence byte, so it is set back to 1 and the
            // range ends at the last value.
            key.FillKeyHigh(to, 0);
            to[presence] = 1;
            break;
        case RangeOp::LessOrEqual:
        case RangeOp::Less: {
            bool onlyNulls = false;
            if (op == RangeOp::Less) {
                // Taking one off gives the last key below the constant. If the value bytes were
                // all zero, the borrow turns the presence byte to 0: no value is less, and only
                // the NULL keys of a string remain.
                key.DecrementKey(to, compared);
                if (to[presence] != 1) onlyNulls = true;
            }
            key.FillKeyHigh(to, compared);
            key.FillKeyLow(from, 0);
            // For a string the range begins at the NULL keys; for other types it begins at the
            // first value.
            from[presence] = isString ? 0 : 1;
            if (onlyNulls) {
                if (!isString) range.empty = true;
                to[presence] = 0;
                key.FillKeyHigh(to, presence + 1);
            }
            break;
        }
        case RangeOp::IsNull:
            // Both buffers began as zeros, so the presence byte is already 0, the mark of NULL.
            key.FillKeyLow(from, presence + 1);
            key.FillKeyHigh(to, presence + 1);
            break;
        case RangeOp::IsNotNull:
            from[presence] = 1;
            key.FillKeyLow(from, presence + 1);
            key.FillKeyHigh(to, 0);
            to[presence] = 1;
            break;
    }
    return range;
}

}  // namespace lks::tablestore

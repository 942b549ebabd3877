#pragma once

// WholeNumberComparison: "column op constant" for a whole-number column and a
// whole-number constant, answered from a record's bytes without filling
// tokens. It keeps the evaluator's rules: "=" holds for NULL against NULL
// and "<>" for NULL against a value; an order with a NULL side fails.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "tablestore/exp_token.h"
#include "tablestore/field_descriptor.h"

namespace lks::tablestore {

class WholeNumberComparison {
  public:
    // Empty when the node is not such a comparison or its column is not a
    // stored whole number of the layout.
    static std::optional<WholeNumberComparison> For(const TExpToken& comparison,
                                                    const RecordLayout& layout);

    // For a record buffer of the layout's size (a shorter one reads NULL).
    bool Holds(std::span<const std::uint8_t> record) const {
        const bool columnNull =
            record.size() < recordSize_ || (presenceOffset_ >= 0 && record[presenceOffset_] == 0);
        if (columnNull || constantNull_) {
            const bool bothNull = columnNull && constantNull_;
            if (op_ == ExpOp::Equal) return bothNull;
            if (op_ == ExpOp::NotEqual) return !bothNull;
            return false;
        }
        const std::int64_t value = Read(record.data() + valueOffset_);
        switch (op_) {
            case ExpOp::Equal:
                return value == constant_;
            case ExpOp::NotEqual:
                return value != constant_;
            case ExpOp::Greater:
                return value > constant_;
            case ExpOp::Less:
                return value < constant_;
            case ExpOp::GreaterOrEqual:
                return value >= constant_;
            default:
                return value <= constant_;
        }
    }

  private:
    enum class Width : std::uint8_t { Int16, UInt16, Int32 };

    WholeNumberComparison() = default;
    // As the evaluator reads a column token's value.
    template <typename T>
    static std::int64_t As(const std::uint8_t* p) {
        T value{};
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    std::int64_t Read(const std::uint8_t* p) const {
        switch (width_) {
            case Width::Int16:
                return As<std::int16_t>(p);
            case Width::UInt16:
                return As<std::uint16_t>(p);
            default:
                return As<std::int32_t>(p);
        }
    }

    ExpOp op_ = ExpOp::Equal;
    Width width_ = Width::Int32;
    std::size_t recordSize_ = 0;
    std::ptrdiff_t presenceOffset_ = -1;  // -1: never NULL (the record ID)
    std::ptrdiff_t valueOffset_ = 0;
    bool constantNull_ = false;
    std::int64_t constant_ = 0;
};

}  // namespace lks::tablestore

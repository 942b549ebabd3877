#pragma once

// The type rules of the expression language: which operand types an operator
// accepts and what it yields. A BLOB of subtype memo counts as a string in
// every rule.

#include <cstdint>

#include "tablestore/exp_token.h"

namespace lks::tablestore {

bool IsStringLike(std::uint8_t type, std::uint8_t subtype);
bool IsMemo(std::uint8_t type, std::uint8_t subtype);
// smallint, integer, float, BCD and word.
bool IsNumericType(std::uint8_t type);
// smallint, integer and word.
bool IsIntegerLikeType(std::uint8_t type);
// date, time and timestamp.
bool IsDateTimeType(std::uint8_t type);

// Whether a binary operator may combine the pair (note the order of the
// arguments: left type, left subtype, right subtype, right type).
bool OperandTypesCompatible(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                            std::uint8_t rightSubtype, std::uint8_t rightType);
std::uint8_t BinaryResultType(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                              std::uint8_t rightSubtype, std::uint8_t rightType);
std::uint8_t BinaryResultSubtype(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                                 std::uint8_t rightSubtype, std::uint8_t rightType);
// Value size of a result type: 2, 4 or 8 bytes; 0 for types without a fixed size.
std::int32_t FixedTypeSize(std::uint8_t type);

bool UnaryOperandCompatible(ExpOp op, std::uint8_t operandType);
std::uint8_t UnaryResultType(ExpOp op, std::uint8_t operandType);
std::uint8_t UnaryResultSubtype(ExpOp op, std::uint8_t operandSubtype);

// Whether CAST may turn a value of the operand type into the target type.
bool CastCompatible(std::uint8_t targetType, std::uint8_t operandType, std::uint8_t operandSubtype);

}  // namespace lks::tablestore

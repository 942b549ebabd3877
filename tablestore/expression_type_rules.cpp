/*
 * Decides, from type and subtype codes alone, whether an operator or CAST may take its operands
 * and what type, subtype and size come out. The functions share no state. The result functions do
 * not repeat the compatibility checks: a comparison answers Boolean for any pair, so their answers
 * mean something only after OperandTypesCompatible or UnaryOperandCompatible has accepted the
 * operands. Type and subtype of a result come from separate functions that have to agree when a
 * rule changes.
 */
#include "tablestore/expression_type_rules.h"

#include "tablestore/exp_token.h"

namespace lks::tablestore {

// Both codes are tested, so a Blob of another subtype is not text, and the same subtype number on
// another type does not count.
bool IsMemo(std::uint8_t type, std::uint8_t subtype) {
    return type == exptype::Blob && subtype == expsubtype::Memo;
}

bool IsStringLike(std::uint8_t type, std::uint8_t subtype) {
    return type == exptype::String || IsMemo(type, subtype);
}

bool IsIntegerLikeType(std::uint8_t type) {
    return type == exptype::SmallInt || type == exptype::Integer || type == exptype::Word;
}

bool IsNumericType(std::uint8_t type) {
    return IsIntegerLikeType(type) || type == exptype::Float || type == exptype::Bcd;
}

bool IsDateTimeType(std::uint8_t type) {
    return type == exptype::Date || type == exptype::Time || type == exptype::Timestamp;
}

namespace {

// Date and Timestamp compare with each other; Time is left out because it compares only with Time.
bool IsDateOrTimestamp(std::uint8_t type) {
    return type == exptype::Date || type == exptype::Timestamp;
}

// None on the right stands for NULL and is accepted for every left type handled below; None on the
// left falls through to false, so the test is not symmetric. The right subtype comes before the
// right type, and as all four are std::uint8_t, swapped arguments would compile unnoticed.
bool EqualityCompatible(std::uint8_t lt, std::uint8_t ls, std::uint8_t rs, std::uint8_t rt) {
    const bool rightNull = rt == exptype::None;
    if (IsStringLike(lt, ls)) return rightNull || IsStringLike(rt, rs);
    // Has to follow the string test, which has already taken the memos. What is left can only be
    // compared with NULL.
    if (lt == exptype::Blob) return rightNull;
    if (IsDateOrTimestamp(lt)) return rightNull || IsDateOrTimestamp(rt);
    if (lt == exptype::Time || lt == exptype::Boolean || lt == exptype::Bytes) {
        return rightNull || rt == lt;
    }
    if (IsNumericType(lt)) return rightNull || IsNumericType(rt);
    return false;
}

// Stricter than equality: NULL on the right is refused, and Boolean, Bytes and non-memo Blob
// values have no order at all.
bool OrderingCompatible(std::uint8_t lt, std::uint8_t ls, std::uint8_t rs, std::uint8_t rt) {
    if (IsStringLike(lt, ls)) return IsStringLike(rt, rs);
    if (IsDateOrTimestamp(lt)) return IsDateOrTimestamp(rt);
    if (lt == exptype::Time) return rt == exptype::Time;
    if (IsNumericType(lt)) return IsNumericType(rt);
    return false;
}

bool AddCompatible(std::uint8_t lt, std::uint8_t ls, std::uint8_t rs, std::uint8_t rt) {
    if (IsStringLike(lt, ls)) return IsStringLike(rt, rs);
    if (IsDateTimeType(lt)) return IsIntegerLikeType(rt);
    // An integer may stand on either side of a date or time, so 1 + Date passes like Date + 1;
    // Float + Date and Date + Date are refused.
    if (IsIntegerLikeType(lt)) return IsDateTimeType(rt) || IsNumericType(rt);
    if (lt == exptype::Float || lt == exptype::Bcd) return IsNumericType(rt);
    return false;
}

// The sides are not interchangeable: Date - Integer and Timestamp - Date pass, Integer - Date and
// Date - Timestamp do not. No subtypes are needed because strings cannot be subtracted.
bool SubtractCompatible(std::uint8_t lt, std::uint8_t rt) {
    if (lt == exptype::Date) return rt == exptype::Date || IsIntegerLikeType(rt);
    if (IsNumericType(lt)) return IsNumericType(rt);
    if (lt == exptype::Time) return IsIntegerLikeType(rt) || rt == exptype::Time;
    if (lt == exptype::Timestamp) return IsDateTimeType(rt) || IsIntegerLikeType(rt);
    return false;
}

// Arithmetic between two numbers.
std::uint8_t NumericResultType(ExpOp op, std::uint8_t lt, std::uint8_t rt) {
    if (IsIntegerLikeType(lt) && IsIntegerLikeType(rt)) {
        // Two integers divide to Float, so 7 / 2 has room for 3.5.
        if (op == ExpOp::Divide) return exptype::Float;
        // Only the left side counts: Word - SmallInt is Word, SmallInt - Word is Integer.
        if (op == ExpOp::Subtract && lt == exptype::Word) return exptype::Word;
        return exptype::Integer;
    }
    // Float wins over BCD, whichever side it is on.
    if (lt == exptype::Float || rt == exptype::Float) return exptype::Float;
    return exptype::Bcd;  // BCD with an integer-like value or another BCD
}

}  // namespace

bool OperandTypesCompatible(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                            std::uint8_t rightSubtype, std::uint8_t rightType) {
    switch (op) {
        case ExpOp::Equal:
        case ExpOp::NotEqual:
            return EqualityCompatible(leftType, leftSubtype, rightSubtype, rightType);
        case ExpOp::Greater:
        case ExpOp::Less:
        case ExpOp::GreaterOrEqual:
        case ExpOp::LessOrEqual:
            return OrderingCompatible(leftType, leftSubtype, rightSubtype, rightType);
        case ExpOp::And:
        case ExpOp::Or:
            // Exact on both sides: an operand of type None is refused here, although equality
            // takes one on the right.
            return leftType == exptype::Boolean && rightType == exptype::Boolean;
        case ExpOp::Add:
            return AddCompatible(leftType, leftSubtype, rightSubtype, rightType);
        case ExpOp::Subtract:
            return SubtractCompatible(leftType, rightType);
        case ExpOp::Multiply:
        case ExpOp::Divide:
            return IsNumericType(leftType) && IsNumericType(rightType);
        default:
            return false;
    }
}

std::uint8_t BinaryResultType(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                              std::uint8_t rightSubtype, std::uint8_t rightType) {
    const std::uint8_t lt = leftType;
    const std::uint8_t rt = rightType;
    if (IsComparison(op) || op == ExpOp::And || op == ExpOp::Or) return exptype::Boolean;
    if (op == ExpOp::Add) {
        if (IsStringLike(lt, leftSubtype) && IsStringLike(rt, rightSubtype)) {
            // A memo on either side turns the sum into a Blob, which BinaryResultSubtype then
            // marks as Memo.
            return lt == exptype::String && rt == exptype::String ? exptype::String : exptype::Blob;
        }
        // The date type survives whichever side the integer is on. Two numbers match none of the
        // three and go on to the numeric rule at the end.
        for (std::uint8_t type : {exptype::Date, exptype::Time, exptype::Timestamp}) {
            if ((lt == type && IsIntegerLikeType(rt)) || (IsIntegerLikeType(lt) && rt == type)) {
                return type;
            }
        }
    }
    if (op == ExpOp::Subtract) {
        // Date - Date is an Integer; any other right operand yields Date, relying on the
        // compatibility check to have let only integers through. Time works the same way.
        if (lt == exptype::Date) return rt == exptype::Date ? exptype::Integer : exptype::Date;
        if (lt == exptype::Time) return rt == exptype::Time ? exptype::Integer : exptype::Time;
        if (lt == exptype::Timestamp) {
            // Three outcomes for a Timestamp on the left: minus Date or Time gives Integer, minus
            // another Timestamp gives Float, minus an integer stays Timestamp.
            if (rt == exptype::Date || rt == exptype::Time) return exptype::Integer;
            if (rt == exptype::Timestamp) return exptype::Float;
            return exptype::Timestamp;
        }
    }
    if (IsNumericType(lt) && IsNumericType(rt)) return NumericResultType(op, lt, rt);
    return exptype::None;
}

std::uint8_t BinaryResultSubtype(ExpOp op, std::uint8_t leftType, std::uint8_t leftSubtype,
                                 std::uint8_t rightSubtype, std::uint8_t rightType) {
    const bool addOrMultiply = op == ExpOp::Add || op == ExpOp::Multiply;
    const bool arithmetic = addOrMultiply || op == ExpOp::Subtract || op == ExpOp::Divide;
    // Money on the right carries over only for + and *, and only past a left subtype of 0: Float *
    // money is Money, while Float - money ends with subtype 0.
    if (addOrMultiply && leftSubtype == 0 && rightSubtype == expsubtype::Money) {
        return expsubtype::Money;
    }
    // Money on the left survives all four operations as long as the right side is a number, so
    // money / 2 stays Money.
    if (arithmetic && leftSubtype == expsubtype::Money && IsNumericType(rightType)) {
        return expsubtype::Money;
    }
    // A memo on the left is enough, since a compatible right side is then string-like; a memo on
    // the right counts only after a String.
    if (op == ExpOp::Add && (IsMemo(leftType, leftSubtype) ||
                             (leftType == exptype::String && IsMemo(rightType, rightSubtype)))) {
        return expsubtype::Memo;
    }
    return 0;
}

std::int32_t FixedTypeSize(std::uint8_t type) {
    switch (type) {
        case exptype::Boolean:
        case exptype::SmallInt:
        case exptype::Word:
            return 2;
        case exptype::Date:
        case exptype::Integer:
        case exptype::Time:
            return 4;
        case exptype::Float:
        case exptype::Timestamp:
        case exptype::Bcd:
            return 8;
        // String, Bytes and Blob end here, so a caller has to read 0 as a length the type alone
        // does not tell.
        default:
            return 0;
    }
}

bool UnaryOperandCompatible(ExpOp op, std::uint8_t operandType) {
    switch (op) {
        case ExpOp::Not:
            return operandType == exptype::Boolean;
        case ExpOp::IsNull:
        case ExpOp::IsNotNull:
            // No type is refused, not even None, so testing a bare NULL passes.
            return true;
        case ExpOp::Negate:
        case ExpOp::Plus:
            // Word is the one type that Plus takes and Negate refuses. Boolean, String, Bytes and
            // Blob are refused by both.
            return operandType == exptype::Date || operandType == exptype::SmallInt ||
                   operandType == exptype::Integer || operandType == exptype::Float ||
                   operandType == exptype::Bcd || operandType == exptype::Time ||
                   operandType == exptype::Timestamp ||
                   (op == ExpOp::Plus && operandType == exptype::Word);
        default:
            return false;
    }
}

std::uint8_t UnaryResultType(ExpOp op, std::uint8_t operandType) {
    if (op == ExpOp::Not || op == ExpOp::IsNull || op == ExpOp::IsNotNull) return exptype::Boolean;
    return operandType;
}

// A sign keeps the subtype, so -money stays Money. The Boolean results drop it; otherwise IS NULL
// on a memo would yield a Boolean carrying the memo subtype.
std::uint8_t UnaryResultSubtype(ExpOp op, std::uint8_t operandSubtype) {
    if (op == ExpOp::Not || op == ExpOp::IsNull || op == ExpOp::IsNotNull) return 0;
    return operandSubtype;
}

namespace {

// Sees only the type, so a Blob operand fits no target but Blob here; CastCompatible gives memos
// their second chance.
bool CastFrom(std::uint8_t target, std::uint8_t operand) {
    using namespace exptype;
    switch (target) {
        case String:
        case Bytes:
            // An exclusion rather than a list, so None passes as well; the remaining targets name
            // each operand they take and refuse it.
            return operand != Blob;
        case Date:
            return operand == String || operand == Date || operand == Bytes || operand == Timestamp;
        case Blob:
            return operand == Blob;
        case Boolean:
            return operand == String || operand == Boolean || operand == SmallInt ||
                   operand == Integer || operand == Bcd || operand == Bytes || operand == Word;
        // Kept apart from the neighbouring groups because it takes both Boolean and Float: the
        // Boolean target refuses Float, and Integer, Float and Bcd refuse Boolean.
        case SmallInt:
        case Word:
            return operand == String || operand == Boolean || operand == SmallInt ||
                   operand == Integer || operand == Float || operand == Bcd || operand == Bytes ||
                   operand == Word;
        case Integer:
        case Float:
        case Bcd:
            return operand == String || operand == SmallInt || operand == Integer ||
                   operand == Float || operand == Bcd || operand == Bytes || operand == Word;
        // Date and Time do not cast into each other, but Timestamp takes both and casts into
        // either.
        case Time:
            return operand == String || operand == Bytes || operand == Time || operand == Timestamp;
        case Timestamp:
            return operand == String || operand == Date || operand == Bytes || operand == Time ||
                   operand == Timestamp;
        default:
            return false;
    }
}

}  // namespace

bool CastCompatible(std::uint8_t targetType, std::uint8_t operandType,
                    std::uint8_t operandSubtype) {
    // The direct test is what lets a memo be cast to Blob, since a String cannot. Memo to Integer
    // fails here as a Blob and passes below as a String; a Blob of another subtype gets no second
    // try.
    if (CastFrom(targetType, operandType)) return true;
    return IsMemo(operandType, operandSubtype) && CastFrom(targetType, exptype::String);
}

}  // namespace lks::tablestore

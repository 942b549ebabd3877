#pragma once

// TExpToken: one node of an expression tree, and TExpTokenStack: the
// process-wide pool that tokens are taken from and returned to.
//
// A tree owns its nodes: every link below a node is an ExpTokenPtr, which
// hands the whole subtree back to the pool when it goes, so a tree that an
// error interrupts half-built returns its tokens by itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/field_type.h"

namespace lks::tablestore {

// Field type and subtype codes as the nodes carry them (one byte each).
namespace exptype {
inline constexpr std::uint8_t Code(FieldType type) {
    return static_cast<std::uint8_t>(type);
}
inline constexpr std::uint8_t None = Code(FieldType::None);  // the NULL literal
inline constexpr std::uint8_t String = Code(FieldType::String);
inline constexpr std::uint8_t Date = Code(FieldType::Date);
inline constexpr std::uint8_t Blob = Code(FieldType::Blob);
inline constexpr std::uint8_t Boolean = Code(FieldType::Boolean);
inline constexpr std::uint8_t SmallInt = Code(FieldType::SmallInt);
inline constexpr std::uint8_t Integer = Code(FieldType::Integer);
inline constexpr std::uint8_t Float = Code(FieldType::Float);
inline constexpr std::uint8_t Bcd = Code(FieldType::Bcd);
inline constexpr std::uint8_t Bytes = Code(FieldType::Bytes);
inline constexpr std::uint8_t Time = Code(FieldType::Time);
inline constexpr std::uint8_t Timestamp = Code(FieldType::Timestamp);
inline constexpr std::uint8_t Word = Code(FieldType::Word);
}  // namespace exptype

namespace expsubtype {
inline constexpr std::uint8_t Money = static_cast<std::uint8_t>(FieldSubtype::Money);
inline constexpr std::uint8_t Memo = static_cast<std::uint8_t>(FieldSubtype::Memo);
inline constexpr std::uint8_t AutoInc = static_cast<std::uint8_t>(FieldSubtype::AutoIncrement);
}  // namespace expsubtype

class TExpToken;

// Node kinds.
enum class ExpKind : std::uint8_t {
    None = 0,
    Unary = 1,           // NOT, unary minus, unary plus
    Binary = 2,          // comparisons, AND, OR, arithmetic
    PartialCompare = 3,  // made by binding from "=", "<>" or LIKE
    Column = 4,
    Constant = 5,  // also NULL, TRUE, CURRENT_DATE, "?"
    SubSelect = 6,
    Function = 10,
    Predicate = 12,  // LIKE, BETWEEN, IN and their NOT forms
};

// Operator and function codes (the token's operator byte).
enum class ExpOp : std::uint8_t {
    None = 0,
    IsNull = 1,  // unary forms, built by callers only
    IsNotNull = 2,
    Equal = 3,
    NotEqual = 4,
    Greater = 5,
    Less = 6,
    GreaterOrEqual = 7,
    LessOrEqual = 8,
    Not = 9,
    And = 10,
    Or = 11,
    Negate = 15,
    Plus = 16,
    Add = 17,  // sum or concatenation
    Subtract = 18,
    Multiply = 19,
    Divide = 20,
    Sum = 23,
    Count = 24,
    Min = 25,
    Max = 26,
    Avg = 27,
    Like = 31,
    InList = 32,
    InSubSelect = 33,
    Upper = 35,
    Lower = 36,
    Between = 40,
    NotBetween = 41,
    NotLike = 42,
    NotInList = 43,
    NotInSubSelect = 44,
    Substring = 45,
    Replace = 46,
    Pos = 47,
    Occurs = 48,
    TrimLeading = 49,
    TrimTrailing = 50,
    TrimBoth = 51,
    Cast = 52,
    ExtractYear = 53,
    ExtractMonth = 54,
    ExtractDay = 55,
    ExtractDayOfWeek = 56,
    ExtractHour = 57,
    ExtractMinute = 58,
    ExtractSecond = 59,
    If = 60,
    Abs = 61,
    Round = 62,
};

constexpr bool IsComparison(ExpOp op) {
    return op >= ExpOp::Equal && op <= ExpOp::LessOrEqual;
}
constexpr bool IsAggregate(ExpOp op) {
    return op >= ExpOp::Sum && op <= ExpOp::Avg;
}

// Returns a token (and everything it links to) to the pool.
struct ExpTokenRelease {
    void operator()(TExpToken* token) const noexcept;
};

// Owner of a token and its subtree.
using ExpTokenPtr = std::unique_ptr<TExpToken, ExpTokenRelease>;

class TExpToken {
  public:
    // Value buffers are reserved in steps of this many bytes.
    static constexpr std::int32_t kValueGranule = 255;

    TExpToken();
    TExpToken(const TExpToken&) = delete;
    TExpToken& operator=(const TExpToken&) = delete;
    ~TExpToken() = default;

    // Empties the text, zeroes every field and link, and gives the token a
    // fresh zeroed value buffer of 255 bytes.
    void Clear();

    // Copies every field of another token, the value buffer included, but no
    // link: links own their subtrees, so callers copy or move them themselves.
    void Assign(const TExpToken& other);

    // Reserves the value buffer for n bytes and sets the size to n when n
    // differs from the size. Reservation rounds up to the granule and never
    // shrinks; n below 1 frees the buffer.
    void SetDataSize(std::int32_t n);

    // Makes the value buffer hold at least n bytes (in granules; it never
    // shrinks), leaving the size as it is.
    void ReserveValue(std::int32_t n);

    // The value buffer: at least Size() bytes when the size is above 0.
    std::span<std::uint8_t> Value() { return value_; }
    std::span<const std::uint8_t> Value() const { return value_; }
    std::uint8_t* Data() { return value_.data(); }
    const std::uint8_t* Data() const { return value_.data(); }
    std::int32_t ValueCapacity() const { return static_cast<std::int32_t>(value_.size()); }
    // Zeroes the value buffer.
    void ZeroValue();
    // Stores a text as a null-terminated string value of size length + 1.
    void SetStringValue(std::string_view text);
    // The null-terminated string held in the value buffer.
    std::string_view StringValue() const;

    // Moves every link of another token here (parents of the moved nodes follow).
    void TakeLinks(TExpToken& other);

    std::string text;  // as written: operator, keyword, name or literal
    ExpKind kind = ExpKind::None;
    ExpOp op = ExpOp::None;
    std::uint8_t indexUse = 0;  // 0 none, 1 partial, 2 full (cursor rating)
    std::uint8_t sqlMark1 = 0;
    std::uint8_t sqlMark2 = 0;
    std::string columnName;         // column nodes: the name without table prefix
    std::uint16_t fieldNumber = 0;  // bound column, 1-based; 0 while unbound
    std::string tableName;          // correlation name written before "."
    void* sqlPointer = nullptr;
    void* subSelect = nullptr;
    bool isNull = false;
    bool isParameter = false;
    std::int32_t partialLength = 0;  // partial compares: leading characters compared
    bool caseInsensitive = false;
    std::uint8_t resultType = 0;  // engine field type code; 0 for the NULL literal
    std::uint8_t resultSubtype = 0;
    std::int32_t size = 0;  // value size in bytes (strings: length + 1)
    std::uint8_t scale = 0;
    bool cameFromString = false;  // a string constant turned into a column
    std::uint8_t savedType = 0;
    std::uint8_t savedSubtype = 0;
    std::uint32_t savedSize = 0;
    std::uint8_t savedScale = 0;

    TExpToken* parent = nullptr;  // set by the type checker; not owning
    ExpTokenPtr first;            // operand of a unary node, left of a binary node, most arguments
    ExpTokenPtr second;           // right operand
    ExpTokenPtr third;            // ELSE branch of IF
    // Next member of a list: the high bound after the low bound of BETWEEN, the
    // next IN item, the replacement after REPLACE's search text, the FOR after
    // SUBSTRING's FROM, the second size argument of a type.
    ExpTokenPtr next;

  private:
    std::vector<std::uint8_t> value_;
};

// The process-wide pool of idle tokens.
class TExpTokenStack {
  public:
    static TExpTokenStack& Instance();

    TExpTokenStack();
    ~TExpTokenStack();
    TExpTokenStack(const TExpTokenStack&) = delete;
    TExpTokenStack& operator=(const TExpTokenStack&) = delete;

    // The last idle token, cleared; a new one when none is idle.
    ExpTokenPtr Acquire();
    // Takes a token back; its subtree is returned first, in post-order.
    void Release(TExpToken* token) noexcept;

    // Tokens made so far and not destroyed; tokens waiting in the pool.
    std::size_t CreatedCount() const;
    std::size_t IdleCount() const;
    // Tokens handed out and not yet returned.
    std::size_t InUseCount() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<TExpToken>> idle_;
    std::size_t created_ = 0;
};

// A cleared token from the pool.
ExpTokenPtr AllocToken();
// Returns a token and its subtree to the pool; the variable becomes empty.
void FreeExpression(ExpTokenPtr& tree);

}  // namespace lks::tablestore

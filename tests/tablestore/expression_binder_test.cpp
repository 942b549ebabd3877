/*
 * Runs filter texts through binding and compares the resulting tree, dumped operator first, with
 * an expected text. Binding reads a type-checked tree and returns a new one, in which suitable
 * string compares have become prefix compares and constants have taken the type of the column they
 * meet where they fit it exactly. Two further tests call the conversion of single values and the
 * removal of conditions on NULL directly, the latter on trees that are parsed but not checked.
 * Token counts taken before and after show whether nodes are released.
 */
#include "tablestore/expression_binder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "expression_dump.h"
#include "expression_test_support.h"
#include "tablestore/date_time.h"
#include "tablestore/exp_tree.h"

namespace lks::tablestore {
namespace {

using testing::BoundFilter;
using testing::DumpExpression;
using testing::DumpValue;
using testing::TokensInUse;

// Rows are filled by position, so one that wants only caseInsensitive still has to write false for
// noPartialCompare first.
struct BindCase {
    const char* text;
    // Tags such as f, w and bcd name a constant's type. A bcd number is the scaled integer with
    // its scale as the last digit: 12.5 against Amount, which has scale 2, becomes 1250 followed
    // by 2, hence bcd:12502.
    const char* bound;
    // When set, a trailing star is an ordinary character: 'Sm*' keeps all three characters and
    // gets length 0, which means the whole string is compared.
    bool noPartialCompare = false;
    // Marks an = compare with ci even without a star. A prefix compare made from LIKE does not
    // carry the mark, as the 'sm%' row shows.
    bool caseInsensitive = false;
};

// clang-format off
const BindCase kBindCases[] = {
    // partial and case-insensitive string compares: (=[length] ...), ",ci" when ignoring case
    {"Name = 'Sm*'", "(=[2] Name 'Sm')"},
    {"Name <> 'Sm*'", "(<>[2] Name 'Sm')"},
    {"Name = 'Sm*'", "(=[0] Name 'Sm*')", true},
    {"Name = 'smith'", "(=[0,ci] Name 'smith')", false, true},
    {"Name = 'sm*'", "(=[2,ci] Name 'sm')", false, true},
    {"Name = '*'", "(=[0] Name '*')"},
    {"Name = 'Smith'", "(= Name 'Smith')"},
    {"Name > 'Sm*'", "(> Name 'Sm*')"},
    {"UPPER(Name) = 'SM*'", "(=[2] (UPPER Name) 'SM')"},
    {"Qty = 5 AND Name = 'x*'", "(AND (= Qty 5) (=[1] Name 'x'))"},
    {"Name = City", "(= Name City)"},
    // LIKE with one "%" at the end is a prefix compare
    {"Name LIKE 'Sm%'", "(=[2] Name 'Sm')"},
    {"Name NOT LIKE 'Sm%'", "(<>[2] Name 'Sm')"},
    {"Name LIKE 'sm%'", "(=[2] Name 'sm')", false, true},
    {"Name LIKE '%'", "(LIKE Name '%')"},
    {"Name LIKE 'S_%'", "(LIKE Name 'S_%')"},
    {"Name LIKE '%s'", "(LIKE Name '%s')"},
    {"Name LIKE 'a%b%'", "(LIKE Name 'a%b%')"},
    {"Name LIKE 'Smith'", "(LIKE Name 'Smith')"},
    // constants arrive in the type of the value they meet
    {"Total = 2", "(= Total f:2)"},
    {"Qty = -5", "(= Qty -5)"},
    {"Qty = 2.0", "(= Qty 2)"},
    // a number the type cannot hold exactly stays as it is, compared as a number
    {"Qty = 2.9", "(= Qty f:2.9)"},
    {"Qty = 4294967300", "(= Qty f:4294967300)"},
    {"Amount = 3", "(= Amount bcd:3002)"},
    {"Amount < 12.5", "(< Amount bcd:12502)"},
    {"Count16 > 3.5", "(> Count16 f:3.5)"},
    {"Count16 > 3", "(> Count16 w:3)"},
    {"Count16 > 70000", "(> Count16 70000)"},
    {"Qty IN (1, 2.9)", "(IN Qty 1 f:2.9)"},
    {"Qty BETWEEN 1.5 AND -2.5", "(BETWEEN Qty f:1.5 f:-2.5)"},
    {"Qty BETWEEN 1.0 AND -2.0", "(BETWEEN Qty 1 -2)"},
    {"Total NOT BETWEEN 1 AND 2", "(NOT BETWEEN Total f:1 f:2)"},
    {"Name IN ('a', 'b')", "(IN Name 'a' 'b')"},
    // functions keep their arguments; IF is copied as it stands
    {"SUBSTRING(Name FROM 1 FOR 2) = 'Sm'", "(= (SUBSTRING Name 1 2) 'Sm')"},
    {"IF(Qty > 1 THEN 1 ELSE 2) = 1", "(= (IF (> Qty 1) 1 2) 1)"},
    {"REPLACE('a' WITH 'b' IN Name) = 'x'", "(= (REPLACE Name 'a' 'b') 'x')"},
};
// clang-format on

TEST(ExpressionBinder, BoundTrees) {
    for (const BindCase& c : kBindCases) {
        EXPECT_EQ(DumpExpression(BoundFilter(c.text, c.noPartialCompare, c.caseInsensitive).get()),
                  c.bound)
            << "text: " << c.text;
    }
}

// The text holds a star compare, a number list and a LIKE prefix, so a binder that rewrote its
// input in place would make the tree differ from the copy.
TEST(ExpressionBinder, LeavesTheCheckedTreeAsItWas) {
    ExpTokenPtr tree = testing::CheckedFilter("Name = 'Sm*' AND Qty IN (1, 2.5) OR Name LIKE 'a%'");
    ExpTokenPtr before = CopyExpression(tree.get());
    // Counted while the checked tree and its copy are both alive, so the later count matches only
    // if the bound tree has given back every node by the end of the inner block.
    const std::size_t inUse = TokensInUse();
    {
        ExpTokenPtr bound = BindExpression(*tree, {});
        EXPECT_TRUE(ExpressionsEqual(tree.get(), before.get()));
        // The bound tree's parent links stay inside it.
        EXPECT_EQ(bound->parent, nullptr);
        EXPECT_EQ(bound->first->parent, bound.get());
        // AND binds tighter than OR, so the root is OR, its first child AND, and that node's
        // second child the IN predicate.
        EXPECT_EQ(bound->first->second->parent, bound->first.get());
        EXPECT_EQ(bound->first->second->second->parent, bound->first->second.get());
    }
    EXPECT_EQ(TokensInUse(), inUse);
}

TEST(ExpressionBinder, PartialConstantLosesItsStar) {
    ExpTokenPtr bound = BoundFilter("Name = 'Sm*'");
    EXPECT_EQ(bound->kind, ExpKind::PartialCompare);
    EXPECT_EQ(bound->partialLength, 2);
    EXPECT_FALSE(bound->caseInsensitive);
    // Two characters and one more byte: the size shrinks along with the removed star.
    EXPECT_EQ(bound->second->size, 3);
    EXPECT_EQ(bound->second->StringValue(), "Sm");
}

// A constant node of a type holding the given bytes.
template <typename T>
ExpTokenPtr Value(std::uint8_t type, T value, std::uint8_t scale = 0) {
    ExpTokenPtr node = AllocToken();
    node->kind = ExpKind::Constant;
    node->resultType = type;
    node->scale = scale;
    // The bytes are copied raw, so T must have the width the type is stored in: 32 bits for a
    // date, a double for a timestamp, 64 bits for bcd.
    node->SetDataSize(sizeof(T));
    std::memcpy(node->Data(), &value, sizeof(T));
    return node;
}

// A conversion succeeds only if the target holds the value exactly: -2.0 becomes an integer, while
// -2.7, 1e20 and 70000 as a smallint are refused. The exception here is timestamp to date, which
// drops the five hours. Going the other way, day 739039 times 86400000 milliseconds gives
// 63852969600000.
TEST(ExpressionBinder, ConvertValueToType) {
    const std::int32_t day = DateFromCivil(2024, 6, 2).value();
    struct Case {
        ExpTokenPtr source;
        std::uint8_t targetType;
        std::uint8_t targetScale;
        const char* converted;  // empty: no conversion
    };
    // clang-format off
    Case cases[] = {
        {Value(exptype::Timestamp, double(day) * kMsPerDay + 5 * 3'600'000.0), exptype::Date, 0, "d:739039"},
        {Value(exptype::Date, day), exptype::Timestamp, 0, "ts:63852969600000"},
        {Value(exptype::Integer, 70000), exptype::SmallInt, 0, ""},
        {Value(exptype::Integer, 32767), exptype::SmallInt, 0, "si:32767"},
        {Value(exptype::Integer, -1), exptype::Word, 0, ""},
        {Value(exptype::SmallInt, std::int16_t{-1}), exptype::Integer, 0, "-1"},
        {Value(exptype::SmallInt, std::int16_t{-1}), exptype::Word, 0, ""},
        {Value(exptype::Word, std::uint16_t{65535}), exptype::Integer, 0, "65535"},
        {Value(exptype::Float, -2.7), exptype::Integer, 0, ""},
        {Value(exptype::Float, -2.0), exptype::Integer, 0, "-2"},
        {Value(exptype::Float, 1e20), exptype::Integer, 0, ""},
        {Value(exptype::Float, 2.9), exptype::SmallInt, 0, ""},
        {Value(exptype::Bcd, std::int64_t{12342}), exptype::Integer, 0, ""},
        {Value(exptype::Bcd, std::int64_t{12002}), exptype::Integer, 0, "12"},
        {Value(exptype::Bcd, std::int64_t{-12002}), exptype::SmallInt, 0, "si:-12"},
        {Value(exptype::Bcd, std::int64_t{12342}), exptype::Float, 0, "f:12.34"},
        {Value(exptype::Integer, 7), exptype::Float, 0, "f:7"},
        {Value(exptype::Integer, 7), exptype::Bcd, 2, "bcd:7002"},
        {Value(exptype::Word, std::uint16_t{7}), exptype::Bcd, 0, "bcd:70"},
        {Value(exptype::Float, 2.5), exptype::Bcd, 1, "bcd:251"},
        {Value(exptype::Float, -0.05), exptype::Bcd, 2, "bcd:-52"},
        {Value(exptype::Date, day), exptype::Integer, 0, ""},
        {Value(exptype::Integer, 7), exptype::Date, 0, ""},
        {Value(exptype::Float, 7.0), exptype::Time, 0, ""},
    };
    // clang-format on
    for (Case& c : cases) {
        ExpTokenPtr target = AllocToken();
        target->resultType = c.targetType;
        // Used by the bcd targets: 7 at scale 2 is stored as 700 followed by the digit 2, so 7002.
        target->scale = c.targetScale;
        // Eight bytes hold the widest results, a double or a 64-bit bcd; zeroing defines the bytes
        // a narrower result leaves unwritten.
        std::uint8_t out[8] = {};
        const bool converted = ConvertValueToType(*c.source, *target, out);
        const std::string label = DumpValue(*c.source) + " to type " + std::to_string(c.targetType);
        // A mismatch ends the test here, so the buffer is not decoded after an unexpected refusal.
        ASSERT_EQ(converted, *c.converted != '\0') << label;
        if (!converted) continue;
        ExpTokenPtr result = AllocToken();
        result->resultType = c.targetType;
        result->ReserveValue(8);
        std::memcpy(result->Data(), out, 8);
        EXPECT_EQ(DumpValue(*result), c.converted) << label;
    }
}

// A compare with NULL is dropped and its parent shrinks to what is left: AND and OR keep the other
// operand, and NOT goes with its operand. An IF goes with its condition, so IF(A = NULL THEN B
// ELSE C) = 1 leaves just the 1.
TEST(ExpressionBinder, RemoveResolvedConditions) {
    struct Case {
        const char* text;
        const char* rest;  // empty: the whole condition goes
    };
    // clang-format off
    const Case cases[] = {
        {"A = 1", "(= A 1)"},
        {"A = 1 AND B = NULL", "(= A 1)"},
        {"NULL <> A AND B = 1", "(= B 1)"},
        {"A = NULL OR B = NULL", ""},
        {"NOT (A = NULL) AND B = 2", "(= B 2)"},
        {"(A = NULL AND C = 3) OR B = 2", "(OR (= C 3) (= B 2))"},
        {"IF(A = NULL THEN B ELSE C) = 1", "1"},
        {"IF(A = 1 THEN B ELSE C) = 1", "(= (IF (= A 1) B C) 1)"},
        {"NOT (A = NULL)", ""},
    };
    // clang-format on
    const std::size_t before = TokensInUse();
    for (const Case& c : cases) {
        ExpTokenPtr tree = testing::ParseFilterText(c.text);
        // The owning pointer is passed itself because the root may be replaced or reset to null;
        // the return value and the null pointer must agree.
        const bool gone = RemoveResolvedConditions(tree);
        EXPECT_EQ(gone, *c.rest == '\0') << c.text;
        EXPECT_EQ(gone, tree == nullptr) << c.text;
        if (tree) {
            EXPECT_EQ(DumpExpression(tree.get()), c.rest) << c.text;
        }
    }
    EXPECT_EQ(TokensInUse(), before);
}

}  // namespace
}  // namespace lks::tablestore

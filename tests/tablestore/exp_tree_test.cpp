/*
 * Checks expression tokens and the trees built from them: value buffers, recycling through a
 * shared pool, deep copies, equality and the questions asked of a tree. Most trees come from
 * parsing filter text. Nodes link to their operands through first and second, and list members are
 * chained through next. The pool's in-use count serves as a leak check: it must return to its
 * starting value once the trees go out of scope.
 */
#include "tablestore/exp_tree.h"

#include <gtest/gtest.h>

#include "expression_dump.h"
#include "expression_test_support.h"

namespace lks::tablestore {
namespace {

using testing::DumpExpression;
using testing::ParseFilterText;
using testing::TokensInUse;

// Lets the parser accept aggregates and COUNT(*), which the predicate cases below need.
constexpr ExpAllow kSql =
    ExpAllow::Aggregates | ExpAllow::AllColumns | ExpAllow::ExtendedPredicates;

TEST(ExpToken, ValueBufferGrowsInGranulesAndNeverShrinks) {
    ExpTokenPtr token = AllocToken();
    EXPECT_EQ(token->ValueCapacity(), 255);
    // Capacity grows in steps of 255, so 256 bytes need two steps, 510. Shrinking to 10 keeps
    // them, but a size of 0 drops the buffer.
    token->SetDataSize(256);
    EXPECT_EQ(token->size, 256);
    EXPECT_EQ(token->ValueCapacity(), 510);
    token->SetDataSize(10);
    EXPECT_EQ(token->ValueCapacity(), 510);
    token->SetDataSize(0);
    EXPECT_EQ(token->ValueCapacity(), 0);
    token->SetDataSize(600);
    token->Data()[599] = 7;
    token->Clear();  // a larger buffer is replaced by a fresh 255-byte one
    EXPECT_EQ(token->ValueCapacity(), 255);
    EXPECT_EQ(token->size, 0);
}

TEST(ExpToken, PoolRecyclesTokensCleared) {
    TExpTokenStack& pool = TExpTokenStack::Instance();
    ExpTokenPtr token = AllocToken();
    token->text = "used";
    token->SetStringValue("abc");
    // Hangs a child on the token, so that one reset must return two tokens to the pool.
    token->first = AllocToken();
    const std::size_t inUse = pool.InUseCount();
    const std::size_t idle = pool.IdleCount();
    token.reset();
    EXPECT_EQ(pool.InUseCount(), inUse - 2);
    EXPECT_EQ(pool.IdleCount(), idle + 2);
    // Taken from the idle tokens, as the count below shows, so no text, value or child of an
    // earlier use may remain.
    ExpTokenPtr again = AllocToken();
    EXPECT_TRUE(again->text.empty());
    EXPECT_EQ(again->Data()[0], 0);
    EXPECT_FALSE(again->first);
    EXPECT_EQ(pool.IdleCount(), idle + 1);
}

TEST(ExpTree, CopyIsDeepAndEqual) {
    const std::size_t before = TokensInUse();
    {
        ExpTokenPtr tree = ParseFilterText("A = 1 AND X BETWEEN B + 1 AND 9 OR Y IN (1, 2, 3)");
        ExpTokenPtr copy = CopyExpression(tree.get());
        EXPECT_NE(copy.get(), tree.get());
        // The top node is the OR; its second operand is the IN node, whose own second is the first
        // list member. Two steps along next lead to the 3 that is altered below.
        EXPECT_NE(copy->second->second.get(), tree->second->second.get());
        EXPECT_TRUE(ExpressionsEqual(tree.get(), copy.get()));
        EXPECT_EQ(DumpExpression(copy.get()), DumpExpression(tree.get()));

        // A change deep inside a list member is seen.
        copy->second->second->next->next->Data()[0] = 4;
        EXPECT_FALSE(ExpressionsEqual(tree.get(), copy.get()));
    }
    EXPECT_EQ(TokensInUse(), before);
    EXPECT_FALSE(CopyExpression(nullptr));
}

TEST(ExpTree, EqualityRules) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Trees are compared by structure and literal value, with no algebra: swapped operands of AND
    // differ, and so do 1 and 1.0.
    const Case cases[] = {
        {"Name = 'x'", "name = 'x'", true},  // names ignore case
        {"T.Name = 1", "t.NAME = 1", true},
        {"Name IS NULL", "Name = NULL", true},  // texts are not compared
        {"Name = 'x'", "Name = 'y'", false},
        {"Name = 1", "Name = 1.0", false},
        {"X IN (1, 2)", "X IN (1, 2, 3)", false},
        {"X IN (1, 2)", "X NOT IN (1, 2)", false},
        {"A AND B", "B AND A", false},
    };
    for (const Case& c : cases) {
        ExpTokenPtr a = ParseFilterText(c.a);
        ExpTokenPtr b = ParseFilterText(c.b);
        EXPECT_EQ(ExpressionsEqual(a.get(), b.get()), c.equal) << c.a << " vs " << c.b;
    }
    ExpTokenPtr one = ParseFilterText("A");
    EXPECT_TRUE(ExpressionsEqual(nullptr, nullptr));
    EXPECT_FALSE(ExpressionsEqual(one.get(), nullptr));
}

TEST(ExpTree, Predicates) {
    ExpTokenPtr orTree = ParseFilterText("A OR B");
    ExpTokenPtr notOr = ParseFilterText("NOT (A OR B)");
    ExpTokenPtr andTree = ParseFilterText("A AND B");
    EXPECT_TRUE(IsOrExpression(orTree.get()));
    EXPECT_FALSE(IsOrExpression(notOr.get()));
    EXPECT_FALSE(IsOrExpression(andTree.get()));
    EXPECT_FALSE(IsOrExpression(nullptr));

    ExpTokenPtr notTree = ParseFilterText("NOT (A = 1)");
    EXPECT_TRUE(IsNotExpression(notTree.get()));
    TExpToken* comparison = notTree->first.get();
    // The test sets the parent link itself, because the answer for a comparison depends on the
    // node above it.
    comparison->parent = notTree.get();
    EXPECT_TRUE(IsNotExpression(comparison));  // a binary node asks its parent
    EXPECT_FALSE(IsNotExpression(andTree.get()));
    EXPECT_FALSE(IsNotExpression(nullptr));

    struct Case {
        const char* text;
        bool column;
        bool aggregate;
    };
    // The two answers are independent: COUNT(*) counts as a column reference, while MAX(2) is an
    // aggregate without one. Both are found inside nested operands, such as the ELSE branch of IF.
    const Case cases[] = {
        {"1 + 2", false, false},
        {"1 + A", true, false},
        {"-A", true, false},
        {"UPPER(A)", true, false},
        {"IF(TRUE THEN 1 ELSE A)", true, false},
        {"SUM(A) + 1", true, true},
        {"COUNT(*)", true, true},
        {"IF(TRUE THEN 1 ELSE MAX(2))", false, true},
        {"POS('x' IN 'y')", false, false},
        {"A IN (1, 2)", true, false},
    };
    for (const Case& c : cases) {
        ExpTokenPtr tree = ParseFilterText(c.text, kSql);
        EXPECT_EQ(ContainsColumnReference(tree.get()), c.column) << c.text;
        EXPECT_EQ(ContainsAggregate(tree.get()), c.aggregate) << c.text;
    }
}

TEST(ExpTree, LongListsAreFreedWithoutDeepRecursion) {
    std::string text = "X IN (0";
    // Builds a list of 50,000 members. Freeing such a chain with one nested call per member could
    // exhaust the stack.
    for (int i = 1; i < 50'000; ++i) text += "," + std::to_string(i);
    text += ")";
    const std::size_t before = TokensInUse();
    {
        ExpTokenPtr tree = ParseFilterText(text);
        ExpTokenPtr copy = CopyExpression(tree.get());
        // Each tree holds 50,000 members plus the column and the IN node, 50,002 tokens, and the
        // copy doubles that.
        EXPECT_EQ(TokensInUse(), before + 2 * 50'002);
    }
    EXPECT_EQ(TokensInUse(), before);
}

}  // namespace
}  // namespace lks::tablestore

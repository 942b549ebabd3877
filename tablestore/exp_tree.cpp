/*
 * Copies, compares and classifies expression trees by following the first, second, third and next
 * links of their nodes. Copies draw their tokens from the pool through AllocToken; the remaining
 * functions allocate nothing, and only CopyTypeOf changes a node. Comparison runs from
 * ExpressionsEqual through LinksEqual and back for the subtrees, and reaches NodesEqual last. The
 * questions that take a pointer accept null and answer false, so a link can be passed without a
 * check.
 */
#include "tablestore/exp_tree.h"

#include "platform/text_case.h"

#include <algorithm>
#include <cstring>

#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"

namespace lks::tablestore {
namespace {

bool LinksEqual(const TExpToken* a, const TExpToken* b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return ExpressionsEqual(a, b);
}

// Operand links that ask further: IF asks all three, a binary node both,
// another unary, function or predicate node its first operand only.
template <typename Test>
bool AskOperands(const TExpToken& node, Test test) {
    if (node.kind == ExpKind::Binary) return test(node.first.get()) || test(node.second.get());
    if (node.kind == ExpKind::Function && node.op == ExpOp::If) {
        return test(node.first.get()) || test(node.second.get()) || test(node.third.get());
    }
    if (node.kind == ExpKind::Unary || node.kind == ExpKind::Function ||
        node.kind == ExpKind::Predicate) {
        return test(node.first.get());
    }
    // The remaining kinds end the search here, so ContainsColumnReference and ContainsAggregate
    // must judge the node itself before asking its operands.
    return false;
}

}  // namespace

ExpTokenPtr CopyExpression(const TExpToken* tree) {
    if (!tree) return nullptr;
    ExpTokenPtr copy = AllocToken();
    copy->Assign(*tree);
    copy->first = CopyExpression(tree->first.get());
    copy->second = CopyExpression(tree->second.get());
    copy->third = CopyExpression(tree->third.get());
    // List chains are walked, not recursed.
    ExpTokenPtr* tail = &copy->next;
    // Recursion depth follows the nesting of operands, not the length of a list: for IN (1, 2, 3)
    // the call for member 1 adds 2 and 3 in this loop. Copying a member from the middle of a list
    // therefore also copies the members behind it.
    for (const TExpToken* member = tree->next.get(); member; member = member->next.get()) {
        ExpTokenPtr link = AllocToken();
        link->Assign(*member);
        link->first = CopyExpression(member->first.get());
        link->second = CopyExpression(member->second.get());
        link->third = CopyExpression(member->third.get());
        *tail = std::move(link);
        tail = &(*tail)->next;
    }
    return copy;
}

bool ExpressionsEqual(const TExpToken* a, const TExpToken* b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    // The list link counts too: the members 1, 2 and 1, 3 are unequal although their heads match.
    return LinksEqual(a->first.get(), b->first.get()) &&
           LinksEqual(a->second.get(), b->second.get()) &&
           LinksEqual(a->third.get(), b->third.get()) && LinksEqual(a->next.get(), b->next.get()) &&
           NodesEqual(*a, *b);
}

// The text as written, the bound field number and the parent take no part, so equal nodes may
// differ in them.
bool NodesEqual(const TExpToken& a, const TExpToken& b) {
    if (a.kind != b.kind || a.op != b.op) return false;
    if (!platform::EqualsIgnoringAsciiCase(a.columnName, b.columnName)) return false;
    if (!platform::EqualsIgnoringAsciiCase(a.tableName, b.tableName)) return false;
    if (a.isParameter != b.isParameter || a.partialLength != b.partialLength ||
        a.caseInsensitive != b.caseInsensitive || a.resultType != b.resultType ||
        a.resultSubtype != b.resultSubtype || a.size != b.size || a.scale != b.scale) {
        return false;
    }
    if (a.kind == ExpKind::Constant) {
        if (a.isNull != b.isNull) return false;
        if (a.size > 0) {
            const auto n = static_cast<std::size_t>(a.size);
            // Both sizes are equal by now, so n serves both buffers; checking them first keeps
            // memcmp inside them. Bytes compare exactly, so 'a' and 'A' differ although names
            // ignore case.
            if (a.Value().size() < n || b.Value().size() < n) return false;
            if (std::memcmp(a.Data(), b.Data(), n) != 0) return false;
        }
    }
    return true;
}

bool IsOrExpression(const TExpToken* node) {
    if (!node) return false;
    if (node->kind == ExpKind::Binary && node->op == ExpOp::Or) return true;
    if (node->kind == ExpKind::Unary && node->op == ExpOp::Not) {
        // NOT (a AND b) counts as OR, since it equals NOT a OR NOT b; NOT (a OR b) does not.
        return !IsOrExpression(node->first.get());
    }
    return false;
}

bool IsNotExpression(const TExpToken* node) {
    if (!node) return false;
    if (node->kind == ExpKind::Unary && node->op == ExpOp::Not) return true;
    // The climb relies on parent links being set, and ends at the first node that is neither NOT
    // nor binary.
    if (node->kind == ExpKind::Binary) return IsNotExpression(node->parent);
    return false;
}

bool ContainsColumnReference(const TExpToken* node) {
    if (!node) return false;
    if (node->kind == ExpKind::Column) return true;
    return AskOperands(*node, ContainsColumnReference);
}

bool ContainsAggregate(const TExpToken* node) {
    if (!node) return false;
    if (node->kind == ExpKind::Function && IsAggregate(node->op)) return true;
    return AskOperands(*node, ContainsAggregate);
}

std::string_view NodeWord(const TExpToken& node) {
    switch (node.kind) {
        case ExpKind::Unary:
        case ExpKind::Binary:
            return "expression";
        case ExpKind::Column:
            return "column";
        case ExpKind::Constant:
            return "constant";
        case ExpKind::Function:
            return "function";
        default:
            return "";
    }
}

bool IsPlainConstant(const TExpToken* node) {
    return node && node->kind == ExpKind::Constant && !node->isParameter;
}

bool IsIntegerConstant(const TExpToken* node) {
    return IsPlainConstant(node) && !node->isNull && IsIntegerLikeType(node->resultType);
}

bool IsStringConstant(const TExpToken* node) {
    // The NULL flag is not asked, unlike in IsIntegerConstant.
    return IsPlainConstant(node) && node->resultType == exptype::String;
}

bool IsNullConstant(const TExpToken* node) {
    return IsPlainConstant(node) && node->isNull;
}

std::int32_t IntegerConstantValue(const TExpToken& node) {
    // The type is not checked here; callers ask IsIntegerConstant first when it is in doubt.
    return static_cast<std::int32_t>(IntegerValue(node));
}

void CopyTypeOf(TExpToken& target, const TExpToken& source) {
    target.resultType = source.resultType;
    target.resultSubtype = source.resultSubtype;
    // The size is set without reserving the value buffer, which SetDataSize would do.
    target.size = source.size;
    target.scale = source.scale;
}

ExpOp MirroredComparison(ExpOp op) {
    switch (op) {
        case ExpOp::Less:
            return ExpOp::Greater;
        case ExpOp::Greater:
            return ExpOp::Less;
        case ExpOp::LessOrEqual:
            return ExpOp::GreaterOrEqual;
        case ExpOp::GreaterOrEqual:
            return ExpOp::LessOrEqual;
        default:
            // Equality and inequality hold either way round, whereas 5 < x has to become x > 5.
            return op;
    }
}

}  // namespace lks::tablestore

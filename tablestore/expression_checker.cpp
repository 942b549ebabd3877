/*
 * Walks a parsed expression tree from a node down to its operands and settles types on the way
 * back up, since a node's type, size and scale follow from those of its operands. Check is the
 * hub: it sets the parent link, may turn a string constant into a column, then hands the node to
 * the routine for its kind, and function rules re-enter it through CheckArgument. The checker
 * holds nothing but a reference to the settings, which supply the column binder, the date format
 * and the error wording. Nodes are rewritten in place, and the first mismatch ends the walk
 * through Fail.
 */
#include "tablestore/expression_checker.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "tablestore/exp_tree.h"
#include "tablestore/expression_functions.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"
#include "tablestore/field_convert.h"
#include "tablestore/sub_select.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

// Fail cuts longer messages here. The context phrase is appended last, so it is the first part to
// be lost.
constexpr std::size_t kMaxMessageLength = 255;

// "LIKE", "NOT LIKE", "IN", "NOT IN", "BETWEEN" or "NOT BETWEEN".
std::string_view PredicateWord(ExpOp op) {
    switch (op) {
        case ExpOp::Like:
            return "LIKE";
        case ExpOp::NotLike:
            return "NOT LIKE";
        case ExpOp::InList:
        case ExpOp::InSubSelect:
            return "IN";
        case ExpOp::NotInList:
        case ExpOp::NotInSubSelect:
            return "NOT IN";
        case ExpOp::Between:
            return "BETWEEN";
        default:
            return "NOT BETWEEN";
    }
}

// True for a boolean node at the root or directly under NOT, AND or OR. In A = TRUE the parent is
// an Equal node, so A stays as it is; without the parent test it would become (A = TRUE) = TRUE.
// The answer depends on node.parent, which must be set before the call.
bool ExpandsBoolean(const TExpToken& node, bool booleanContext) {
    if (!booleanContext || node.resultType != exptype::Boolean) return false;
    const TExpToken* parent = node.parent;
    if (!parent) return true;
    return (parent->kind == ExpKind::Unary && parent->op == ExpOp::Not) ||
           (parent->kind == ExpKind::Binary &&
            (parent->op == ExpOp::And || parent->op == ExpOp::Or));
}

class TypeChecker final : public FunctionTypeCheck {
  public:
    explicit TypeChecker(const TypeCheckSettings& settings) : settings_(settings) {}

    void Check(TExpToken& node, TExpToken* parent, bool booleanContext);
    void CheckSizeArguments(TExpToken& target) override;
    // Lets a function's rule type its further arguments under the same settings, with the function
    // node as their parent. CheckFunction itself visits only the first argument.
    void CheckArgument(TExpToken& argument, TExpToken& function, bool booleanContext) override {
        Check(argument, &function, booleanContext);
    }
    [[noreturn]] void Fail(std::string_view message) const override;
    // The context is joined without a separator, so the message must bring its own trailing space:
    // "Length argument must be an integer in " ends as "... in filter expression" under the
    // default settings.
    [[noreturn]] void FailIn(std::string_view message) const override {
        Fail(std::string(message).append(settings_.context));
    }
    std::string_view Context() const override { return settings_.context; }

  private:
    void TryStringAsColumn(TExpToken& node);
    void CheckUnary(TExpToken& node, bool booleanContext);
    void CheckBinary(TExpToken& node, bool booleanContext);
    void CheckColumn(TExpToken& node, bool booleanContext);
    void CheckSubSelect(TExpToken& node);
    void CheckFunction(TExpToken& node, bool booleanContext);
    void CheckPredicate(TExpToken& node, bool booleanContext);
    void CheckListMember(TExpToken& node, const TExpToken& value, TExpToken& member);
    void ConvertDateText(TExpToken& text, const TExpToken& other);

    // Held by reference, so the settings must outlive the checker. Both entry points use a
    // temporary checker that ends with the call.
    const TypeCheckSettings& settings_;
};

void TypeChecker::Fail(std::string_view message) const {
    SignalEngineError(settings_.errorCode, settings_.tableName, {}, {},
                      message.substr(0, kMaxMessageLength));
}

void TypeChecker::Check(TExpToken& node, TExpToken* parent, bool booleanContext) {
    // Set before the dispatch, because ExpandsBoolean reads the link while the node is being
    // checked.
    node.parent = parent;
    // Runs before the switch because it can change the kind: a string that binds goes on to
    // CheckColumn in this same pass.
    TryStringAsColumn(node);
    switch (node.kind) {
        case ExpKind::Unary:
            CheckUnary(node, booleanContext);
            break;
        case ExpKind::Binary:
            CheckBinary(node, booleanContext);
            break;
        case ExpKind::Column:
            CheckColumn(node, booleanContext);
            break;
        case ExpKind::SubSelect:
            CheckSubSelect(node);
            break;
        case ExpKind::Function:
            CheckFunction(node, booleanContext);
            break;
        case ExpKind::Predicate:
            CheckPredicate(node, booleanContext);
            break;
        default:
            break;  // constants keep the type the parser gave them
    }
}

// A string constant naming a column stands for that column.
void TypeChecker::TryStringAsColumn(TExpToken& node) {
    // A parameter's text is data, so it stays a value even when it equals a column name.
    if (node.kind != ExpKind::Constant || node.resultType != exptype::String || node.isParameter) {
        return;
    }
    const std::string_view value = node.StringValue();
    if (value.empty() || value == "*") return;
    node.columnName = value;
    // The binder overwrites these same fields with the column's, so the constant's own are put
    // aside first for RevertToConstant.
    node.savedType = node.resultType;
    node.savedSubtype = node.resultSubtype;
    node.savedSize = static_cast<std::uint32_t>(node.size);
    node.savedScale = node.scale;
    if (settings_.bindColumn && settings_.bindColumn(node)) {
        node.kind = ExpKind::Column;
        node.cameFromString = true;
    } else {
        // A miss undoes only the name. The binder must therefore leave type, size and scale alone
        // when it answers false, as BindLayoutColumn does.
        node.columnName.clear();
    }
}

// Undoes a successful TryStringAsColumn from the four saved fields. The field number goes back to
// 0, the value FindFieldByName gives for no field.
void RevertToConstant(TExpToken& node) {
    node.kind = ExpKind::Constant;
    node.resultType = node.savedType;
    node.resultSubtype = node.savedSubtype;
    node.size = static_cast<std::int32_t>(node.savedSize);
    node.scale = node.savedScale;
    node.columnName.clear();
    node.fieldNumber = 0;
    node.cameFromString = false;
}

void TypeChecker::CheckUnary(TExpToken& node, bool booleanContext) {
    TExpToken& operand = *node.first;
    // The context passes down unchanged, yet ExpandsBoolean acts only under NOT here, so A IS NULL
    // still tests the column itself. The operand reference survives an expansion because the node
    // is rewritten in place.
    Check(operand, &node, booleanContext);
    if (!UnaryOperandCompatible(node.op, operand.resultType)) {
        FailIn("Type mismatch between '" + node.text + "'" + " operator and " + "'" + operand.text +
               "'" + " in ");
    }
    node.resultType = UnaryResultType(node.op, operand.resultType);
    node.resultSubtype = UnaryResultSubtype(node.op, operand.resultSubtype);
    node.size = operand.size;
    node.scale = operand.scale;
    // Everything except a sign yields a two-byte boolean, so the operand's size copied above is
    // replaced: IS NULL on a 21-byte string has size 2.
    if (node.op != ExpOp::Negate && node.op != ExpOp::Plus) node.size = 2;
}

// Turns a date text into a value of the other operand's type, inside the text node itself. Type,
// size and scale change only once the conversion has succeeded, because from then on the buffer is
// read as that type.
void TypeChecker::ConvertDateText(TExpToken& text, const TExpToken& other) {
    const LanguageSettings& format =
        settings_.formatSettings ? *settings_.formatSettings : TableLanguage::Ansi().Settings();
    text.ReserveValue(kValueBufferSize);
    if (!TextToDateTimeValue(text.Value(), static_cast<FieldType>(other.resultType), format)) {
        FailIn("Date, time, or timestamp expression expected, instead found '" + text.text + "'" +
               " in ");
    }
    text.resultType = other.resultType;
    text.size = other.size;
    text.scale = other.scale;
}

void TypeChecker::CheckBinary(TExpToken& node, bool booleanContext) {
    TExpToken& left = *node.first;
    TExpToken& right = *node.second;
    Check(left, &node, booleanContext);
    Check(right, &node, booleanContext);
    // In Name = 'City', where City is also a column, the quoted word is taken as text again. The
    // right side is tried first, so 'Name' = 'City' with both bound compares the column Name with
    // the text City.
    if (left.kind == ExpKind::Column && right.kind == ExpKind::Column) {
        if (right.cameFromString) {
            RevertToConstant(right);
        } else if (left.cameFromString) {
            RevertToConstant(left);
        }
    }
    // Must follow the revert above: a quoted date that happened to name a column is a String again
    // only now. The conversion also has to precede the compatibility test, which then sees two
    // operands of the same date type.
    if (left.kind == ExpKind::Constant || right.kind == ExpKind::Constant) {
        if (IsDateTimeType(left.resultType) && right.resultType == exptype::String) {
            ConvertDateText(right, left);
        } else if (IsDateTimeType(right.resultType) && left.resultType == exptype::String) {
            ConvertDateText(left, right);
        }
    }
    // The two subtypes stand between the two types in this argument list. All four are plain
    // integers, so a swapped pair would still compile.
    if (!OperandTypesCompatible(node.op, left.resultType, left.resultSubtype, right.resultSubtype,
                                right.resultType)) {
        FailIn("Type mismatch between " + std::string(NodeWord(left)) + " '" + left.text + "'" +
               " and " + std::string(NodeWord(right)) + " '" + right.text + "'" + " in ");
    }
    node.resultType = BinaryResultType(node.op, left.resultType, left.resultSubtype,
                                       right.resultSubtype, right.resultType);
    node.resultSubtype = BinaryResultSubtype(node.op, left.resultType, left.resultSubtype,
                                             right.resultSubtype, right.resultType);
    node.scale = 0;
    const bool concatenation =
        node.op == ExpOp::Add &&
        (left.resultType == exptype::String || left.resultType == exptype::Blob) &&
        (right.resultType == exptype::String || right.resultType == exptype::Blob);
    if (concatenation) {
        // String sizes include the terminator and the joined text needs just one: sizes 11 and 6
        // hold 10 and 5 characters, and give 16.
        node.size = left.size + right.size - 1;
    } else {
        node.size = FixedTypeSize(node.resultType);
        // Keeps the finer of the two scales: 2 and 4 give 4. Other result types stay at the 0 set
        // above.
        if (node.resultType == exptype::Bcd) node.scale = std::max(left.scale, right.scale);
    }
}

void TypeChecker::CheckColumn(TExpToken& node, bool booleanContext) {
    if (node.columnName != "*") {
        // A column that came from a string is bound a second time here; this routine leaves the
        // saved fields alone, so it can still be reverted. With no binder set, every name except
        // "*" is refused.
        if (!settings_.bindColumn || !settings_.bindColumn(node)) {
            FailIn("Invalid column name '" + node.columnName + "'" + " or table correlation name " +
                   "'" + node.tableName + "'" + " specified in ");
        }
    }
    // Has to come after binding, since a column's type is unknown until then.
    if (ExpandsBoolean(node, booleanContext)) ExpandBooleanColumn(node);
}

// A sub-select stands for its single result column.
void TypeChecker::CheckSubSelect(TExpToken& node) {
    auto* query = static_cast<SubSelectQuery*>(node.subSelect);
    // Tested before any use of the query, because the node may carry none.
    if (query == nullptr) FailIn("Sub-select queries are not supported in ");
    if (query->ResultColumnCount() > 1) FailIn("More than 1 column for sub-select  specified in ");
    if (!query->BindColumn(node)) {
        FailIn("Invalid column name '" + node.columnName + "'" + " or table correlation name " +
               "'" + node.tableName + "'" + " specified in ");
    }
}

void TypeChecker::CheckFunction(TExpToken& node, bool booleanContext) {
    const ExpressionFunction* function = FunctionOf(node.op);
    // conditionFirst switches the boolean context on for the first argument even if the caller's
    // is off, so the boolean columns of A AND B there become comparisons. A column that is itself
    // the argument has the function as parent, and ExpandsBoolean passes it over.
    Check(*node.first, &node, (function && function->conditionFirst) || booleanContext);
    if (!function) return;
    // The argument count is a precondition, tested only in builds with assertions enabled.
    assert(ArgumentCount(node) >= function->minArguments &&
           ArgumentCount(node) <= function->maxArguments);
    // The function's rule runs before the expansion test, which reads the node's result type.
    function->check(*function, *this, node);
    if (ExpandsBoolean(node, booleanContext)) ExpandBooleanColumn(node);
}

// Types one member of an IN list or one BETWEEN bound against the tested value. Members do not go
// through Check, so a string here is never taken for a column: in City IN ('Name') the word Name
// stays text even if such a column exists.
void TypeChecker::CheckListMember(TExpToken& node, const TExpToken& value, TExpToken& member) {
    const std::string word(PredicateWord(node.op));
    member.parent = &node;
    // Comes before the type test, which would otherwise compare a date with a string.
    if (IsDateTimeType(value.resultType) && member.kind == ExpKind::Constant &&
        member.resultType == exptype::String) {
        ConvertDateText(member, value);
    }
    const bool constant = member.kind == ExpKind::Constant;
    const bool signedConstant =
        member.kind == ExpKind::Unary && member.first && member.first->kind == ExpKind::Constant;
    if (!constant && !signedConstant) {
        FailIn("Constant expression expected after " + word + " operator, " + "instead found " +
               "'" + member.text + "'" + " in ");
    }
    bool compatible = true;
    // Check has not visited this unary node, so its type is derived here from the constant below
    // it: -5 takes the size and scale of 5.
    if (signedConstant) {
        const TExpToken& operand = *member.first;
        compatible = UnaryOperandCompatible(member.op, operand.resultType);
        member.resultType = UnaryResultType(member.op, operand.resultType);
        member.resultSubtype = UnaryResultSubtype(member.op, operand.resultSubtype);
        member.size = operand.size;
        member.scale = operand.scale;
    }
    // Equal is the operator tested for BETWEEN bounds too, so a bound has to meet the same type
    // rule as a list member.
    if (!compatible || !OperandTypesCompatible(ExpOp::Equal, value.resultType, value.resultSubtype,
                                               member.resultSubtype, member.resultType)) {
        FailIn("Type mismatch between " + word + " operator and expression " + "'" + member.text +
               "'" + " in ");
    }
}

void TypeChecker::CheckPredicate(TExpToken& node, bool booleanContext) {
    TExpToken& value = *node.first;
    // The tested value comes first, as the pattern, members or query are judged against its type.
    Check(value, &node, booleanContext);
    const std::string word(PredicateWord(node.op));
    switch (node.op) {
        case ExpOp::Like:
        case ExpOp::NotLike: {
            if (!IsStringLike(value.resultType, value.resultSubtype)) {
                FailIn("Type mismatch between " + word + " operator and expression " + "'" +
                       value.text + "'" + " in ");
            }
            TExpToken& pattern = *node.second;
            // Only the parent link is set and Check is skipped, so a pattern that equals a column
            // name remains a pattern.
            pattern.parent = &node;
            if (pattern.kind != ExpKind::Constant) {
                FailIn("Constant expression expected after " + word + " operator, " +
                       "instead found " + "'" + pattern.text + "'" + " in ");
            }
            if (pattern.resultType != exptype::String) {
                FailIn("Type mismatch between " + word + " operator and expression " + "'" +
                       pattern.text + "'" + " in ");
            }
            break;
        }
        case ExpOp::InSubSelect:
        case ExpOp::NotInSubSelect: {
            TExpToken& query = *node.second;
            // The boolean context is off: the query's column supplies values to compare, not a
            // condition.
            Check(query, &node, false);
            if (!OperandTypesCompatible(ExpOp::Equal, value.resultType, value.resultSubtype,
                                        query.resultSubtype, query.resultType)) {
                FailIn("Type mismatch between " + word + " operator and expression " + "'" +
                       query.text + "'" + " in ");
            }
            break;
        }
        default:  // IN lists and BETWEEN: every member in turn
            // The two BETWEEN bounds are chained through next just like list members, so one loop
            // serves both.
            for (TExpToken* member = node.second.get(); member; member = member->next.get()) {
                CheckListMember(node, value, *member);
            }
            break;
    }
    node.resultType = exptype::Boolean;
    node.resultSubtype = 0;
    node.size = 2;
    node.scale = 0;
}

// The target's result type must be set beforehand, as it selects the rule. The optional operand in
// the first link supplies the size where no length is given.
void TypeChecker::CheckSizeArguments(TExpToken& target) {
    const TExpToken* first = target.second.get();
    const TExpToken* second = first ? first->next.get() : nullptr;
    const TExpToken* operand = target.first.get();
    switch (target.resultType) {
        case exptype::String:
        case exptype::Bytes: {
            const bool isString = target.resultType == exptype::String;
            if (first) {
                if (!IsIntegerConstant(first)) FailIn("Length argument must be an integer in ");
                const std::int32_t length = IntegerConstantValue(*first);
                if (length < 1 || length > 250) {
                    FailIn(std::string("Length argument must be an integer greater than 0 and less "
                                       "than or equal to ") +
                           "250" + " in ");
                }
                // A string needs a byte for its terminator, raw bytes do not: length 20 gives size
                // 21 for a string and 20 for bytes.
                target.size = isString ? length + 1 : length;
            } else {
                target.size = operand ? operand->size : 10;
            }
            break;
        }
        case exptype::Date:
        case exptype::Integer:
        case exptype::Time:
            target.size = 4;
            break;
        case exptype::Boolean:
        case exptype::SmallInt:
        case exptype::Word:
            target.size = 2;
            break;
        case exptype::Timestamp:
            target.size = 8;
            break;
        case exptype::Float:
        case exptype::Bcd:
            target.size = 8;
            if (second) {
                if (!IsIntegerConstant(second)) FailIn("Scale argument must be an integer in ");
                const std::int32_t scale = IntegerConstantValue(*second);
                // The limit of 4 holds for BCD alone. A Float scale of 6 is kept, 300 becomes 255,
                // and a negative scale becomes 0 for either type.
                if (target.resultType == exptype::Bcd && scale > 4) {
                    FailIn(
                        "Scale argument must be an integer less than or equal to 4 for the BCD "
                        "data type ");
                }
                target.scale = static_cast<std::uint8_t>(std::clamp(scale, 0, 255));
            }
            break;
        case exptype::Blob: {
            target.size = operand ? operand->size : 0;
            if (!IsIntegerConstant(first)) {
                FailIn("First BLOB type argument must be an integer with the value of 0 in ");
            }
            if (!IsIntegerConstant(second)) FailIn("BLOB type argument must be an integer in ");
            const std::int32_t kind = IntegerConstantValue(*second);
            if (kind != 1 && kind != 2 && kind != 3 && kind != 5 && kind != 7) {
                FailIn("BLOB type argument must be an integer equal to 1,2,3,5, or 7 in ");
            }
            // The permitted kinds 1, 2, 3, 5 and 7 become subtypes 22, 23, 24, 26 and 28.
            target.resultSubtype = static_cast<std::uint8_t>(21 + kind);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void CheckExpressionTypes(const TypeCheckSettings& settings, TExpToken* parent, TExpToken& tree) {
    TypeChecker(settings).Check(tree, parent, settings.booleanContext);
}

void CheckTypeSizeArguments(const TypeCheckSettings& settings, TExpToken& target) {
    TypeChecker(settings).CheckSizeArguments(target);
}

// Works in place so that references held further up, such as the operands in CheckBinary, keep
// pointing at a valid node: Active becomes Active = True at the same address.
void ExpandBooleanColumn(TExpToken& node) {
    ExpTokenPtr copy = AllocToken();
    copy->Assign(node);
    // Copying and moving the links must both precede node.Clear below, which wipes the original.
    copy->TakeLinks(node);
    copy->parent = &node;

    ExpTokenPtr truth = AllocToken();
    truth->kind = ExpKind::Constant;
    truth->text = "True";
    truth->resultType = exptype::Boolean;
    truth->SetDataSize(2);
    // Stored as a 16-bit integer, the width in which boolean values are read during evaluation.
    StoreValue<std::int16_t>(*truth, 1);
    truth->parent = &node;

    // Kept aside because the node is cleared next, and the comparison must hang where the column
    // did.
    TExpToken* parent = node.parent;
    node.Clear();
    node.parent = parent;
    node.kind = ExpKind::Binary;
    node.op = ExpOp::Equal;
    node.text.assign(1, '=');
    node.resultType = exptype::Boolean;
    node.size = 2;
    node.first = std::move(copy);
    node.second = std::move(truth);
}

}  // namespace lks::tablestore

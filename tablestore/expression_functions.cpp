/*
 * Implements the expression language's built-in functions as one constant table: each row ties a
 * name and a range of operator codes to a parse step, a type rule and an evaluation. The parse
 * step hangs the main operand on node.first, further arguments on node.second and its next chain,
 * and IF's ELSE branch on node.third. The type rule reads those slots, rejects bad operands and
 * settles the node's type and size. Evaluation receives a computed value plus the node and writes
 * the result into out. Apart from IF, evaluators read extra arguments straight from the tree,
 * relying on the type rules having required constants.
 */
#include "tablestore/expression_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tablestore/bcd_value.h"
#include "tablestore/date_time.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_evaluator.h"
#include "tablestore/expression_parser.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"
#include "tablestore/field_convert.h"
#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

using Function = ExpressionFunction;

// Covers both plain strings and memos. A memo shares the Blob type code with other blobs, so the
// subtype has to be passed along to tell them apart.
bool IsString(const TExpToken& node) {
    return IsStringLike(node.resultType, node.resultSubtype);
}

// Clears the subtype but leaves scale untouched, so a caller whose node may carry a scale has to
// reset it itself, as CheckRound does.
void SetResultType(TExpToken& node, std::uint8_t type, std::int32_t size) {
    node.resultType = type;
    node.resultSubtype = 0;
    node.size = size;
}

// A string result of the given size; a memo operand gives a memo result.
void TakeStringType(TExpToken& node, const TExpToken& operand, std::int32_t size) {
    // The memo property sits in the operand's type and subtype together, so both are tested before
    // the node gets its own pair: Blob with Memo, or String with subtype 0.
    const bool memo = IsMemo(operand.resultType, operand.resultSubtype);
    node.resultType = memo ? exptype::Blob : exptype::String;
    node.resultSubtype = memo ? expsubtype::Memo : 0;
    node.size = size;
    node.scale = 0;
}

// Tests node.first, the slot in which each string function's parse step puts the text it works on,
// whatever its position in the source. The type rules depend on FailIn not returning, since their
// next lines use the operand as already verified.
void RequireStringOperand(const FunctionTypeCheck& checker, const TExpToken& node,
                          std::string_view message) {
    if (!IsString(*node.first)) checker.FailIn(message);
}

// --- Aggregates: SUM, COUNT, MIN, MAX, AVG ------------------------------

void ParseAggregate(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    // The messages quote the node's own text rather than the table's name, and the five aggregates
    // share this one parse step.
    const std::string& name = node.text;
    if (!parser.IsTokenKind('(')) {
        parser.Fail("Left parentheses expectedafter aggregate function '" + name + "'" +
                    ", instead found " + "'" + parser.GetTokenText() + "'" + " in " +
                    parser.Context());
    }
    parser.NextToken();
    // No result type is set while parsing. CheckAggregate or CheckCount supplies it later, once
    // the operand's type can be examined.
    node.first = parser.ParseAdditive(flags);
    if (!parser.IsTokenKind(')')) {
        parser.Fail("Right parentheses expected after aggregate " + name +
                    " function argument, instead found " + "'" + parser.GetTokenText() + "'" +
                    " in " + parser.Context());
    }
    parser.NextToken();
}

void CheckAggregate(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    const TExpToken& operand = *node.first;
    if (!IsNumericType(operand.resultType) && !IsDateTimeType(operand.resultType)) {
        checker.FailIn(node.text + " aggregate function " +
                       "must contain a numeric, date, time, or timestamp expression in ");
    }
    // SUM, MIN, MAX and AVG all yield the operand's own type, so AVG over an integer operand is
    // typed as an integer.
    CopyTypeOf(node, operand);
}

// COUNT puts no condition on its operand's type, because its result is a 4-byte integer whatever
// is counted.
void CheckCount(const Function&, FunctionTypeCheck&, TExpToken& node) {
    SetResultType(node, exptype::Integer, 4);
}

// Aggregates over one record: the operand's value.
void EvaluateAggregate(FunctionEvaluation&, const TExpToken&, const TExpToken& value,
                       TExpToken& out) {
    CopyValue(value, out);
    out.isNull = value.isNull;
}

// --- UPPER, LOWER, ABS: NAME(value) ---------------------------------------

void ParseOneArgument(const Function& function, TExpressionParser& parser, TExpToken& node,
                      ExpAllow flags) {
    const std::string name(function.name);
    parser.Expect('(', "Left parentheses expectedafter " + name + " keyword, instead found '");
    node.first = parser.ParseAdditive(flags);
    parser.Expect(
        ')', "Right parentheses expected after " + name + " function argument, instead found '");
}

void ParseCase(const Function& function, TExpressionParser& parser, TExpToken& node,
               ExpAllow flags) {
    ParseOneArgument(function, parser, node, flags);
    // A provisional type: CheckCase replaces it, and turns it into a memo type when the operand is
    // a memo.
    node.resultType = exptype::String;
}

void CheckCase(const Function& function, FunctionTypeCheck& checker, TExpToken& node) {
    const TExpToken& operand = *node.first;
    if (!IsString(operand)) {
        checker.FailIn("Type mismatch between " + std::string(function.name) +
                       " function and function argument in ");
    }
    // Case mapping is given the operand's size unchanged, so the result is declared exactly as
    // wide as the operand.
    TakeStringType(node, operand, operand.size);
}

// Serves UPPER and LOWER alike, telling them apart by the node's operator. NULL is answered before
// any text is read, and the mapping follows the table's language rather than the C locale.
void EvaluateCase(FunctionEvaluation& evaluator, const TExpToken& node, const TExpToken& value,
                  TExpToken& out) {
    if (value.isNull) return SetNull(out);
    const TableLanguage& language = evaluator.Language();
    SetText(out,
            node.op == ExpOp::Upper ? UpperCaseLocale(language, TextOf(value))
                                    : LowerCaseLocale(language, TextOf(value)),
            false);
}

void ParseAbs(const Function& function, TExpressionParser& parser, TExpToken& node,
              ExpAllow flags) {
    ParseOneArgument(function, parser, node, flags);
    // Gives the node the operand's type as known at parse time. CheckAbs copies it again after
    // verifying that the operand is numeric, so the later copy is the one that counts.
    CopyTypeOf(node, *node.first);
}

void CheckAbs(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    if (!IsNumericType(node.first->resultType)) {
        checker.FailIn(
            "Expression argument of ABS function must be an integer or floating-point type in ");
    }
    CopyTypeOf(node, *node.first);
}

void EvaluateAbs(FunctionEvaluation&, const TExpToken&, const TExpToken& value, TExpToken& out) {
    out.isNull = false;
    // Dispatches on the type of the computed value and stores with the same width, which matches
    // the node because CheckAbs gave it the operand's type.
    switch (value.resultType) {
        case exptype::SmallInt:
            // The absolute value is taken as int, where 32768 fits, and then narrowed. -5 gives 5,
            // while -32768 has no 16-bit counterpart and narrows back to -32768.
            StoreValue<std::int16_t>(out, static_cast<std::int16_t>(std::abs(
                                              static_cast<int>(ValueOf<std::int16_t>(value)))));
            break;
        case exptype::Integer: {
            // Widened to 64 bits so that negating the lowest value does not overflow. -7 gives 7;
            // -2147483648 becomes 2147483648, which the casts through uint32 wrap back to
            // -2147483648.
            const std::int64_t v = ValueOf<std::int32_t>(value);
            StoreValue<std::int32_t>(
                out, static_cast<std::int32_t>(static_cast<std::uint32_t>(v < 0 ? -v : v)));
            break;
        }
        case exptype::Float:
            StoreValue<double>(out, std::fabs(ValueOf<double>(value)));
            break;
        case exptype::Bcd: {
            // The BCD value is handled as one signed 64-bit integer, so changing its sign changes
            // the sign of the number without touching its decimals.
            const std::int64_t raw = ValueOf<std::int64_t>(value);
            StoreValue<std::int64_t>(out, raw < 0 ? -raw : raw);
            break;
        }
        default:  // a word stays as it is
            StoreValue<std::uint16_t>(out, ValueOf<std::uint16_t>(value));
            break;
    }
}

// --- SUBSTRING(value FROM start [FOR count]) ----------------------------

void ParseSubstring(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expected after SUBSTRING keyword, instead found '");
    node.first = parser.ParseAdditive(flags);
    parser.ExpectKeyword("FROM",
                         "FROM keyword expected after first SUBSTRING function argument, "
                         "instead found '");
    node.second = parser.ParsePrimary(flags);
    if (parser.IsKeyword("FOR")) {
        parser.NextToken();
        // The optional count is chained behind the start argument. ArgumentCount therefore sees
        // two or three arguments, and a null next means "to the end of the text".
        node.second->next = parser.ParsePrimary(flags);
    }
    parser.Expect(')',
                  "Right parentheses expected after SUBSTRING function arguments, instead found '");
    node.resultType = exptype::String;
}

void CheckSubstring(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    RequireStringOperand(checker, node,
                         "Expression argument of SUBSTRING function must be a string or memo in ");
    // Either pointer may be null here. IsIntegerConstant is handed from as it is and has to reject
    // a null, because the line after the check dereferences it.
    const TExpToken* from = node.second.get();
    const TExpToken* count = from ? from->next.get() : nullptr;
    if (!IsIntegerConstant(from)) {
        checker.FailIn("FROM argument of SUBSTRING function must be an integer constant in ");
    }
    const std::int32_t start = IntegerConstantValue(*from);
    if (start < 1) {
        checker.FailIn(
            "FROM argument of SUBSTRING function must be an integer constant greater than 0 in ");
    }
    std::int32_t size = 0;
    if (count) {
        if (!IsIntegerConstant(count)) {
            checker.FailIn("FOR argument of SUBSTRING function must be an integer constant in ");
        }
        const std::int32_t length = IntegerConstantValue(*count);
        if (length < 1) {
            checker.FailIn(
                "FOR argument of SUBSTRING function must be an integer constant greater than 0 "
                "in ");
        }
        // Sizes of string nodes include the terminating zero, hence the extra one: FOR 5 gives a
        // size of 6.
        size = length + 1;
    } else {
        // The operand's size already counts its terminator. With size 11 (ten characters) and FROM
        // 3 this gives 9, which is the eight remaining characters plus the terminator.
        size = node.first->size - start + 1;
    }
    // A start far past the end makes the computed size zero or negative, for example 11 - 20 + 1 =
    // -8. Raising it to 1 leaves room for just the terminator.
    TakeStringType(node, *node.first, std::max(size, 1));  // FROM beyond the operand: ""
}

void EvaluateSubstring(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                       TExpToken& out) {
    const std::string_view text = TextOf(value);
    // The start and count are read from the tree without being evaluated, which works because
    // CheckSubstring admits integer constants only.
    const std::int64_t from = IntegerValue(*node.second);
    const TExpToken* count = node.second->next.get();
    std::string_view part;
    // Positions count from 1. A start past the last character skips the block and leaves part
    // empty, which also keeps substr from throwing on an offset beyond the text. For "abcdef" FROM
    // 3 FOR 2, the first cut gives "cdef" and the second "cd".
    if (from >= 1 && static_cast<std::size_t>(from - 1) < text.size()) {
        part = text.substr(static_cast<std::size_t>(from - 1));
        if (count) {
            // A count larger than what remains is harmless, since substr stops at the end of the
            // view. The lower bound of 0 keeps a negative count from turning into a huge unsigned
            // length.
            part = part.substr(
                0, static_cast<std::size_t>(std::max<std::int64_t>(IntegerValue(*count), 0)));
        }
    }
    SetText(out, part, true);
}

// --- REPLACE(search WITH replacement IN value) --------------------------

void ParseReplace(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expected after REPLACE keyword, instead found '");
    // The source order is search, replacement, value, but the value goes into node.first, so that
    // the type rule and evaluation find the text where the other string functions have it. The
    // search string heads the second chain and the replacement follows it.
    node.second = parser.ParseAdditive(flags);
    parser.ExpectKeyword(
        "WITH", "WITH keyword expected after first REPLACE function argument, instead found '");
    node.second->next = parser.ParseAdditive(flags);
    parser.ExpectKeyword(
        "IN", "IN keyword expected after second REPLACE function argument, instead found '");
    node.first = parser.ParsePrimary(flags);
    parser.Expect(')',
                  "Right parentheses expected after REPLACE function arguments, instead found '");
    node.resultType = exptype::String;
}

void CheckReplace(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    RequireStringOperand(checker, node,
                         "IN argument of REPLACE function must be a string or memo in ");
    const TExpToken* search = node.second.get();
    if (!IsStringConstant(search)) {
        checker.FailIn("Search argument of REPLACE function must be a string constant in ");
    }
    // Reached only with a valid search node, because the failure above must leave the function;
    // search would otherwise be dereferenced when null.
    if (!IsStringConstant(search->next.get())) {
        checker.FailIn("WITH argument of REPLACE function must be a string constant in ");
    }
    TakeStringType(node, *node.first, node.first->size);
}

void EvaluateReplace(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                     TExpToken& out) {
    const std::string_view text = TextOf(value);
    const std::string_view search = TextOf(*node.second);
    const std::string_view replacement = TextOf(*node.second->next);
    std::string replaced;
    std::size_t at = 0;
    // Scans left to right and resumes after each match in the original text, so matches do not
    // overlap and inserted text is never searched again: replacing "aa" with "b" in "aaa" gives
    // "ba". An empty search string must skip the loop, since it would match at the same place
    // forever.
    while (!search.empty()) {
        const std::size_t found = text.find(search, at);
        if (found == std::string_view::npos) break;
        replaced.append(text.substr(at, found - at));
        replaced.append(replacement);
        at = found + search.size();
    }
    // Appends whatever follows the last match. With no match, at is still 0 and the whole text is
    // copied.
    replaced.append(text.substr(at));
    SetText(out, replaced, true);
}

// --- POS(search IN value), OCCURS(search IN value) ----------------------

void ParseSearch(const Function& function, TExpressionParser& parser, TExpToken& node,
                 ExpAllow flags) {
    const std::string name(function.name);
    parser.Expect('(', "Left parentheses expected after " + name + " keyword, instead found '");
    // As in REPLACE, the search string comes first in the source but is stored in node.second,
    // leaving node.first for the text being searched.
    node.second = parser.ParseAdditive(flags);
    parser.ExpectKeyword(
        "IN", "IN keyword expected after first " + name + " function argument, instead found '");
    node.first = parser.ParsePrimary(flags);
    parser.Expect(
        ')', "Right parentheses expected after " + name + " function arguments, instead found '");
    node.resultType = exptype::Integer;
}

void CheckSearch(const Function& function, FunctionTypeCheck& checker, TExpToken& node) {
    const std::string name(function.name);
    RequireStringOperand(checker, node,
                         "Type mismatch between " + name + " function and IN argument in ");
    if (!IsStringConstant(node.second.get())) {
        checker.FailIn("Search string argument of " + name +
                       " function must be a string constant in ");
    }
    SetResultType(node, exptype::Integer, 4);
}

void EvaluateSearch(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                    TExpToken& out) {
    const std::string_view text = TextOf(value);
    const std::string_view search = TextOf(*node.second);
    std::int32_t answer = 0;
    // An empty search string answers 0 for both functions. The guard is also what ends OCCURS: a
    // search of length zero would never move at forward.
    if (!search.empty()) {
        if (node.op == ExpOp::Pos) {
            const std::size_t found = text.find(search);
            // POS counts from 1 so that 0 can mean "not found": "ab" in "cabab" gives 2.
            answer = found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
        } else {
            // OCCURS steps over the whole match each time and so counts matches that do not
            // overlap: "ab" in "cabab" gives 2, and "aa" in "aaa" gives 1.
            for (std::size_t at = text.find(search); at != std::string_view::npos;
                 at = text.find(search, at + search.size())) {
                ++answer;
            }
        }
    }
    StoreValue<std::int32_t>(out, answer);
    out.isNull = false;
}

// --- TRIM(LEADING|TRAILING|BOTH character FROM value) -------------------

struct PartKeyword {
    // One keyword that selects a variant of TRIM or EXTRACT, with the operator code it stands for.
    std::string_view word;
    ExpOp op;
};

// The operators used here must lie within the first-to-last range of the TRIM row in kFunctions,
// or FunctionOf will not lead a parsed node back to that row.
constexpr std::array kTrimParts = {
    PartKeyword{"LEADING", ExpOp::TrimLeading},
    PartKeyword{"TRAILING", ExpOp::TrimTrailing},
    PartKeyword{"BOTH", ExpOp::TrimBoth},
};

// The same range rule applies to the EXTRACT row. DAY precedes DAYOFWEEK and the first match wins,
// so the lookup depends on IsKeyword comparing whole words.
constexpr std::array kExtractParts = {
    PartKeyword{"YEAR", ExpOp::ExtractYear},     PartKeyword{"MONTH", ExpOp::ExtractMonth},
    PartKeyword{"DAY", ExpOp::ExtractDay},       PartKeyword{"DAYOFWEEK", ExpOp::ExtractDayOfWeek},
    PartKeyword{"HOUR", ExpOp::ExtractHour},     PartKeyword{"MINUTE", ExpOp::ExtractMinute},
    PartKeyword{"SECOND", ExpOp::ExtractSecond},
};

// Reads the part keyword into the node's operator.
template <std::size_t N>
void ParsePart(TExpressionParser& parser, TExpToken& node, const std::array<PartKeyword, N>& parts,
               std::string_view message) {
    const auto part = std::ranges::find_if(
        parts, [&parser](const PartKeyword& k) { return parser.IsKeyword(k.word); });
    // FailFound must not return, because part is dereferenced on the next line and would be the
    // end iterator.
    if (part == parts.end()) parser.FailFound(message);
    // The part survives only as the operator code. It is not stored as an argument, which is why
    // EXTRACT has an argument count of 1 and TRIM a count of 2.
    node.op = part->op;
    parser.NextToken();
}

void ParseTrim(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expected after TRIM keyword, instead found '");
    ParsePart(parser, node, kTrimParts,
              "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found '");
    // The trim character precedes the text in the source, yet goes into node.second so that
    // node.first holds the text.
    node.second = parser.ParsePrimary(flags);
    parser.ExpectKeyword(
        "FROM", "FROM keyword expected after second TRIM function argument, instead found '");
    node.first = parser.ParseAdditive(flags);
    parser.Expect(')', "Right parentheses expected after TRIM function arguments, instead found '");
    node.resultType = exptype::String;
}

void CheckTrim(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    RequireStringOperand(checker, node,
                         "FROM argument of TRIM function must be a string or memo in ");
    const TExpToken* trim = node.second.get();
    // The tests run in a needed order: the node must be a string constant and not NULL before its
    // text is measured. A length of exactly one char is required, since EvaluateTrim compares
    // single chars.
    if (!IsStringConstant(trim) || trim->isNull || trim->StringValue().size() != 1) {
        checker.FailIn(
            "Trim character argument of TRIM function must be a single character constant in ");
    }
    TakeStringType(node, *node.first, node.first->size);
}

void EvaluateTrim(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                  TExpToken& out) {
    std::string_view text = TextOf(value);
    const std::string_view trim = TextOf(*node.second);
    if (!trim.empty()) {
        const char c = trim.front();
        // Each side is skipped only for the operator of the opposite side, so TrimBoth passes both
        // tests. Trimming "x" from "xxaxbx" gives "axbx" for LEADING, "xxaxb" for TRAILING and
        // "axb" for BOTH. A text made up entirely of the trim character ends up empty.
        if (node.op != ExpOp::TrimTrailing) {
            while (!text.empty() && text.front() == c) text.remove_prefix(1);
        }
        if (node.op != ExpOp::TrimLeading) {
            while (!text.empty() && text.back() == c) text.remove_suffix(1);
        }
    }
    SetText(out, text, true);
}

// --- CAST(value AS type) ------------------------------------------------

void ParseCast(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expected after CAST keyword, instead found '");
    node.first = parser.ParseExpression(flags);
    parser.ExpectKeyword("AS",
                         "AS keyword expected after first CAST function argument, instead found '");
    // The target type is written into the CAST node itself, so unlike the other functions its
    // result type is fixed by the source text and not derived from the operand.
    parser.ParseDataType(node, flags, false);
    parser.Expect(')', "Right parentheses expected after CAST function arguments, instead found '");
}

void CheckCast(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    const TExpToken& operand = *node.first;
    // Compares the target type already held by the node with the operand's type and subtype. The
    // type is not assigned here; only its size arguments remain to be checked afterwards.
    if (!CastCompatible(node.resultType, operand.resultType, operand.resultSubtype)) {
        checker.FailIn("Type mismatch between " + std::string(NodeWord(operand)) + " '" +
                       operand.text + "'" + " and AS argument in ");
    }
    checker.CheckSizeArguments(node);
}

void EvaluateCast(FunctionEvaluation& evaluator, const TExpToken& node, const TExpToken& value,
                  TExpToken& out) {
    if (value.isNull) return SetNull(out);
    // A blob that is not a memo is copied without conversion. Memos pass this test and are
    // converted as text.
    if (value.resultType == exptype::Blob && !IsString(value)) {
        CopyValue(value, out);
        out.isNull = false;
        return;
    }
    // A zeroed working copy; when the value does not convert it is used as it stands.
    constexpr std::size_t kWorkingSize = 251;
    // For text the terminator is included in the bytes to copy; for other types the declared size
    // is used, with a negative one counted as 0.
    const std::size_t valueBytes = IsString(value)
                                       ? TextOf(value).size() + 1
                                       : static_cast<std::size_t>(std::max(value.size, 0));
    std::vector<std::uint8_t> working(std::max(kWorkingSize, valueBytes + 1), 0);
    // The copy is limited to what the value's buffer holds, and the rest of the working area stays
    // zero.
    std::memcpy(working.data(), value.Data(),
                std::min(valueBytes, static_cast<std::size_t>(value.ValueCapacity())));
    // Memos are presented to the converter as plain strings. The casts to FieldType below rely on
    // both enumerations using the same codes.
    const std::uint8_t sourceType = IsString(value) ? exptype::String : value.resultType;
    // The converter is given text lengths without the terminator on both sides, whereas node.size
    // includes it: a target size of 6 is passed as 5.
    const std::int32_t targetSize = node.resultType == exptype::String ? node.size - 1 : node.size;
    const std::int32_t sourceSize =
        IsString(value) ? static_cast<std::int32_t>(TextOf(value).size()) : value.size;
    // Source and result share the working buffer, so the original bytes are overwritten as the
    // value is converted. The language's settings supply the formats.
    ConvertFieldValue(static_cast<FieldType>(sourceType), sourceSize, working, node.scale,
                      targetSize, static_cast<FieldType>(node.resultType),
                      evaluator.Language().Settings());
    if (node.resultType == exptype::String && node.size >= 1 &&
        static_cast<std::size_t>(node.size) <= working.size()) {
        // With a node size of 6 the zero lands at index 5, leaving at most five characters. The
        // condition above keeps this write inside the buffer.
        working[static_cast<std::size_t>(node.size - 1)] = 0;  // cut to the target length
    }
    // The space is reserved before Data() is used for the copy, as the result takes the whole
    // working buffer, at least 251 bytes, whatever the target type.
    out.ReserveValue(static_cast<std::int32_t>(working.size()));
    out.ZeroValue();
    std::memcpy(out.Data(), working.data(), working.size());
    out.isNull = false;
}

// --- EXTRACT(part FROM value) -------------------------------------------

void ParseExtract(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expected after EXTRACT keyword, instead found '");
    ParsePart(parser, node, kExtractParts,
              "YEAR, MONTH, DAY, DAYOFWEEK, HOUR, MINUTE, or SECOND keyword expected after "
              "EXTRACT keyword, instead found '");
    parser.ExpectKeyword(
        "FROM", "FROM keyword expected after second EXTRACT function argument, instead found '");
    node.first = parser.ParsePrimary(flags);
    parser.Expect(')',
                  "Right parentheses expected after EXTRACT function arguments, instead found '");
    // CheckExtract sets the same type again together with its size of 4.
    node.resultType = exptype::Integer;
}

void CheckExtract(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    if (!IsDateTimeType(node.first->resultType)) {
        checker.FailIn("FROM argument of EXTRACT function must be a date, time, or timestamp in ");
    }
    SetResultType(node, exptype::Integer, 4);
}

void EvaluateExtract(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                     TExpToken& out) {
    std::int32_t answer = 0;
    const std::uint8_t type = value.resultType;
    // A timestamp has both halves. Asking for a part the type does not have, such as HOUR of a
    // date, leaves the answer at 0.
    const bool hasDate = type == exptype::Date || type == exptype::Timestamp;
    const bool hasTime = type == exptype::Time || type == exptype::Timestamp;
    // A NULL operand also answers 0, and the result is marked as not NULL below.
    if (!value.isNull) {
        const std::int32_t day = type == exptype::Date ? ValueOf<std::int32_t>(value)
                                 : type == exptype::Timestamp
                                     ? TimestampDate(ValueOf<double>(value))
                                     : 0;
        // Times are counted in milliseconds since midnight. 13:45:30 is 49530000: divided by
        // 3600000 it gives 13; by 60000 it gives 825, modulo 60 is 45; by 1000 it gives 49530,
        // modulo 60 is 30.
        const std::int32_t ms = type == exptype::Time        ? ValueOf<std::int32_t>(value)
                                : type == exptype::Timestamp ? TimestampTime(ValueOf<double>(value))
                                                             : 0;
        switch (node.op) {
            case ExpOp::ExtractYear:
                if (hasDate) answer = CivilFromDate(day).year;
                break;
            case ExpOp::ExtractMonth:
                if (hasDate) answer = CivilFromDate(day).month;
                break;
            case ExpOp::ExtractDay:
                if (hasDate) answer = CivilFromDate(day).day;
                break;
            case ExpOp::ExtractDayOfWeek:
                if (hasDate) answer = DayOfWeek(day);
                break;
            case ExpOp::ExtractHour:
                if (hasTime) answer = ms / 3'600'000;
                break;
            case ExpOp::ExtractMinute:
                if (hasTime) answer = ms / 60'000 % 60;
                break;
            // Stands for ExtractSecond, the one part in kExtractParts without a case of its own.
            default:
                if (hasTime) answer = ms / 1000 % 60;
                break;
        }
    }
    StoreValue<std::int32_t>(out, answer);
    out.isNull = false;
}

// --- ROUND(value [TO places]) -------------------------------------------

void ParseRound(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expectedafter ROUND keyword, instead found '");
    node.first = parser.ParseAdditive(flags);
    if (parser.IsKeyword("TO")) {
        parser.NextToken();
        node.second = parser.ParseAdditive(flags);
    }
    parser.Expect(')',
                  "Right parentheses expected after ROUND function arguments, instead found '");
    node.resultType = exptype::Float;
}

void CheckRound(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    const std::uint8_t type = node.first->resultType;
    // Integer operands are refused, leaving floats and BCD values, both of which EvaluateRound
    // reads through FloatValue.
    if (type != exptype::Float && type != exptype::Bcd) {
        checker.FailIn("Expression argument of ROUND function must be a floating-point type in ");
    }
    if (const TExpToken* places = node.second.get()) {
        if (!IsIntegerConstant(places)) {
            checker.FailIn(
                "Decimal places argument of ROUND function must be an integer constant in ");
        }
        const std::int32_t n = IntegerConstantValue(*places);
        if (n < 0 || n > 32) {
            checker.FailIn(
                "Decimal places argument of ROUND function must be an integer constant between 0 "
                "and 32 in ");
        }
    }
    SetResultType(node, exptype::Float, 8);
    // The result is a double even for a BCD operand, so no scale may remain on the node;
    // SetResultType does not clear it.
    node.scale = 0;
}

// Half away from zero; beyond the decimals a BCD can hold, by the same steps.
double RoundDecimals(int places, double x) {
    // Up to 8 places the shared rounding routine is used; the code below handles the 9 to 32
    // places that CheckRound also admits.
    if (places <= 8) return RoundFloatDecimals(std::max(places, 0), x);
    if (x == 0 || !std::isfinite(x)) return x;
    // f becomes 0.1 to the power of places. For 9 places and 1.2345678916, x / f is about
    // 1234567891.6; adding 0.5 and truncating gives 1234567892, and multiplying by f gives
    // 1.234567892. Negative values subtract 0.5 instead, which keeps the rounding symmetric.
    double f = 1;
    for (int i = 0; i < places; ++i) f *= 0.1;
    return std::trunc(x < 0 ? x / f - 0.5 : x / f + 0.5) * f;
}

void EvaluateRound(FunctionEvaluation&, const TExpToken& node, const TExpToken& value,
                   TExpToken& out) {
    if (value.isNull) return SetNull(out);
    // Without a TO argument the value is rounded to a whole number.
    const int places = node.second ? static_cast<int>(IntegerValue(*node.second)) : 0;
    StoreValue<double>(out, RoundDecimals(places, FloatValue(value)));
    out.isNull = false;
}

// --- IF(condition THEN value ELSE value) --------------------------------

void ParseIf(const Function&, TExpressionParser& parser, TExpToken& node, ExpAllow flags) {
    parser.Expect('(', "Left parentheses expectedafter IF keyword, instead found '");
    // The condition is read as a full expression, while both branches are read with ParseAdditive.
    node.first = parser.ParseExpression(flags);
    parser.ExpectKeyword("THEN",
                         "THEN keyword expected after first IF function argument, instead found '");
    node.second = parser.ParseAdditive(flags);
    parser.ExpectKeyword(
        "ELSE", "ELSE keyword expected after second IF function argument, instead found '");
    // ELSE has its own slot instead of being chained behind THEN, and ArgumentCount adds it
    // separately.
    node.third = parser.ParseAdditive(flags);
    parser.Expect(')', "Right parentheses expected after IF function arguments, instead found '");
}

void CheckIf(const Function&, FunctionTypeCheck& checker, TExpToken& node) {
    if (node.first->resultType != exptype::Boolean) {
        checker.FailIn("First expression argument of IF function must be a boolean type in ");
    }
    TExpToken& then = *node.second;
    TExpToken& otherwise = *node.third;
    // IF is the one type rule here that has its further arguments checked itself. This must come
    // first, because everything below reads the types of both branches.
    checker.CheckArgument(then, node, false);
    checker.CheckArgument(otherwise, node, false);
    const bool thenNull = IsNullConstant(&then);
    const bool otherwiseNull = IsNullConstant(&otherwise);
    if (thenNull && otherwiseNull) {
        checker.Fail("At least one of the second and third IF expression arguments in " +
                     std::string(checker.Context()) + " must be a non-NULL value");
    }
    // A NULL constant takes on the other branch's type, which changes the child node and lets the
    // comparison below succeed: in IF(c THEN NULL ELSE 5) the NULL becomes an integer. The case of
    // two NULLs has been rejected above, so one branch always has a type to give.
    if (thenNull) CopyTypeOf(then, otherwise);
    if (otherwiseNull) CopyTypeOf(otherwise, then);
    if (then.resultType != otherwise.resultType || then.resultSubtype != otherwise.resultSubtype) {
        checker.FailIn("Type mismatch between second and third IF expression arguments in ");
    }
    node.resultType = then.resultType;
    node.resultSubtype = then.resultSubtype;
    // The node must hold whichever branch is chosen, so it takes the larger size and scale:
    // strings of sizes 6 and 11 give 11.
    node.size = std::max(then.size, otherwise.size);
    node.scale = std::max(then.scale, otherwise.scale);
}

void EvaluateIf(FunctionEvaluation& evaluator, const TExpToken& node, const TExpToken& condition,
                TExpToken& out) {
    // Only the chosen branch is evaluated, after the condition. A condition that is not true
    // selects ELSE.
    const TExpToken& branch = IsTrueValue(condition) ? *node.second : *node.third;
    // Declared outside the call because the returned reference may point at a node this holder
    // owns; it has to live until the value and NULL flag are copied.
    ExpTokenPtr holder;
    const TExpToken& chosen = evaluator.Value(branch, holder);
    CopyValue(chosen, out);
    out.isNull = chosen.isNull;
}

// clang-format off
constexpr std::array<Function, 17> kFunctions = {{
    // name, operators, aggregate, arguments, condition first, parse, type rule, evaluation
    {"SUM", ExpOp::Sum, ExpOp::Sum, true, 1, 1, false, ParseAggregate, CheckAggregate, EvaluateAggregate},
    {"COUNT", ExpOp::Count, ExpOp::Count, true, 1, 1, false, ParseAggregate, CheckCount, EvaluateAggregate},
    {"MIN", ExpOp::Min, ExpOp::Min, true, 1, 1, false, ParseAggregate, CheckAggregate, EvaluateAggregate},
    {"MAX", ExpOp::Max, ExpOp::Max, true, 1, 1, false, ParseAggregate, CheckAggregate, EvaluateAggregate},
    {"AVG", ExpOp::Avg, ExpOp::Avg, true, 1, 1, false, ParseAggregate, CheckAggregate, EvaluateAggregate},
    {"LOWER", ExpOp::Lower, ExpOp::Lower, false, 1, 1, false, ParseCase, CheckCase, EvaluateCase},
    {"UPPER", ExpOp::Upper, ExpOp::Upper, false, 1, 1, false, ParseCase, CheckCase, EvaluateCase},
    {"SUBSTRING", ExpOp::Substring, ExpOp::Substring, false, 2, 3, false, ParseSubstring, CheckSubstring, EvaluateSubstring},
    {"REPLACE", ExpOp::Replace, ExpOp::Replace, false, 3, 3, false, ParseReplace, CheckReplace, EvaluateReplace},
    {"POS", ExpOp::Pos, ExpOp::Pos, false, 2, 2, false, ParseSearch, CheckSearch, EvaluateSearch},
    {"OCCURS", ExpOp::Occurs, ExpOp::Occurs, false, 2, 2, false, ParseSearch, CheckSearch, EvaluateSearch},
    {"CAST", ExpOp::Cast, ExpOp::Cast, false, 1, 3, false, ParseCast, CheckCast, EvaluateCast},
    {"TRIM", ExpOp::TrimLeading, ExpOp::TrimBoth, false, 2, 2, false, ParseTrim, CheckTrim, EvaluateTrim},
    {"EXTRACT", ExpOp::ExtractYear, ExpOp::ExtractSecond, false, 1, 1, false, ParseExtract, CheckExtract, EvaluateExtract},
    {"ABS", ExpOp::Abs, ExpOp::Abs, false, 1, 1, false, ParseAbs, CheckAbs, EvaluateAbs},
    {"ROUND", ExpOp::Round, ExpOp::Round, false, 1, 2, false, ParseRound, CheckRound, EvaluateRound},
    {"IF", ExpOp::If, ExpOp::If, false, 3, 3, true, ParseIf, CheckIf, EvaluateIf},
}};
// clang-format on

// Entry index by operator code, kNoFunction for none.
constexpr std::uint8_t kNoFunction = 0xFF;
// Row numbers are stored in one byte and 0xFF is reserved for "no function", so the table has to
// stay below 255 rows.
static_assert(kFunctions.size() < kNoFunction);
// Built at compile time. Every code from a row's firstOp to its lastOp is mapped to that row, so
// TRIM's and EXTRACT's operators must be consecutive in ExpOp with nothing foreign between them.
// If two ranges overlapped, the later row would win.
constexpr std::array<std::uint8_t, 256> kIndexByOp = [] {
    std::array<std::uint8_t, 256> index{};
    index.fill(kNoFunction);
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        for (auto op = static_cast<unsigned>(kFunctions[i].firstOp);
             op <= static_cast<unsigned>(kFunctions[i].lastOp); ++op) {
            index[op] = static_cast<std::uint8_t>(i);
        }
    }
    return index;
}();

}  // namespace

// The span refers to a constant with static lifetime, so callers may keep it or pointers to its
// entries.
std::span<const ExpressionFunction> ExpressionFunctions() {
    return kFunctions;
}

// Returns nullptr for an operator that belongs to no row. Any variant leads to its shared row, so
// TrimBoth and TrimLeading both find TRIM. The entry belongs to the table and must not be freed.
const ExpressionFunction* FunctionOf(ExpOp op) {
    const std::uint8_t i = kIndexByOp[static_cast<std::uint8_t>(op)];
    return i == kNoFunction ? nullptr : &kFunctions[i];
}

// Counts the arguments as the parse steps store them, in the same terms as the minimum and maximum
// in kFunctions. SUBSTRING with FOR has one in first and two in the second chain, making 3; IF has
// one in each slot, also 3.
int ArgumentCount(const TExpToken& node) {
    int count = (node.first ? 1 : 0) + (node.third ? 1 : 0);
    for (const TExpToken* argument = node.second.get(); argument; argument = argument->next.get()) {
        ++count;
    }
    return count;
}

}  // namespace lks::tablestore

/*
 * Checks the values that expressions yield on a record: NULL handling, functions, arithmetic,
 * comparisons, casts, language rules and evaluation order. In the usual path BoundFilter turns
 * text into a tree ready to evaluate, EvaluateOn runs it on a TestRecord, and DumpValue renders
 * the result token for comparison with a literal. Tests that need their own language or value
 * fetch fill an EvaluationContext and call EvaluateExpression themselves. Trees and results are
 * owned tokens, and the last test counts them to show that success and failure both release them.
 */
#include "tablestore/expression_evaluator.h"

#include <gtest/gtest.h>

#include <tuple>

#include "expression_dump.h"
#include "expression_test_support.h"
#include "tablestore/date_time.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

using testing::BoundFilter;
using testing::CheckFilterTree;
using testing::DumpValue;
using testing::EvaluateOn;
using testing::TestRecord;
using testing::TokensInUse;

const std::int32_t kJune2 = DateFromCivil(2024, 6, 2).value();  // a Sunday
const std::int32_t kTenThirty = (10 * 60 + 30) * 60 * 1000;

// Every field NULL.
TestRecord NullRecord() {
    return TestRecord();
}

// Name NULL and Qty2 NULL; the rest set.
TestRecord SomeRecord() {
    // Stamp is Birthday at the Alarm time, so results from one field can be checked against the
    // other two. Expected values in several tables below depend on these numbers.
    TestRecord r;
    r.Text("City", "Boston")
        .Text("State", "MA")
        .Int("Qty", 5)
        .Int("Small", -3)
        .Int("Count16", 0)
        .Real("Price", 2.5)
        .Real("Total", 2.5)
        .Bcd("Amount", 12342)  // 12.34
        .Int("Birthday", kJune2)
        .Int("Alarm", kTenThirty)
        .Real("Stamp", double(kJune2) * kMsPerDay + kTenThirty)
        .Bool("Active", 1)
        .Text("Notes", "line one");
    return r;
}

std::string Eval(std::string_view text, const TestRecord& record) {
    ExpTokenPtr tree = BoundFilter(text);
    return DumpValue(*EvaluateOn(*tree, record));
}

// The value column is written in DumpValue form, so it checks the result type as well as the
// value: 5 is an Integer, si:5 a SmallInt, f:5 a Float.
struct EvalCase {
    const char* text;
    const char* value;
};

// Comparisons and predicates here answer TRUE or FALSE even on NULL, so there is no third truth
// value, and NOT BETWEEN is TRUE where BETWEEN is FALSE. Strings differ from other types in
// ordering: a NULL string counts as the empty text, so Name >= '' holds while Qty >= Qty2 does
// not, although both sides are NULL.
TEST(ExpressionEvaluator, NullRules) {
    // clang-format off
    const EvalCase nulls[] = {
        {"Name = NULL", "TRUE"},
        {"Name IS NULL", "TRUE"},
        {"Name <> NULL", "FALSE"},
        {"Name IS NOT NULL", "FALSE"},
        {"Name = City", "TRUE"},           // two NULLs are equal
        {"Name <> City", "FALSE"},
        {"Name = ''", "TRUE"},             // the empty string constant is NULL
        {"Name > ''", "FALSE"},            // a NULL string orders as the empty string
        {"Name >= ''", "TRUE"},
        {"Name < 'a'", "TRUE"},
        {"Qty > 0", "FALSE"},
        {"Qty < 0", "FALSE"},
        {"Qty >= Qty2", "FALSE"},          // two NULLs of a non-string type never order
        {"Qty <= Qty2", "FALSE"},
        {"Birthday <= Birthday", "FALSE"},
        {"Qty + Qty2 IS NULL", "TRUE"},
        {"Name + City IS NULL", "FALSE"},  // NULL strings join as empty texts
        {"Qty / 0 IS NULL", "TRUE"},
        {"NOT (Name LIKE 'a%')", "TRUE"},
        {"Name NOT LIKE 'a%'", "TRUE"},
        {"Name LIKE '%'", "FALSE"},
        {"Name LIKE 'a_%'", "FALSE"},
        {"Name NOT LIKE 'a_%'", "TRUE"},
        {"Qty IN (1, NULL)", "TRUE"},
        {"Qty IN (1, 2)", "FALSE"},
        {"Qty NOT IN (1, NULL)", "FALSE"},
        {"Qty BETWEEN 1 AND 5", "FALSE"},
        {"Qty NOT BETWEEN 1 AND 5", "TRUE"},
        {"Active", "FALSE"},               // a boolean column alone hides NULLs
        {"NOT Active", "TRUE"},
        {"Active = FALSE", "FALSE"},
        {"UPPER(Name) IS NULL", "TRUE"},
        {"ABS(Qty) IS NULL", "FALSE"},     // ABS is never NULL
        {"POS('a' IN Name)", "0"},
        {"EXTRACT(YEAR FROM Birthday)", "0"},
        {"SUBSTRING(Name FROM 1) IS NULL", "TRUE"},
    };
    // Here Name and Qty2 alone are NULL, so one side of an operation has a value. Arithmetic with
    // a NULL number yields a typed NULL, dumped as NULL:0, and division by zero gives NULL instead
    // of an error: Qty / 0 = 1 is therefore plain FALSE.
    const EvalCase values[] = {
        {"Qty / 0 = 1", "FALSE"},
        {"Qty / 0 IS NULL", "TRUE"},
        {"Total / 0 IS NULL", "TRUE"},
        {"Amount / 0 IS NULL", "TRUE"},
        {"City + Name", "'Boston'"},       // a NULL string concatenates as empty
        {"Name + City", "'Boston'"},
        {"Qty + Qty2", "NULL:0"},
        {"Qty * Qty2 IS NULL", "TRUE"},
        {"Birthday + Qty2 IS NULL", "TRUE"},
        {"Qty = Qty2", "FALSE"},
        {"Qty <> Qty2", "TRUE"},
        {"Qty > Qty2", "FALSE"},
        {"Qty2 < Qty", "FALSE"},
        {"Qty <> NULL", "TRUE"},
        {"City > ''", "TRUE"},
        {"Qty IN (NULL, 5)", "TRUE"},
        {"Name LIKE '%'", "FALSE"},
        {"City LIKE '%'", "TRUE"},
    };
    // clang-format on
    for (const EvalCase& c : nulls) {
        EXPECT_EQ(Eval(c.text, NullRecord()), c.value) << "on NULLs: " << c.text;
    }
    for (const EvalCase& c : values) {
        EXPECT_EQ(Eval(c.text, SomeRecord()), c.value) << "on values: " << c.text;
    }
}

// A tree checked without boolean expansion, as SQL may check it.
ExpTokenPtr CheckedPlain(std::string_view text) {
    // With booleanContext off, a lone boolean column returns its own NULL flag, which the next
    // test relies on. In a filter the same column gives plain FALSE on NULL, as the NullRules
    // table shows. The tree has not been through BindExpression.
    ExpTokenPtr tree = testing::ParseFilterText(text);
    TypeCheckSettings settings;
    settings.booleanContext = false;
    settings.bindColumn = [](TExpToken& c) { return BindLayoutColumn(testing::TestLayout(), c); };
    CheckExpressionTypes(settings, nullptr, *tree);
    return tree;
}

TEST(ExpressionEvaluator, AndPassesANullSecondOperandThrough) {
    const TestRecord record = SomeRecord().Null("Active");
    // The second operand decides: its NULL flag comes along with its false.
    EXPECT_EQ(DumpValue(*EvaluateOn(*CheckedPlain("Qty > 1 AND Active"), record)), "NULL:FALSE");
    // The first operand is NULL: the answer is a plain false.
    EXPECT_EQ(DumpValue(*EvaluateOn(*CheckedPlain("Active AND Qty > 1"), record)), "FALSE");
    // OR does not pass the flag on: with Active NULL the first operand settles the answer, TRUE
    // for Qty > 1 and a plain FALSE for Qty < 1, where the AND above kept NULL:FALSE.
    EXPECT_EQ(DumpValue(*EvaluateOn(*CheckedPlain("Qty > 1 OR Active"), record)), "TRUE");
    EXPECT_EQ(DumpValue(*EvaluateOn(*CheckedPlain("Qty < 1 OR Active"), record)), "FALSE");
    EXPECT_EQ(DumpValue(*EvaluateOn(*CheckedPlain("NOT Active"), record)), "TRUE");
}

// Callers may build the unary IS NULL and IS NOT NULL forms themselves.
TEST(ExpressionEvaluator, UnaryNullTests) {
    for (const auto& [op, onNull, onValue] : {std::tuple{ExpOp::IsNull, "TRUE", "FALSE"},
                                              std::tuple{ExpOp::IsNotNull, "FALSE", "TRUE"}}) {
        // The node is built by hand because the parser turns IS NULL into a binary comparison with
        // the NULL constant.
        ExpTokenPtr tree = AllocToken();
        tree->kind = ExpKind::Unary;
        tree->op = op;
        tree->first = testing::CheckedFilter("Qty2 + 1");
        CheckFilterTree(*tree);
        EXPECT_EQ(tree->resultType, exptype::Boolean);
        EXPECT_EQ(DumpValue(*EvaluateOn(*tree, SomeRecord())), onNull);
        // The same tree runs again on another record, so the first run must not leave a result
        // behind in it.
        EXPECT_EQ(DumpValue(*EvaluateOn(*tree, SomeRecord().Int("Qty2", 1))), onValue);
    }
}

TEST(ExpressionEvaluator, BooleanValuesCountAnyNonzeroAsTrue) {
    const TestRecord record = SomeRecord().Bool("Active", 7);
    EXPECT_EQ(Eval("Active", record), "TRUE");
    EXPECT_EQ(Eval("Active = TRUE", record), "TRUE");
    EXPECT_EQ(Eval("NOT Active", record), "FALSE");
    // DumpValue prints TRUE for the stored 7 as well as for 1, so the byte itself has to be read
    // to see that AND normalises its result.
    const ExpTokenPtr result = EvaluateOn(*BoundFilter("Active AND Qty = 5"), record);
    EXPECT_EQ(result->Data()[0], 1);  // computed results hold 1
}

// ROUND takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Text positions count from
// 1, 0 means not found, and an empty result is a NULL string. Matches do not overlap and replaced
// text is not searched again: REPLACE of 'aa' with 'a' in 'aaaaa' finds two pairs and keeps the
// last a, giving 'aaa'.
TEST(ExpressionEvaluator, Functions) {
    // clang-format off
    const EvalCase cases[] = {
        {"ROUND(2.5)", "f:3"},
        {"ROUND(-2.5)", "f:-3"},
        {"ROUND(1.2345 TO 2)", "f:1.23"},
        {"ROUND(0.0 TO 3)", "f:0"},
        {"ROUND(Amount TO 1)", "f:12.3"},
        {"ROUND(Total)", "f:3"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "'bcd'"},
        {"SUBSTRING('abc' FROM 3)", "'c'"},
        {"SUBSTRING('abc' FROM 2 FOR 10)", "'bc'"},
        {"SUBSTRING('abc' FROM 4)", "NULL:''"},
        {"SUBSTRING(State FROM 9)", "NULL:''"},
        {"SUBSTRING(Notes FROM 6)", "'one'"},
        {"TRIM(BOTH ' ' FROM '  ')", "NULL:''"},
        {"TRIM(LEADING 'x' FROM 'xxaxx')", "'axx'"},
        {"TRIM(TRAILING 'x' FROM 'xxaxx')", "'xxa'"},
        {"TRIM(BOTH 'x' FROM 'xxaxx')", "'a'"},
        {"POS('c' IN 'abcabc')", "3"},
        {"POS('z' IN 'abc')", "0"},
        {"POS('' IN 'abc')", "0"},
        {"POS('one' IN Notes)", "6"},
        {"OCCURS('aa' IN 'aaaa')", "2"},
        {"OCCURS('a' IN 'banana')", "3"},
        {"OCCURS('' IN 'aaaa')", "0"},
        {"REPLACE('a' WITH 'xy' IN 'banana')", "'bxynxynxy'"},
        {"REPLACE('ana' WITH '' IN 'banana')", "'bna'"},
        {"REPLACE('aa' WITH 'a' IN 'aaaaa')", "'aaa'"},
        {"REPLACE('b' WITH '' IN 'b')", "NULL:''"},
        {"REPLACE('' WITH 'x' IN 'ab')", "'ab'"},
        {"UPPER('abc')", "'ABC'"},
        {"LOWER('ABC')", "'abc'"},
        {"UPPER(City)", "'BOSTON'"},
        {"ABS(-5)", "5"},
        {"ABS(Small)", "si:3"},
        {"ABS(-2.5)", "f:2.5"},
        {"ABS(-Amount)", "bcd:12342"},
        {"ABS(Count16)", "w:0"},
        {"ABS(Qty2)", "0"},
        {"EXTRACT(YEAR FROM Birthday)", "2024"},
        {"EXTRACT(MONTH FROM Birthday)", "6"},
        {"EXTRACT(DAY FROM Birthday)", "2"},
        {"EXTRACT(DAYOFWEEK FROM Birthday)", "1"},
        {"EXTRACT(DAYOFWEEK FROM (Birthday + 6))", "7"},
        {"EXTRACT(HOUR FROM Birthday)", "0"},
        {"EXTRACT(HOUR FROM Alarm)", "10"},
        {"EXTRACT(MINUTE FROM Stamp)", "30"},
        {"EXTRACT(SECOND FROM (Alarm + 59000))", "59"},
        {"EXTRACT(YEAR FROM Alarm)", "0"},
        {"EXTRACT(DAYOFWEEK FROM Alarm)", "0"},
        {"EXTRACT(DAY FROM Stamp)", "2"},
        {"IF(Qty > 1 THEN 'big' ELSE 'tiny')", "'big'"},
        {"IF(Qty < 1 THEN 'big' ELSE 'tiny')", "'tiny'"},
        {"IF(Qty2 > 1 THEN 1 ELSE 2)", "2"},
        {"IF(Qty > 1 THEN NULL ELSE 2)", "NULL:0"},
    };
    // clang-format on
    for (const EvalCase& c : cases) {
        // DAYOFWEEK runs from 1 for Sunday, the day of Birthday, to 7 for Saturday, hence Birthday
        // + 6 gives 7. A part that the type does not have, such as HOUR of a date, is 0. An IF
        // whose condition meets a NULL takes ELSE, and a NULL branch takes its type from the other
        // one, hence NULL:0.
        EXPECT_EQ(Eval(c.text, SomeRecord()), c.value) << "text: " << c.text;
    }
}

TEST(ExpressionEvaluator, Arithmetic) {
    const std::string day = std::to_string(kJune2);
    // Rows below print this through std::int64_t, while DumpValue uses 15 significant digits. The
    // two texts agree as long as the number has no more than 15 digits and no fraction.
    const double stamp = double(kJune2) * kMsPerDay + kTenThirty;
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Qty * 2", "10"},
        {"Qty - 7", "-2"},
        {"Qty / 2", "f:2.5"},
        {"7 / 2", "f:3.5"},
        {"2147483647 + 1", "-2147483648"},
        {"Count16 - 1", "w:65535"},
        {"Small * Small", "9"},
        {"-Small", "si:3"},
        {"-Qty", "-5"},
        {"Total * 2", "f:5"},
        {"Price + Qty", "f:7.5"},
        {"Amount + 1", "bcd:13342"},
        {"Amount - 0.34", "f:12"},
        {"Amount * 2", "bcd:24682"},
        {"Amount / 4", "bcd:3092"},
        {"Amount * Amount", "bcd:152282"},  // 152.2756 at 2 decimals
        {"-Amount", "bcd:-12342"},
        {"'ab' + 'cd'", "'abcd'"},
        {"'ab' || City", "'abBoston'"},
        {"Birthday + 1", "d:" + std::to_string(kJune2 + 1)},
        {"1 + Birthday", "d:" + std::to_string(kJune2 + 1)},
        {"Birthday - 2", "d:" + std::to_string(kJune2 - 2)},
        {"Birthday - Birthday", "0"},
        {"Birthday - (Birthday - 30)", "30"},
        {"-Birthday", "d:-" + day},
        {"Alarm + 1000", "t:" + std::to_string(kTenThirty + 1000)},
        {"Alarm - 1000", "t:" + std::to_string(kTenThirty - 1000)},
        {"Alarm - (Alarm - 5)", "5"},
        {"Stamp + 1", "ts:" + std::to_string(std::int64_t(stamp) + kMsPerDay)},
        {"Stamp - 1", "ts:" + std::to_string(std::int64_t(stamp) - kMsPerDay)},
        {"Stamp - (Birthday - 3)", "3"},
        {"Stamp - Alarm", "0"},
        {"Stamp - (Alarm - 60000)", "60000"},
        {"Stamp - Stamp", "f:0"},
    };
    // clang-format on
    for (const auto& [text, value] : cases) {
        // The type on the right decides what a timestamp difference counts: less a date it gives
        // days, so Stamp - (Birthday - 3) is 3; less a time it compares times of day in
        // milliseconds and leaves the date out, so Stamp - Alarm is 0; less a timestamp it is a
        // Float. Adding 1 moves a timestamp by a whole day.
        EXPECT_EQ(Eval(text, SomeRecord()), value) << "text: " << text;
    }
}

TEST(ExpressionEvaluator, TimestampMinusDateWrapsLikeOtherDayCounts) {
    // A stored timestamp beyond every day number counts as the nearest one.
    const TestRecord far = SomeRecord().Real("Stamp", 1e300);
    // Row one: the true difference is -2147483647, which is INT32_MIN + 1, though the date itself
    // wraps on the way. Row two: 1e300 counts as day INT32_MAX, so the result needs no wrap. Row
    // three: INT32_MAX - (kJune2 - INT32_MAX) is 2^32 - 2 - kJune2, which wraps to -kJune2 - 2.
    const struct {
        TestRecord record;
        const char* text;
        std::int32_t value;
    } cases[] = {
        {SomeRecord(), "Stamp - (Birthday + 2147483647)", INT32_MIN + 1},
        {far, "Stamp - Birthday", INT32_MAX - kJune2},
        {far, "Stamp - (Birthday - 2147483647)", -kJune2 - 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.text, c.record), std::to_string(c.value)) << c.text;
}

// Operands of different types are compared by value: 12.34 is below 2.5 * 5 = 12.5, and a date
// stands for its midnight, so Stamp at 10:30 is later than Birthday. Strings compare with case and
// without padding, so 'Boston' sorts before the same word with a trailing space. BETWEEN includes
// its bounds and does not swap them: 5 BETWEEN 6 AND 1 is FALSE.
TEST(ExpressionEvaluator, ComparisonsAcrossTypes) {
    // clang-format off
    const EvalCase cases[] = {
        {"Qty = 5.0", "TRUE"},
        {"Total = 2.5", "TRUE"},
        {"Amount = 12.34", "TRUE"},
        {"Amount > 12", "TRUE"},
        {"Amount < Total * 5", "TRUE"},
        {"Count16 < 1", "TRUE"},
        {"Small < 0", "TRUE"},
        {"Stamp > Birthday", "TRUE"},
        {"Stamp - Alarm = 0", "TRUE"},
        {"City = 'Boston'", "TRUE"},
        {"City = 'boston'", "FALSE"},
        {"City > 'Bos'", "TRUE"},
        {"City < 'Boston '", "TRUE"},
        {"Active = TRUE", "TRUE"},
        {"Notes = 'line one'", "TRUE"},
        {"Notes LIKE 'line%'", "TRUE"},
        {"Qty BETWEEN 5 AND 5", "TRUE"},
        {"Qty BETWEEN 6 AND 1", "FALSE"},
        {"Birthday BETWEEN '2024-06-01' AND '2024-06-30'", "TRUE"},
        {"State IN ('NY', 'MA')", "TRUE"},
        {"State NOT IN ('NY', 'MA')", "FALSE"},
    };
    // clang-format on
    for (const EvalCase& c : cases) {
        EXPECT_EQ(Eval(c.text, SomeRecord()), c.value) << "text: " << c.text;
    }
}

// Text that is not a number casts to 0 and not to an error. CAST(Total AS INTEGER) turns 2.5 into
// 2, where ROUND gives 3. CHAR(n) cuts a longer text but does not pad a shorter one. A NULL stays
// NULL and takes the new type, hence NULL:''.
TEST(ExpressionEvaluator, Cast) {
    const TestRecord record = SomeRecord().Text("Name", "Smith");
    // clang-format off
    const EvalCase cases[] = {
        {"CAST(Qty AS CHAR(5))", "'5'"},
        {"CAST('123' AS INTEGER)", "123"},
        {"CAST('abc' AS INTEGER)", "0"},
        {"CAST(Total AS INTEGER)", "2"},
        {"CAST(Total AS SMALLINT)", "si:2"},
        {"CAST(Amount AS CHAR(10))", "'12.34'"},
        {"CAST(Qty AS DECIMAL(10,2))", "bcd:5002"},
        {"CAST(Name AS CHAR(3))", "'Smi'"},
        {"CAST(City AS VARCHAR(250))", "'Boston'"},
        {"CAST('2024-06-02' AS DATE) = Birthday", "TRUE"},
        {"CAST(Birthday AS CHAR(20))", "'2024-06-02'"},
        {"CAST(Stamp AS DATE) = Birthday", "TRUE"},
        {"CAST(Stamp AS TIME) = Alarm", "TRUE"},
        {"CAST(Qty > 1 AS CHAR(5))", "'True'"},
        {"CAST(Small AS BOOLEAN)", "TRUE"},
        {"CAST(Count16 AS BOOLEAN)", "FALSE"},
        {"CAST(Qty2 AS CHAR(5))", "NULL:''"},
        {"CAST(Notes AS CHAR(4))", "'line'"},
    };
    // clang-format on
    for (const EvalCase& c : cases) {
        EXPECT_EQ(Eval(c.text, record), c.value) << "text: " << c.text;
    }
}

TEST(ExpressionEvaluator, TextsFollowTheTablesLanguage) {
    const TableLanguage* english = TableLanguage::Find(1033, 0);
    // A null language means language 0 below, so without this assertion a failed lookup would run
    // the English cases in byte order.
    ASSERT_NE(english, nullptr);
    // The steps are spelled out here, not left to EvaluateOn, because the language has to reach
    // two places: the evaluation settings used while binding and the context used while
    // evaluating.
    auto eval = [&](std::string_view text, std::string_view name, const TableLanguage* language,
                    bool caseInsensitive = false) {
        const TestRecord record = SomeRecord().Text("Name", name);
        ExpTokenPtr tree = testing::CheckedFilter(text);
        BindSettings bind;
        bind.caseInsensitive = caseInsensitive;
        bind.evaluation.language = language;
        ExpTokenPtr bound = BindExpression(*tree, bind);
        // The context keeps a pointer to this function object, so it must live until
        // EvaluateExpression returns.
        const ValueFetch fetch = [](std::span<const std::uint8_t> buffer, TExpToken& column) {
            FetchLayoutValue(testing::TestLayout(), buffer, column);
        };
        EvaluationContext context;
        context.language = language;
        context.fetch = &fetch;
        return DumpValue(*EvaluateExpression(*bound, record.Buffer(), context));
    };
    // Byte order under language 0, the locale's order under English.
    EXPECT_EQ(eval("Name > 'adam'", "Bob", nullptr), "FALSE");
    // As bytes, B (66) sorts before a (97), so Bob is less than adam; English order puts b after a
    // whatever the case.
    EXPECT_EQ(eval("Name > 'adam'", "Bob", english), "TRUE");
    EXPECT_EQ(eval("Name = 'bob'", "Bob", english), "FALSE");
    EXPECT_EQ(eval("Name = 'bob'", "Bob", english, true), "TRUE");
    EXPECT_EQ(eval("Name = 'BO*'", "Bob", english, true), "TRUE");
    // LIKE compares characters with non-spacing marks ignored under a locale.
    EXPECT_EQ(eval("Name LIKE 'resume'", "r\xe9sum\xe9", english), "TRUE");
    // Byte 0xE9 is e with an acute accent in Windows-1252. Under language 0 it is simply a
    // different byte from e. Under English the accent is ignored, but the capital R in the next
    // case still counts.
    EXPECT_EQ(eval("Name LIKE 'resume'", "r\xe9sum\xe9", nullptr), "FALSE");
    EXPECT_EQ(eval("Name LIKE 'Resume'", "r\xe9sum\xe9", english), "FALSE");
    // Case mapping of Windows-1252 letters.
    EXPECT_EQ(eval("UPPER(Name)", "r\xe9sum\xe9", nullptr), "'R\xc9SUM\xc9'");
}

TEST(ExpressionEvaluator, BytesCompareByTheirBytes) {
    const std::uint8_t raw[4] = {'a', 'b', 'c', 'd'};
    const TestRecord record = SomeRecord().Bytes("Raw", raw);
    EXPECT_EQ(Eval("Raw = CAST('abcd' AS BYTES(4))", record), "TRUE");
    EXPECT_EQ(Eval("Raw = CAST('abce' AS BYTES(4))", record), "FALSE");
    EXPECT_EQ(Eval("Raw <> CAST('abce' AS BYTES(4))", record), "TRUE");
    // Length counts too: the cast keeps abc, which equals the start of Raw but lacks its fourth
    // byte.
    EXPECT_EQ(Eval("Raw = CAST('abcd' AS BYTES(3))", record), "FALSE");
}

// The underscore takes exactly one character and the percent sign a run that may be empty, so ac
// matches a%c. For abcbc and %bc the first bc is not at the end, so the match has to go on and try
// the second one.
TEST(ExpressionEvaluator, LikePatterns) {
    // clang-format off
    const struct { const char* text; const char* pattern; bool match; } cases[] = {
        {"ABC", "A_C", true},
        {"abc", "A_C", false},
        {"ABCD", "A_C", false},
        {"abc", "a%c", true},
        {"ac", "a%c", true},
        {"ab", "a%c", false},
        {"a", "a%%", true},
        {"abcbc", "%bc", true},
        {"xyz", "%", true},
        {"x", "_", true},
        {"xy", "_", false},
        {"a%c", "a%c", true},
        {"Smith", "S%h", true},
        {"Smithy", "S%h", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        const TestRecord record = SomeRecord().Text("Name", c.text);
        const std::string text = std::string("Name LIKE '") + c.pattern + "'";
        EXPECT_EQ(Eval(text, record), c.match ? "TRUE" : "FALSE")
            << c.text << " LIKE " << c.pattern;
    }
}

TEST(ExpressionEvaluator, PartialComparesFromBinding) {
    const TestRecord smith = SomeRecord().Text("Name", "Smith");
    // This name holds a real asterisk. It tells the two readings of Sm* apart: as a prefix it
    // matches both names, and with partial compares switched off it matches this one alone.
    const TestRecord star = SomeRecord().Text("Name", "Sm*");
    const TestRecord nobody = NullRecord();
    auto eval = [](std::string_view text, const TestRecord& record, bool noPartial, bool ci) {
        return DumpValue(*EvaluateOn(*BoundFilter(text, noPartial, ci), record));
    };
    EXPECT_EQ(eval("Name = 'Sm*'", smith, false, false), "TRUE");
    EXPECT_EQ(eval("Name = 'Sm*'", star, false, false), "TRUE");
    EXPECT_EQ(eval("Name = 'Sm*'", smith, true, false), "FALSE");
    EXPECT_EQ(eval("Name = 'Sm*'", star, true, false), "TRUE");
    EXPECT_EQ(eval("Name <> 'Sm*'", smith, false, false), "FALSE");
    EXPECT_EQ(eval("Name = 'sm*'", smith, false, false), "FALSE");
    EXPECT_EQ(eval("Name = 'sm*'", smith, false, true), "TRUE");
    EXPECT_EQ(eval("Name = 'smith'", smith, false, true), "TRUE");
    EXPECT_EQ(eval("Name = 'smith'", smith, false, false), "FALSE");
    EXPECT_EQ(eval("Name LIKE 'Sm%'", smith, false, false), "TRUE");
    EXPECT_EQ(eval("Name LIKE 'sm%'", smith, false, true), "FALSE");  // LIKE keeps case
    EXPECT_EQ(eval("Name NOT LIKE 'Sm%'", smith, false, false), "FALSE");
    EXPECT_EQ(eval("Name NOT LIKE 'Sm%'", nobody, false, false), "TRUE");
    EXPECT_EQ(eval("Name = 'Sm*'", nobody, false, false), "FALSE");
    EXPECT_EQ(eval("Name <> 'Sm*'", nobody, false, false), "TRUE");
}

// A value fetch that counts its calls per column.
struct CountingFetch {
    std::map<std::string, int> calls;
    // The lambda holds this object's address. A copy of the struct would go on counting in the
    // original, so use it as a named local.
    ValueFetch fetch = [this](std::span<const std::uint8_t> record, TExpToken& column) {
        ++calls[column.columnName];
        FetchLayoutValue(testing::TestLayout(), record, column);
    };
};

TEST(ExpressionEvaluator, EvaluatesOnlyWhatDecides) {
    const TestRecord record = SomeRecord();
    CountingFetch counter;
    EvaluationContext context;
    context.fetch = &counter.fetch;

    // AND and OR take their second operand first.
    ExpTokenPtr andTree = BoundFilter("City = 'x' AND Qty = 4");
    EXPECT_FALSE(IsTrueValue(*EvaluateExpression(*andTree, record.Buffer(), context)));
    EXPECT_EQ(counter.calls["Qty"], 1);
    EXPECT_EQ(counter.calls["City"], 0);

    ExpTokenPtr orTree = BoundFilter("City = 'x' OR Qty = 5");
    EXPECT_TRUE(IsTrueValue(*EvaluateExpression(*orTree, record.Buffer(), context)));
    // The counts are not reset between trees, so City staying at 0 covers the AND above as well,
    // and a new case must allow for earlier fetches.
    EXPECT_EQ(counter.calls["City"], 0);

    ExpTokenPtr ifTree = BoundFilter("IF(Qty > 1 THEN State ELSE City) = 'MA'");
    EXPECT_TRUE(IsTrueValue(*EvaluateExpression(*ifTree, record.Buffer(), context)));
    EXPECT_EQ(counter.calls["State"], 1);
    EXPECT_EQ(counter.calls["City"], 0);
}

TEST(ExpressionEvaluator, ColumnsNeedAValueFetch) {
    ExpTokenPtr tree = testing::CheckedFilter("Name = 'x'");
    EvaluationContext noFetch;
    EXPECT_EQ(
        testing::EngineErrorOf([&] { EvaluateExpression(*tree, {}, noFetch); }, err::SqlError),
        "Table Engine Error # 11949 SQL error - Internal error: Column 'Name' specified "
        "illegally");
    // A column that came from a string constant keeps its text.
    ExpTokenPtr named = testing::CheckedFilter("'City' = 'Boston'");
    ExpTokenPtr value = EvaluateExpression(*named->first, {}, noFetch);
    EXPECT_EQ(value->StringValue(), "City");
}

TEST(ExpressionEvaluator, NoTokensLeftBehind) {
    const TestRecord record = SomeRecord();
    // Counted before the first tree is built; the trees die inside the loop, so the later count
    // must be equal. Three evaluations of each tree also show tokens that pile up from run to run.
    const std::size_t before = TokensInUse();
    for (const char* text : {"Qty > 1 AND (City LIKE 'B%' OR UPPER(State) IN ('MA', 'NY'))",
                             "IF(Qty > 1 THEN Name ELSE City) + 'x' = 'x'",
                             "SUBSTRING(City FROM 2 FOR 3) BETWEEN 'a' AND 'z'"}) {
        ExpTokenPtr tree = BoundFilter(text);
        for (int i = 0; i < 3; ++i) EvaluateOn(*tree, record);
    }
    EXPECT_EQ(TokensInUse(), before);

    // A fetch that fails half-way through a record.
    ExpTokenPtr tree = BoundFilter("Qty > 1 AND City + Name = 'x'");
    const ValueFetch failing = [](std::span<const std::uint8_t>, TExpToken& column) {
        // Name fails while the concatenation and the comparison around it are under way; tokens
        // made up to then have to be released as the error unwinds.
        if (column.columnName == "Name") SignalEngineError(err::ReadError, "T.DAT");
        column.isNull = true;
    };
    EvaluationContext context;
    context.fetch = &failing;
    const std::size_t withTree = TokensInUse();
    testing::EngineErrorOf([&] { EvaluateExpression(*tree, record.Buffer(), context); },
                           err::ReadError);
    EXPECT_EQ(TokensInUse(), withTree);
}

}  // namespace
}  // namespace lks::tablestore

/*
 * Checks how filter and SQL expression text becomes a tree, or a grammar error, before types are
 * checked. Large tables pair a text with its dumped tree or its exact message; separate tests look
 * at what the dump leaves out, such as operator codes, sizes and node addresses. A parser is given
 * its settings and text, NextToken loads the first token, and ParseExpression then reads one
 * expression and leaves the token after it current. Token counts show that a failed parse releases
 * the part of the tree it had built.
 */
#include "tablestore/expression_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "expression_dump.h"
#include "expression_test_support.h"
#include "tablestore/date_time.h"
#include "tablestore/exp_tree.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::tablestore {
namespace {

using testing::DumpExpression;
using testing::FilterErrorOf;
using testing::ParseFilterText;
using testing::TokensInUse;

constexpr ExpAllow kFilter = ExpAllow::ExtendedPredicates;
// SubSelects is not included; the error case that needs it adds the flag itself.
constexpr ExpAllow kAll = ExpAllow::Aggregates | ExpAllow::AllColumns |
                          ExpAllow::ExtendedPredicates | ExpAllow::Parameters;

// The tree is dumped straight after parsing, with no type check, so a case may use columns that
// exist in no table.
std::string Dump(std::string_view text, ExpAllow flags = kFilter) {
    return DumpExpression(ParseFilterText(text, flags).get());
}

struct TreeCase {
    const char* text;
    const char* tree;
    // Rows without flags parse as filters; those with aggregates, T.* or parameters need kAll,
    // since a filter rejects them.
    ExpAllow flags = kFilter;
};

// clang-format off
const TreeCase kTreeCases[] = {
    // precedence and associativity
    {"A = 1 OR B = 2 AND C = 3", "(OR (= A 1) (AND (= B 2) (= C 3)))"},
    {"NOT A = 1 AND B = 2", "(AND (NOT (= A 1)) (= B 2))"},
    {"(A = 1 OR B = 2) AND C = 3", "(AND (OR (= A 1) (= B 2)) (= C 3))"},
    {"1 - 2 - 3", "(- (- 1 2) 3)"},
    {"2 + 3 * 4", "(+ 2 (* 3 4))"},
    {"8 / 4 / 2", "(/ (/ 8 4) 2)"},
    {"A = B = C", "(= A B)"},
    {"-(-5)", "(- (- 5))"},
    {"+X * -Y", "(* (+ X) (- Y))"},
    {"NOT NOT A", "(NOT NOT)"},
    // comparisons, joined from single symbols
    {"A <> 1", "(< > A 1)"},
    {"A < > 1", "(< > A 1)"},
    {"A <= 1", "(< = A 1)"},
    {"A >= 1", "(> = A 1)"},
    {"A < 1", "(< A 1)"},
    {"A > 1", "(> A 1)"},
    {"A || B", "(|| A B)"},
    {"A | | B", "(|| A B)"},
    // extended predicates
    {"Name IS NULL", "(IS NULL Name NULL)"},
    {"Name is not null", "(is not null Name NULL)"},
    {"X BETWEEN 1 AND 5", "(BETWEEN X 1 5)"},
    {"X NOT BETWEEN 1 AND 5", "(NOT BETWEEN X 1 5)"},
    {"X BETWEEN A + 1 AND 9", "(BETWEEN X (+ A 1) 9)"},
    {"X IN (1, 2, 3)", "(IN X 1 2 3)"},
    {"X NOT IN (A + 1, 2)", "(IN X (+ A 1) 2)"},
    {"Name LIKE 'a%'", "(LIKE Name 'a%')"},
    {"Name NOT LIKE 'a%'", "(LIKE Name 'a%')"},
    // names
    {"[UPPER]", "UPPER"},
    {"[Last Name] = 'x'", "(= Last Name 'x')"},
    {"Orders.Total", "Orders.Total"},
    {"'C:\\Data\\Orders.dat'.Total", "Orders.Total"},
    {"[My Table].[Last Name]", "My Table.Last Name"},
    {"T.'Odd Name'", "T.Odd Name"},
    // literals
    {"''", "NULL:''"},
    {"'abc'", "'abc'"},
    {"\"abc\"", "'abc'"},
    {"#65", "'A'"},
    {"#0", "''"},
    {"12345678901", "f:12345678901"},
    {"2147483647", "2147483647"},
    {"2147483648", "f:2147483648"},
    {"1.5", "f:1.5"},
    {"1.5E-3", "f:0.0015"},
    {".25", "f:0.25"},
    {"TRUE", "TRUE"},
    {"false", "FALSE"},
    {"NULL", "NULL"},
    // functions
    {"UPPER(Name) = 'X'", "(= (UPPER Name) 'X')"},
    {"lower(Name)", "(lower Name)"},
    {"SUBSTRING(Name FROM 2 FOR 3)", "(SUBSTRING Name 2 3)"},
    {"SUBSTRING(Name FROM 2)", "(SUBSTRING Name 2)"},
    {"REPLACE('a' WITH 'b' IN Name)", "(REPLACE Name 'a' 'b')"},
    {"REPLACE('a' + 'c' WITH 'b' + 'd' IN Name)", "(REPLACE Name (+ 'a' 'c') (+ 'b' 'd'))"},
    {"POS('c' IN Name)", "(POS Name 'c')"},
    {"OCCURS('c' IN Name)", "(OCCURS Name 'c')"},
    {"TRIM(BOTH ' ' FROM Name)", "(TRIM Name ' ')"},
    {"EXTRACT(YEAR FROM D)", "(EXTRACT D)"},
    {"CAST(A AS DECIMAL(10,2))", "(CAST AS:8 A 10 2)"},
    {"CAST(A AS DECIMAL)", "(CAST AS:8 A)"},
    {"CAST(A AS CHAR(5))", "(CAST AS:1 A 5)"},
    {"CAST(A = 1 AS BOOLEAN)", "(CAST AS:4 (= A 1))"},
    {"CAST(A AS BLOB(0, 1))", "(CAST AS:3 A 0 1)"},
    {"ROUND(P TO 2)", "(ROUND P 2)"},
    {"ROUND(P)", "(ROUND P)"},
    {"IF(A = 1 THEN 'x' ELSE 'y')", "(IF (= A 1) 'x' 'y')"},
    {"ABS(-X)", "(ABS (- X))"},
    // SQL-only constructs with their flags
    {"COUNT(*)", "(COUNT *)", kAll},
    {"SUM(Qty * 2)", "(SUM (* Qty 2))", kAll},
    {"T.*", "T.*", kAll},
    {"A = ?", "(= A ?)", kAll},
};
// clang-format on

TEST(ExpressionParser, TreesOfTexts) {
    // Operators print their node's text, so <> shows as two symbols with a space, and NOT IN
    // prints as plain IN. A comparison does not chain: A = B = C stops before the second equals
    // sign. Where the searched text comes last in a function, as in REPLACE, it is moved to the
    // first operand, so REPLACE('a' WITH 'b' IN Name) prints Name first.
    for (const TreeCase& c : kTreeCases) {
        // Signs are not folded into constants, so -(-5) keeps two operator nodes. Integer
        // constants end at 2147483647, and the next number becomes a Float.
        EXPECT_EQ(Dump(c.text, c.flags), c.tree) << "text: " << c.text;
    }
}

// The operator codes and kinds behind texts that print alike.
TEST(ExpressionParser, OperatorCodes) {
    struct Case {
        const char* text;
        ExpKind kind;
        ExpOp op;
    };
    // LIKE and NOT LIKE, and likewise IN and NOT IN, dump the same text and differ here by op
    // alone. IS NULL has the same kind and op as the equals sign, and || is stored as Add.
    const Case cases[] = {
        {"A = 1", ExpKind::Binary, ExpOp::Equal},
        {"A IS NULL", ExpKind::Binary, ExpOp::Equal},
        {"A IS NOT NULL", ExpKind::Binary, ExpOp::NotEqual},
        {"A <> 1", ExpKind::Binary, ExpOp::NotEqual},
        {"A <= 1", ExpKind::Binary, ExpOp::LessOrEqual},
        {"A || B", ExpKind::Binary, ExpOp::Add},
        {"A LIKE 'x'", ExpKind::Predicate, ExpOp::Like},
        {"A NOT LIKE 'x'", ExpKind::Predicate, ExpOp::NotLike},
        {"A IN (1)", ExpKind::Predicate, ExpOp::InList},
        {"A NOT IN (1)", ExpKind::Predicate, ExpOp::NotInList},
        {"A NOT BETWEEN 1 AND 2", ExpKind::Predicate, ExpOp::NotBetween},
        {"-A", ExpKind::Unary, ExpOp::Negate},
        {"NOT A", ExpKind::Unary, ExpOp::Not},
        {"TRIM(LEADING 'x' FROM A)", ExpKind::Function, ExpOp::TrimLeading},
        {"TRIM(TRAILING 'x' FROM A)", ExpKind::Function, ExpOp::TrimTrailing},
        {"EXTRACT(DAYOFWEEK FROM A)", ExpKind::Function, ExpOp::ExtractDayOfWeek},
        {"EXTRACT(SECOND FROM A)", ExpKind::Function, ExpOp::ExtractSecond},
    };
    for (const Case& c : cases) {
        ExpTokenPtr tree = ParseFilterText(c.text);
        EXPECT_EQ(tree->kind, c.kind) << c.text;
        EXPECT_EQ(tree->op, c.op) << c.text;
    }
}

TEST(ExpressionParser, IsNullIsAComparisonWithTheNullConstant) {
    ExpTokenPtr isNull = ParseFilterText("Name IS NULL");
    ExpTokenPtr equalNull = ParseFilterText("Name = NULL");
    // The two nodes have different texts, IS NULL and =, so the comparison of trees must look at
    // structure and not at the operator's spelling.
    EXPECT_TRUE(ExpressionsEqual(isNull.get(), equalNull.get()));
    EXPECT_EQ(isNull->resultType, exptype::Boolean);
    EXPECT_EQ(isNull->second->text, "NULL");
    EXPECT_TRUE(isNull->second->isNull);
    // The keyword NULL has no type of its own, unlike the empty string constant '', which is a
    // NULL of type String.
    EXPECT_EQ(isNull->second->resultType, exptype::None);
}

TEST(ExpressionParser, ListMembersKeepTheirOwnOperands) {
    ExpTokenPtr tree = ParseFilterText("X BETWEEN A + 1 AND 9");
    // Members of a list hang together by next, while each member keeps first and second for its
    // own operands. Here the low bound A + 1 holds 1 in second and leads to the high bound 9
    // through next; using one link for both would lose one of them.
    const TExpToken& low = *tree->second;
    ASSERT_EQ(low.kind, ExpKind::Binary);
    ASSERT_TRUE(low.second);
    EXPECT_EQ(low.second->text, "1");
    ASSERT_TRUE(low.next);
    EXPECT_EQ(low.next->text, "9");
}

TEST(ExpressionParser, QualifiedNames) {
    ExpTokenPtr tree = ParseFilterText("'C:\\Data\\Orders.dat'.Total");
    EXPECT_EQ(tree->kind, ExpKind::Column);
    // The text field keeps the whole path as written, while tableName is cut to what lies between
    // the last separator and the extension, here Orders.
    EXPECT_EQ(tree->text, "C:\\Data\\Orders.dat.Total");
    EXPECT_EQ(tree->tableName, "Orders");
    EXPECT_EQ(tree->columnName, "Total");
    // Forward slashes separate directories too, and an upper-case extension is cut as well.
    ExpTokenPtr slash = ParseFilterText("'/home/me/Data/People.DAT'.Name");
    EXPECT_EQ(slash->tableName, "People");
}

TEST(ExpressionParser, ConstantForms) {
    // The size counts the closing zero byte: 1 for the empty text, 4 for 'abc', and 2 for #0. So
    // #0 is a value made of one zero character, whereas '' is NULL.
    ExpTokenPtr empty = ParseFilterText("''");
    EXPECT_TRUE(empty->isNull);
    EXPECT_EQ(empty->resultType, exptype::String);
    EXPECT_EQ(empty->size, 1);

    ExpTokenPtr zero = ParseFilterText("#0");
    EXPECT_FALSE(zero->isNull);
    EXPECT_EQ(zero->size, 2);
    EXPECT_EQ(zero->Data()[0], 0);

    // 12345678901 is beyond 2147483647, so the constant becomes an 8-byte double.
    ExpTokenPtr big = ParseFilterText("12345678901");
    EXPECT_EQ(big->resultType, exptype::Float);
    EXPECT_EQ(big->size, 8);

    ExpTokenPtr text = ParseFilterText("'abc'");
    EXPECT_EQ(text->size, 4);
    EXPECT_EQ(text->StringValue(), "abc");
}

TEST(ExpressionParser, NumbersFollowTheFormatSettingsInForce) {
    LanguageSettings comma = LanguageSettings::Ansi();
    comma.decimalSeparator = ',';
    TExpressionParser parser;
    testing::PrepareFilterParser(parser, "");
    parser.SetFormatSettings(comma);
    parser.SetExpression("X = 1,5");
    // ParseExpression starts from the current token, so a new text needs NextToken before it. The
    // format settings carry over from one SetExpression to the next.
    parser.NextToken();
    EXPECT_EQ(DumpExpression(parser.ParseExpression(kFilter).get()), "(= X f:1.5)");
    parser.SetExpression("X = 1.5");
    parser.NextToken();
    // With a comma as decimal separator the point ends the number: 1 is the operand, and the point
    // is left as the current token for the caller.
    EXPECT_EQ(DumpExpression(parser.ParseExpression(kFilter).get()), "(= X 1)");
    EXPECT_TRUE(parser.IsTokenKind('.'));
    parser.SetExpression("X IN (1,5 , 2)");  // "1,5," would be one (invalid) number
    parser.NextToken();
    // 1,5 without a space is one number, and the comma set off by a space separates the members,
    // so the list has two members and not three.
    EXPECT_EQ(DumpExpression(parser.ParseExpression(kFilter).get()), "(IN X f:1.5 2)");
}

TEST(ExpressionParser, TextAfterTheExpressionIsLeftUnread) {
    TExpressionParser parser;
    testing::PrepareFilterParser(parser, "A = B = C");
    // A comparison takes one operator, so parsing stops at the second equals sign without an
    // error. A caller that wants the whole text used has to look at the current token itself.
    ExpTokenPtr tree = parser.ParseExpression(kFilter);
    EXPECT_TRUE(parser.IsTokenKind('='));
}

// Sets the local time zone for one test.
class ScopedTimeZone {
  public:
    // TZ belongs to the whole process, so code running at the same time in other threads would see
    // the change. tzset makes the C library take up the new value.
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied at once, because setenv may overwrite the text that getenv
        // points to. hadOld_ keeps an unset variable apart from an empty one.
        if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restoring in the destructor also covers a test that leaves early through a fatal assertion.
    ~ScopedTimeZone() {
        if (hadOld_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::string saved_;
    bool hadOld_ = false;
};

TEST(ExpressionParser, CurrentDateIsLocalAndFixedWhenParsed) {
    using namespace std::chrono;
    ScopedTimeZone zone("EST5");  // 5 hours behind UTC, no summer time
    // 2 January 2021 03:02:03.004 UTC is 1 January 2021 22:02:03.004 here.
    platform::FakeClock clock(sys_days{2021y / 1 / 2} + 3h + 2min + 3s + 4ms);
    TExpressionParser parser;
    // The clock has to be set before parsing, because the three keywords become constants during
    // the parse. It is declared before the parser and so outlives it.
    parser.SetClock(clock);
    testing::PrepareFilterParser(parser, "CURRENT_DATE + CURRENT_TIME + CURRENT_TIMESTAMP");
    ExpTokenPtr tree = parser.ParseExpression(kFilter);
    clock.Advance(days{1});  // midnight passes: the tree keeps its values

    const std::int32_t day = DateFromCivil(2021, 1, 1).value();
    // 22:02:03.004 as milliseconds since midnight: 1322 minutes are 79,320 seconds, plus 3 is
    // 79,323, times 1000 plus 4 is 79,323,004.
    const std::int32_t time = ((22 * 60 + 2) * 60 + 3) * 1000 + 4;
    const double stamp = day * double(kMsPerDay) + time;
    // Addition groups to the left, (date + time) + timestamp, so the first two constants sit under
    // first and the timestamp is second. The values come from the local day, 1 January, though it
    // is already 2 January in UTC.
    EXPECT_EQ(testing::DumpValue(*tree->first->first), "d:" + std::to_string(day));
    EXPECT_EQ(testing::DumpValue(*tree->first->second), "t:" + std::to_string(time));
    EXPECT_EQ(testing::DumpValue(*tree->second), "ts:" + std::to_string(std::int64_t(stamp)));
    EXPECT_EQ(tree->first->first->size, 4);
    EXPECT_EQ(tree->second->size, 8);
}

// Plays the owner of the parameters and notes the address of each token it is given. The addresses
// point into the parsed tree, so they are valid only while that tree lives.
class RecordingStatement : public ExpressionStatement {
  public:
    void AddParameter(TExpToken& parameter) override { parameters.push_back(&parameter); }
    std::vector<TExpToken*> parameters;
};

TEST(ExpressionParser, ParametersGoToTheOwningStatementInOrder) {
    RecordingStatement statement;
    TExpressionParser parser(&statement);
    testing::PrepareFilterParser(parser, "A = ? AND B BETWEEN ? AND ?");
    ExpTokenPtr tree = parser.ParseExpression(kAll);
    ASSERT_EQ(statement.parameters.size(), 3u);
    // Addresses are compared, not contents: the parser must register the very token that ends up
    // in the tree, and a registered copy would fail here.
    EXPECT_EQ(statement.parameters[0], tree->first->second.get());
    EXPECT_EQ(statement.parameters[1], tree->second->second.get());
    EXPECT_EQ(statement.parameters[2], tree->second->second->next.get());
    EXPECT_TRUE(statement.parameters[0]->isParameter);
    EXPECT_EQ(statement.parameters[0]->text, "?");
}

struct ErrorCase {
    const char* text;
    const char* message;
    // Rows with ExpAllow::None show that extended predicates need permission of their own; rows
    // with kAll reach errors inside constructs that a filter would reject sooner.
    ExpAllow flags = kFilter;
};

// clang-format off
const ErrorCase kErrorCases[] = {
    {"", "Unknown or unexpected symbol '' found in filter expression"},
    {"/* nothing */", "Unknown or unexpected symbol '' found in filter expression"},
    {"X IN ()", "Unknown or unexpected symbol ')' found in filter expression"},
    {"- -5", "Unknown or unexpected symbol '-' found in filter expression"},
    {"A = ,", "Unknown or unexpected symbol ',' found in filter expression"},
    {"UPPER Name", "Left parentheses expectedafter UPPER keyword, instead found 'Name' in filter expression"},
    {"#256", "Character constants (#) must be within the range of 0 to 255 in filter expression"},
    {"#", "Character constants (#) must be within the range of 0 to 255 in filter expression"},
    {"#99999999999", "Character constants (#) must be within the range of 0 to 255 in filter expression"},
    {"12E", "Constant '12E' is not a valid number  in filter expression"},
    {"1.2.3", "Constant '1.2.3' is not a valid number  in filter expression"},
    {"1E999", "Constant '1E999' is not a valid number  in filter expression"},
    {"A | B", "Second concatenation symbol '|' expected after first concatentation symbol, instead found 'B' in filter expression"},
    {"SUM(Qty)", "Aggregate functions are not allowed in filter expression"},
    {"A = ?", "Parameters are not allowed in filter expression"},
    {"*", "* (all columns) symbol is not allowed in filter expression"},
    {"T.*", "* (all columns) symbol is not allowed in filter expression"},
    {"T.+", "Symbol or string expression expected after table correlation name separator '.', instead found '+' in filter expression"},
    {"Foo(1)", "Unknown or unexpected function 'Foo' found in filter expression"},
    {"(A = 1", "Right parentheses expected, instead found '' in filter expression"},
    {"A NOT = 1", "Unknown or unexpected symbol '=' in filter expression"},
    {"A IS 1", "Unknown or unexpected symbol '1' found in filter expression"},
    {"A IS NOT 1", "Unknown or unexpected symbol '1' found in filter expression"},
    {"A BETWEEN 1 OR 2", "Expected AND operator in BETWEEN operator, instead found 'OR' in filter expression"},
    {"A IN 1", "Expected left parentheses after IN operator, instead found '1' in filter expression"},
    {"A NOT IN 1", "Expected left parentheses for IN operator, instead found '1' in filter expression"},
    {"A IN (1, 2", "Expected right parentheses after IN operator, instead found '' in filter expression"},
    {"A IN (SELECT X FROM T)", "Sub-select queries are not allowed in filter expression"},
    {"A IN (SELECT X FROM T)", "Sub-select queries are not supported in filter expression", kAll | ExpAllow::SubSelects},
    {"A LIKE 'x'", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression", ExpAllow::None},
    {"A IS NULL", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression", ExpAllow::None},
    {"A NOT IN (1)", "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression", ExpAllow::None},
    // functions
    {"LOWER(A", "Right parentheses expected after LOWER function argument, instead found '' in filter expression"},
    {"ABS A", "Left parentheses expectedafter ABS keyword, instead found 'A' in filter expression"},
    {"ABS(A B)", "Right parentheses expected after ABS function argument, instead found 'B' in filter expression"},
    {"SUBSTRING A", "Left parentheses expected after SUBSTRING keyword, instead found 'A' in filter expression"},
    {"SUBSTRING(A 1)", "FROM keyword expected after first SUBSTRING function argument, instead found '1' in filter expression"},
    {"SUBSTRING(A FROM 1 2)", "Right parentheses expected after SUBSTRING function arguments, instead found '2' in filter expression"},
    {"REPLACE A", "Left parentheses expected after REPLACE keyword, instead found 'A' in filter expression"},
    {"REPLACE('a' 'b')", "WITH keyword expected after first REPLACE function argument, instead found 'b' in filter expression"},
    {"REPLACE('a' WITH 'b' Name)", "IN keyword expected after second REPLACE function argument, instead found 'Name' in filter expression"},
    {"REPLACE('a' WITH 'b' IN Name", "Right parentheses expected after REPLACE function arguments, instead found '' in filter expression"},
    {"POS('a' Name)", "IN keyword expected after first POS function argument, instead found 'Name' in filter expression"},
    {"POS 'a'", "Left parentheses expected after POS keyword, instead found 'a' in filter expression"},
    {"OCCURS('a' Name)", "IN keyword expected after first OCCURS function argument, instead found 'Name' in filter expression"},
    {"OCCURS('a' IN Name", "Right parentheses expected after OCCURS function arguments, instead found '' in filter expression"},
    {"CAST A", "Left parentheses expected after CAST keyword, instead found 'A' in filter expression"},
    {"CAST(A DATE)", "AS keyword expected after first CAST function argument, instead found 'DATE' in filter expression"},
    {"CAST(A AS FOO)", "SQL data type keyword expected, instead found 'FOO' in filter expression"},
    {"CAST(A AS DATE", "Right parentheses expected after CAST function arguments, instead found '' in filter expression"},
    {"TRIM(X ' ' FROM A)", "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found 'X' in filter expression"},
    {"TRIM(BOTH ' ' A)", "FROM keyword expected after second TRIM function argument, instead found 'A' in filter expression"},
    {"TRIM(BOTH ' ' FROM A", "Right parentheses expected after TRIM function arguments, instead found '' in filter expression"},
    {"EXTRACT(WEEK FROM D)", "YEAR, MONTH, DAY, DAYOFWEEK, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead found 'WEEK' in filter expression"},
    {"EXTRACT(YEAR D)", "FROM keyword expected after second EXTRACT function argument, instead found 'D' in filter expression"},
    {"EXTRACT(YEAR FROM D", "Right parentheses expected after EXTRACT function arguments, instead found '' in filter expression"},
    {"IF A", "Left parentheses expectedafter IF keyword, instead found 'A' in filter expression"},
    {"IF(A 1 ELSE 2)", "THEN keyword expected after first IF function argument, instead found '1' in filter expression"},
    {"IF(A THEN 1 2)", "ELSE keyword expected after second IF function argument, instead found '2' in filter expression"},
    {"IF(A THEN 1 ELSE 2", "Right parentheses expected after IF function arguments, instead found '' in filter expression"},
    {"ROUND A", "Left parentheses expectedafter ROUND keyword, instead found 'A' in filter expression"},
    {"ROUND(A TO 1", "Right parentheses expected after ROUND function arguments, instead found '' in filter expression"},
    // aggregates
    {"SUM Qty", "Left parentheses expectedafter aggregate function 'SUM', instead found 'Qty' in filter expression", kAll},
    {"count(Qty", "Right parentheses expected after aggregate count function argument, instead found '' in filter expression", kAll},
    // column types
    {"CAST(A AS DECIMAL(10))", "Unknown or unexpected symbol ')' found in filter expression"},
    {"CAST(A AS DECIMAL(10 2))", "Comma expected after first DECIMAL argument, instead found '2' in filter expression"},
    {"CAST(A AS NUMERIC(10,2", "Right parentheses expected after NUMERIC data type arguments, instead found '' in filter expression"},
    {"CAST(A AS FLOAT(10 2))", "Comma expected after first FLOAT argument, instead found '2' in filter expression"},
    {"CAST(A AS CHAR)", "Left parentheses expected after CHARACTER or CHAR data type, instead found ')' in filter expression"},
    {"CAST(A AS CHARACTER(5", "Right parentheses expected after CHARACTER or CHAR data type arguments, instead found '' in filter expression"},
    {"CAST(A AS VARCHAR)", "Left parentheses expected after VARCHAR data type, instead found ')' in filter expression"},
    {"CAST(A AS VARCHAR(5", "Right parentheses expected after VARCHAR data type arguments, instead found '' in filter expression"},
    {"CAST(A AS BLOB)", "Left parentheses expected after BLOB data type, instead found ')' in filter expression"},
    {"CAST(A AS BLOB(1 2))", "Comma expected after first BLOB argument, instead found '2' in filter expression"},
    {"CAST(A AS BLOB(1))", "Comma expected after first BLOB argument, instead found ')' in filter expression"},
    {"CAST(A AS BLOB(0, 1", "Right parentheses expected after BLOB data type arguments, instead found '' in filter expression"},
    {"CAST(A AS BYTES(4", "Right parentheses expected after BYTES data type arguments, instead found '' in filter expression"},
};
// clang-format on

TEST(ExpressionParser, GrammarErrors) {
    // The whole message is compared, so a change of one space in the parser's text breaks a row. A
    // found symbol of '' means that the text ended. The rows also mark limits: a list needs at
    // least one member, two signs in a row are an error although -(-5) parses, and a # number too
    // large for an integer gets the same range message as #256.
    for (const ErrorCase& c : kErrorCases) {
        // BETWEEN reads its bounds without taking AND as an operator, so that AND can part them;
        // with OR in that place the parser reports the missing AND. SELECT in a list is refused
        // either way: not allowed without SubSelects, not supported with it.
        EXPECT_EQ(FilterErrorOf([&] { ParseFilterText(c.text, c.flags); }), c.message)
            << "text: " << c.text;
    }
}

TEST(ExpressionParser, NoTokensLeftBehindAfterErrors) {
    const std::size_t before = TokensInUse();
    for (const ErrorCase& c : kErrorCases) {
        FilterErrorOf([&] { ParseFilterText(c.text, c.flags); });
        // Checked after each text, so that a leak is reported with the text that caused it and
        // does not hide in a total at the end.
        EXPECT_EQ(TokensInUse(), before) << "text: " << c.text;
    }
    // A deep tree that fails at its very end.
    FilterErrorOf([&] {
        // LIKE has no pattern, so the error comes when finished conditions, with lists and nested
        // operands, are already held. They must be released while the error unwinds.
        ParseFilterText("A = 1 AND (B BETWEEN C + 1 AND 9 OR D IN (1, 2, 3 + E)) AND F LIKE");
    });
    EXPECT_EQ(TokensInUse(), before);
}

TEST(ExpressionParser, SqlErrorsUseTheParsersCodeAndContext) {
    TExpressionParser parser;
    // Code and context are set by hand here, without PrepareFilterParser, and before parsing,
    // because the message is built from them: the same text fails in a filter with the ending "in
    // filter expression".
    parser.SetErrorCode(err::SqlError);
    parser.SetContext("SQL statement");
    parser.SetExpression("A = ?");
    parser.NextToken();
    const std::string message =
        testing::EngineErrorOf([&] { parser.ParseExpression(kFilter); }, err::SqlError);
    EXPECT_EQ(message,
              "Table Engine Error # 11949 SQL error - Parameters are not allowed in SQL statement");
}

TEST(ExpressionParser, LenientDataTypeLeavesUnknownWordsAlone) {
    TExpressionParser parser;
    testing::PrepareFilterParser(parser, "PRIMARY");
    ExpTokenPtr target = AllocToken();
    target->resultType = exptype::Integer;
    // The last argument turns on lenient reading: PRIMARY is no data type, so the target stays an
    // Integer and the word stays current for the caller. In a strict place, such as CAST(A AS
    // FOO), an unknown word is an error.
    parser.ParseDataType(*target, kFilter, true);
    EXPECT_EQ(target->resultType, exptype::Integer);
    EXPECT_TRUE(parser.IsKeyword("PRIMARY"));

    parser.SetExpression("MONEY");
    parser.NextToken();
    // A known type word is still taken: MONEY replaces the Integer with a Float of subtype Money.
    parser.ParseDataType(*target, kFilter, true);
    EXPECT_EQ(target->resultType, exptype::Float);
    EXPECT_EQ(target->resultSubtype, expsubtype::Money);
}

}  // namespace
}  // namespace lks::tablestore

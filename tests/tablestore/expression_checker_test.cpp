/*
 * Parses short filter texts against a fixed test layout, runs the type checker over them and
 * compares result types, tree shapes and error messages with tables of expected values. Checking
 * changes the parsed tree in place: it binds columns, tries string constants as column names,
 * reads date texts into values, expands lone boolean columns and sets parent links. Most tests go
 * through a helper that parses and checks in one call; those that need other settings parse first
 * and then call the checker with their own column callback. The field text test stands apart and
 * calls a validation function without any tree.
 */
#include "tablestore/expression_checker.h"

#include <gtest/gtest.h>

#include "expression_dump.h"
#include "expression_test_support.h"
#include "tablestore/date_time.h"
#include "tablestore/field_value_text.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

using testing::CheckedFilter;
using testing::DumpExpression;
using testing::FilterErrorOf;
using testing::TokensInUse;

// Aggregates and COUNT(*) are accepted only with these flags; the table rows that use SUM, AVG or
// COUNT name them, while the others keep the default, which allows just the extended predicates.
constexpr ExpAllow kSql =
    ExpAllow::Aggregates | ExpAllow::AllColumns | ExpAllow::ExtendedPredicates;

// type/subtype/size/scale of the checked root.
std::string TypeOf(std::string_view text, ExpAllow flags = ExpAllow::ExtendedPredicates) {
    ExpTokenPtr tree = CheckedFilter(text, flags);
    // The type and scale are turned into digits by to_string, so small integer types are not
    // printed as characters.
    return std::to_string(tree->resultType) + "/" + std::to_string(tree->resultSubtype) + "/" +
           std::to_string(tree->size) + "/" + std::to_string(tree->scale);
}

// A string's size is its length plus one byte, and joining counts that byte once: Name is 31 and
// City 21, so Name + City is 30 + 20 + 1 = 51. Joining with the memo column, of size 8, gives 30 +
// 8 = 38 in either order.
struct TypeCase {
    const char* text;
    // SUBSTRING without FOR takes the skipped characters off the size: from position 2, 31 becomes
    // 30. It stops at 1, as when State, size 3, is read from position 9. REPLACE keeps the size of
    // the searched string even when the replacement is longer than the search text.
    const char* type;
    ExpAllow flags = ExpAllow::ExtendedPredicates;
};

// clang-format off
const TypeCase kTypeCases[] = {
    // arithmetic: 1 string, 2 date, 3 BLOB, 4 boolean, 5 smallint, 6 integer,
    // 7 float, 8 BCD, 10 time, 11 timestamp, 12 word; 21 money, 22 memo
    {"Qty / 2", "7/0/8/0"},
    {"Qty * 2", "6/0/4/0"},
    {"Small * Small", "6/0/4/0"},
    {"Price * 2", "7/21/8/0"},
    {"2 * Price", "7/21/8/0"},
    {"Qty + Price", "7/21/8/0"},
    {"Qty - Price", "7/0/8/0"},
    {"Price / Qty", "7/21/8/0"},
    {"Count16 - 1", "12/0/2/0"},
    {"Count16 + 1", "6/0/4/0"},
    {"Amount + 1", "8/0/8/2"},
    {"Amount / Qty", "8/0/8/2"},
    {"Amount * Total", "7/0/8/0"},
    {"Name + City", "1/0/51/0"},
    {"Name || State", "1/0/33/0"},
    {"Name + Notes", "3/22/38/0"},
    {"Notes + Name", "3/22/38/0"},
    {"Birthday + 1", "2/0/4/0"},
    {"1 + Birthday", "2/0/4/0"},
    {"Birthday - Birthday", "6/0/4/0"},
    {"Birthday - Small", "2/0/4/0"},
    {"Alarm + 1000", "10/0/4/0"},
    {"Alarm - Alarm", "6/0/4/0"},
    {"Stamp + 1", "11/0/8/0"},
    {"Stamp - Birthday", "6/0/4/0"},
    {"Stamp - Alarm", "6/0/4/0"},
    {"Stamp - 1", "11/0/8/0"},
    {"Stamp - Stamp", "7/0/8/0"},
    {"-Qty", "6/0/4/0"},
    {"-Amount", "8/0/8/2"},
    {"+Count16", "12/0/2/0"},
    {"-Price", "7/21/8/0"},
    // comparisons and predicates
    {"Qty = 1", "4/0/2/0"},
    {"NOT Active", "4/0/2/0"},
    {"Name LIKE 'a%'", "4/0/2/0"},
    {"Qty IN (1, 2)", "4/0/2/0"},
    // functions
    {"UPPER(Name)", "1/0/31/0"},
    {"LOWER(Notes)", "3/22/8/0"},
    {"SUBSTRING(Name FROM 2 FOR 3)", "1/0/4/0"},
    {"SUBSTRING(Name FROM 2)", "1/0/30/0"},
    {"SUBSTRING(State FROM 9)", "1/0/1/0"},
    {"REPLACE('a' WITH 'bb' IN Name)", "1/0/31/0"},
    {"POS('a' IN Name)", "6/0/4/0"},
    {"OCCURS('a' IN Notes)", "6/0/4/0"},
    {"TRIM(BOTH ' ' FROM Name)", "1/0/31/0"},
    {"CAST(Qty AS CHAR(5))", "1/0/6/0"},
    {"CAST(Qty AS DECIMAL(10,2))", "8/0/8/2"},
    {"CAST(Qty AS DECIMAL)", "8/0/8/0"},
    {"CAST(Qty AS FLOAT(10,6))", "7/0/8/6"},
    {"CAST(Name AS DATE)", "2/0/4/0"},
    {"CAST(Stamp AS TIME)", "10/0/4/0"},
    {"CAST(Photo AS BLOB(0, 3))", "3/24/8/0"},
    {"CAST(Qty AS BYTES(4))", "9/0/4/0"},
    {"CAST(Qty AS BYTES)", "9/0/4/0"},
    {"CAST(Qty AS SMALLINT)", "5/0/2/0"},
    {"CAST(Notes AS VARCHAR(9))", "1/0/10/0"},
    {"EXTRACT(YEAR FROM Birthday)", "6/0/4/0"},
    {"IF(Active THEN Qty ELSE NULL)", "6/0/4/0"},
    {"IF(Qty > 1 THEN Name ELSE City)", "1/0/31/0"},
    {"IF(Qty > 1 THEN '' ELSE City)", "1/0/21/0"},
    {"IF(Qty > 1 THEN Amount ELSE -Amount)", "8/0/8/2"},
    {"ABS(Amount)", "8/0/8/2"},
    {"ABS(Count16)", "12/0/2/0"},
    {"ROUND(Total TO 2)", "7/0/8/0"},
    {"ROUND(Amount)", "7/0/8/0"},
    {"SUM(Qty)", "6/0/4/0", kSql},
    {"AVG(Birthday)", "2/0/4/0", kSql},
    {"COUNT(*)", "6/0/4/0", kSql},
    {"COUNT(Name)", "6/0/4/0", kSql},
};
// clang-format on

TEST(ExpressionChecker, ResultTypes) {
    for (const TypeCase& c : kTypeCases) {
        EXPECT_EQ(TypeOf(c.text, c.flags), c.type) << "text: " << c.text;
    }
}

// The tree text is the dump of the checked tree, operator first. The date test leaves it empty
// because its expected texts contain day numbers worked out at run time.
struct ShapeCase {
    const char* text;
    const char* tree;
};

// A quoted string beside a comparison operator is tried as a column name, whichever quotes it has
// and ignoring case. If both sides end up as columns, the second one, having come from a string,
// turns back: in 'City' = 'Name' the left side becomes the column and the right stays text. LIKE
// patterns, IN lists and the search text of POS are not tried, so those strings stay constants
// even when a column has that name.
TEST(ExpressionChecker, StringConstantsNamingAColumnAreThatColumn) {
    // clang-format off
    const ShapeCase cases[] = {
        {"Name = 'City'", "(= Name 'City')"},        // two columns: the second turns back
        {"'City' = 'Boston'", "(= City 'Boston')"},
        {"City = Name", "(= City Name)"},
        {"'City' = 'Name'", "(= City 'Name')"},      // both columns: the second turns back
        {"\"Qty\" > 5", "(> Qty 5)"},                // both quote styles
        {"'qty' > 5", "(> qty 5)"},                  // names ignore case
        {"UPPER('City') = 'X'", "(= (UPPER City) 'X')"},
        {"Name LIKE 'City'", "(LIKE Name 'City')"},  // patterns are not tried
        {"'City' LIKE 'B%'", "(LIKE City 'B%')"},
        {"Name IN ('City', 'State')", "(IN Name 'City' 'State')"},
        {"POS('City' IN Name) > 0", "(> (POS Name 'City') 0)"},
    };
    // clang-format on
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(DumpExpression(CheckedFilter(c.text).get()), c.tree) << "text: " << c.text;
    }

    // The flag tells a column made from a string from one written bare. The written text stays on
    // the node beside the field number, and 'Boston' remains a constant because no column is
    // called that.
    ExpTokenPtr tree = CheckedFilter("'City' = 'Boston'");
    EXPECT_TRUE(tree->first->cameFromString);
    EXPECT_EQ(tree->first->fieldNumber, FindFieldByName(testing::TestLayout(), "City"));
    EXPECT_EQ(tree->first->text, "City");
    EXPECT_EQ(tree->second->kind, ExpKind::Constant);

    // Turning back has to undo the whole binding: the type is string again, the size is the four
    // characters plus one, and neither the flag nor the column name remains. A leftover size would
    // be that of the City column, 21 instead of 5.
    ExpTokenPtr reverted = CheckedFilter("Name = 'City'");
    EXPECT_EQ(reverted->second->kind, ExpKind::Constant);
    EXPECT_EQ(reverted->second->resultType, exptype::String);
    EXPECT_EQ(reverted->second->size, 5);
    EXPECT_FALSE(reverted->second->cameFromString);
    EXPECT_TRUE(reverted->second->columnName.empty());
}

// A boolean column is expanded to a compare with TRUE where a condition is wanted: at the root and
// below NOT, AND and OR. As an operand of = or as an argument of IF it stays bare. The same holds
// for other boolean results, so a CAST to boolean or an IF with boolean branches gets the compare
// around the whole function when it is the root.
TEST(ExpressionChecker, BooleanColumnsStandingAloneReadAsEqualTrue) {
    // clang-format off
    const ShapeCase cases[] = {
        {"Active", "(= Active TRUE)"},
        {"NOT Active", "(NOT (= Active TRUE))"},
        {"Active AND Qty > 1", "(AND (= Active TRUE) (> Qty 1))"},
        {"Qty > 1 OR Active", "(OR (> Qty 1) (= Active TRUE))"},
        {"Active = FALSE", "(= Active FALSE)"},
        {"'Active'", "(= Active TRUE)"},
        {"IF(Active THEN 1 ELSE 2) = 1", "(= (IF Active 1 2) 1)"},
        {"CAST(Qty AS BOOLEAN)", "(= (CAST AS:4 Qty) TRUE)"},
        {"IF(Qty > 1 THEN Active ELSE FALSE)", "(= (IF (> Qty 1) Active FALSE) TRUE)"},
    };
    // clang-format on
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(DumpExpression(CheckedFilter(c.text).get()), c.tree) << "text: " << c.text;
    }

    ExpTokenPtr tree = CheckedFilter("NOT Active");
    // The new compare is put between NOT and the column, so two links must change: the compare
    // points up to NOT, and the column points up to the compare instead of to NOT. Its size of 2
    // is that of a boolean result.
    const TExpToken& expanded = *tree->first;
    EXPECT_EQ(expanded.parent, tree.get());
    EXPECT_EQ(expanded.first->parent, &expanded);
    EXPECT_EQ(expanded.second->text, "True");
    EXPECT_EQ(expanded.size, 2);
}

TEST(ExpressionChecker, WithoutBooleanContextColumnsStayAsTheyAre) {
    ExpTokenPtr tree = testing::ParseFilterText("Active");
    TypeCheckSettings settings;
    // With the default settings the same text would come out as (= Active TRUE). Switching the
    // context off suits callers that want the value of an expression and not a condition.
    settings.booleanContext = false;
    // The checker knows no layout itself; this callback fills in the node's field data and returns
    // false for an unknown name.
    settings.bindColumn = [](TExpToken& c) { return BindLayoutColumn(testing::TestLayout(), c); };
    CheckExpressionTypes(settings, nullptr, *tree);
    EXPECT_EQ(DumpExpression(tree.get()), "Active");
}

// A string compared with a date, time or timestamp column is replaced by a value of that type
// during checking, on either side of the operator and inside an IN list. The expected day numbers
// come from the same calendar function, so the test does not depend on where counting starts.
TEST(ExpressionChecker, DateTextsAreReadAtCheckTime) {
    const std::string day = std::to_string(DateFromCivil(2024, 6, 2).value());
    const std::string next = std::to_string(DateFromCivil(2024, 6, 3).value());
    const ShapeCase cases[] = {
        {"Birthday > '2024-06-02'", ""},
        {"'2024-06-02' < Birthday", ""},
        {"Birthday IN ('2024-06-02', '2024-06-03')", ""},
    };
    EXPECT_EQ(DumpExpression(CheckedFilter(cases[0].text).get()), "(> Birthday d:" + day + ")");
    EXPECT_EQ(DumpExpression(CheckedFilter(cases[1].text).get()), "(< d:" + day + " Birthday)");
    EXPECT_EQ(DumpExpression(CheckedFilter(cases[2].text).get()),
              "(IN Birthday d:" + day + " d:" + next + ")");
    // Times count milliseconds since midnight: 12 hours are 43200000 and 30 minutes 1800000,
    // together 45000000.
    EXPECT_EQ(DumpExpression(CheckedFilter("Alarm < '12:30'").get()), "(< Alarm t:45000000)");
    ExpTokenPtr stamp = CheckedFilter("Stamp >= '2024-06-02 10:30'");
    // The dump is not compared here; the type and the 8-byte size are enough to show that the text
    // has become a timestamp.
    EXPECT_EQ(stamp->second->resultType, exptype::Timestamp);
    EXPECT_EQ(stamp->second->size, 8);
}

// The same text is accepted under one language's settings and refused under the default ones.
// Since 1/1/1990 reads alike with day or month first, the test settles that the slashed form is
// accepted, not which of the two comes first.
TEST(ExpressionChecker, DateTextsFollowTheFormatSettingsInForce) {
    const TableLanguage* english = TableLanguage::Find(1033, 0);
    // An assertion and not an expectation, because the pointer is dereferenced a few lines further
    // down.
    ASSERT_NE(english, nullptr);
    TypeCheckSettings settings;
    settings.tableName = std::string(testing::kTestTable);
    settings.bindColumn = [](TExpToken& c) { return BindLayoutColumn(testing::TestLayout(), c); };
    settings.formatSettings = &english->Settings();

    ExpTokenPtr tree = testing::ParseFilterText("Birthday > '1/1/1990'");
    // The check rewrites the string node in place, so the dump afterwards shows a date constant
    // and no longer the text.
    CheckExpressionTypes(settings, nullptr, *tree);
    EXPECT_EQ(DumpExpression(tree.get()),
              "(> Birthday d:" + std::to_string(DateFromCivil(1990, 1, 1).value()) + ")");

    // Language 0 writes dates as yyyy-mm-dd.
    EXPECT_EQ(FilterErrorOf([] { CheckedFilter("Birthday > '1/1/1990'"); }),
              "Date, time, or timestamp expression expected, instead found '1/1/1990' in filter "
              "expression");
}

// Strings, blobs and bytes take any text, while the other types have to parse and be in range:
// 65535 fits a word but -1 does not, and 32768 is one too many for a smallint. The words date,
// time and now are matched ignoring case and depend on the type: a timestamp takes all three,
// whereas a date refuses now. A bare time such as 10:30 is also a valid timestamp.
TEST(ExpressionChecker, FieldValueTexts) {
    // Passed explicitly so that the expected results rest on known formats: year-first dates and a
    // decimal point, which is why 1,5 is refused as a float.
    const LanguageSettings ansi = LanguageSettings::Ansi();
    struct Case {
        const char* text;
        FieldType type;
        bool valid;
    };
    // clang-format off
    const Case cases[] = {
        {"", FieldType::Integer, true},
        {"", FieldType::Date, true},
        {"anything", FieldType::String, true},
        {"anything", FieldType::Blob, true},
        {"anything", FieldType::Bytes, true},
        {"date", FieldType::Date, true},
        {"2024-06-02", FieldType::Date, true},
        {"2024-02-30", FieldType::Date, false},
        {"now", FieldType::Date, false},
        {"Time", FieldType::Time, true},
        {"10:30:00", FieldType::Time, true},
        {"25:00", FieldType::Time, false},
        {"NOW", FieldType::Timestamp, true},
        {"DATE", FieldType::Timestamp, true},
        {"TIME", FieldType::Timestamp, true},
        {"2024-06-02 10:30:00", FieldType::Timestamp, true},
        {"10:30", FieldType::Timestamp, true},
        {"true", FieldType::Boolean, true},
        {"False", FieldType::Boolean, true},
        {"yes", FieldType::Boolean, false},
        {"-32768", FieldType::SmallInt, true},
        {"32768", FieldType::SmallInt, false},
        {"65535", FieldType::Word, true},
        {"-1", FieldType::Word, false},
        {"2147483647", FieldType::Integer, true},
        {"2147483648", FieldType::Integer, false},
        {"1.5E3", FieldType::Float, true},
        {"1,5", FieldType::Float, false},
        {"12.3456", FieldType::Bcd, true},
        {"x", FieldType::Bcd, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidFieldValueText(c.text, c.type, ansi), c.valid)
            << "'" << c.text << "' as type " << int(c.type);
    }
}

struct ErrorCase {
    // Many texts sit just outside a limit: lengths run from 1 to 250, so 0 and 251 both fail, a
    // bcd scale ends at 4, ROUND takes 0 to 32 places, and SUBSTRING positions start at 1. Others
    // give a column or a computed value where a constant is required, as in Qty NOT IN (1, Qty2 +
    // 1).
    const char* text;
    // Compared as a whole, so wording changes in the checker show up here. Operands are named by
    // kind: a column, a constant, a function, or an expression known by its operator. The message
    // describes the tree as it stands when the error is found: Qty AND Active names the expression
    // '=' because Active has already been expanded to a compare with TRUE.
    const char* message;
    // The SUM row needs the aggregate flag, or the text would be refused for using an aggregate
    // before its argument type is looked at.
    ExpAllow flags = ExpAllow::ExtendedPredicates;
};

// clang-format off
const ErrorCase kErrorCases[] = {
    {"Total + 'x'", "Type mismatch between column 'Total' and constant 'x' in filter expression"},
    {"Name = 5", "Type mismatch between column 'Name' and constant '5' in filter expression"},
    {"NULL = Name", "Type mismatch between constant 'NULL' and column 'Name' in filter expression"},
    {"Photo = 'x'", "Type mismatch between column 'Photo' and constant 'x' in filter expression"},
    {"Qty AND Active", "Type mismatch between column 'Qty' and expression '=' in filter expression"},
    {"(Qty > 1) + 1", "Type mismatch between expression '>' and constant '1' in filter expression"},
    {"UPPER(Name) < Qty", "Type mismatch between function 'UPPER' and column 'Qty' in filter expression"},
    {"Raw > Raw", "Type mismatch between column 'Raw' and column 'Raw' in filter expression"},
    {"Birthday = Alarm", "Type mismatch between column 'Birthday' and column 'Alarm' in filter expression"},
    {"Qty - Birthday", "Type mismatch between column 'Qty' and column 'Birthday' in filter expression"},
    {"Birthday > 'soon'", "Date, time, or timestamp expression expected, instead found 'soon' in filter expression"},
    {"Birthday = ''", "Date, time, or timestamp expression expected, instead found '' in filter expression"},
    {"Birthday BETWEEN '2024-01-01' AND 'x'", "Date, time, or timestamp expression expected, instead found 'x' in filter expression"},
    {"Nope = 1", "Invalid column name 'Nope' or table correlation name '' specified in filter expression"},
    {"X.Nope = 1", "Invalid column name 'Nope' or table correlation name 'X' specified in filter expression"},
    {"-Name", "Type mismatch between '-' operator and 'Name' in filter expression"},
    {"-Count16", "Type mismatch between '-' operator and 'Count16' in filter expression"},
    {"NOT Qty", "Type mismatch between 'NOT' operator and 'Qty' in filter expression"},
    // predicates
    {"Name LIKE City", "Constant expression expected after LIKE operator, instead found 'City' in filter expression"},
    {"Name NOT LIKE 5", "Type mismatch between NOT LIKE operator and expression '5' in filter expression"},
    {"Name LIKE NULL", "Type mismatch between LIKE operator and expression 'NULL' in filter expression"},
    {"Qty LIKE 'x'", "Type mismatch between LIKE operator and expression 'Qty' in filter expression"},
    {"Qty BETWEEN '1' AND '9'", "Type mismatch between BETWEEN operator and expression '1' in filter expression"},
    {"Qty NOT BETWEEN 1 AND Qty2", "Constant expression expected after NOT BETWEEN operator, instead found 'Qty2' in filter expression"},
    {"Qty IN (1, 'a')", "Type mismatch between IN operator and expression 'a' in filter expression"},
    {"Qty NOT IN (1, Qty2 + 1)", "Constant expression expected after NOT IN operator, instead found '+' in filter expression"},
    {"Name IN (-'a')", "Type mismatch between IN operator and expression '-' in filter expression"},
    // functions
    {"LOWER(Qty)", "Type mismatch between LOWER function and function argument in filter expression"},
    {"UPPER(Birthday) = 'x'", "Type mismatch between UPPER function and function argument in filter expression"},
    {"SUM(Name)", "SUM aggregate function must contain a numeric, date, time, or timestamp expression in filter expression", kSql},
    {"SUBSTRING(Qty FROM 1)", "Expression argument of SUBSTRING function must be a string or memo in filter expression"},
    {"SUBSTRING(Name FROM 'a')", "FROM argument of SUBSTRING function must be an integer constant in filter expression"},
    {"SUBSTRING(Name FROM Qty)", "FROM argument of SUBSTRING function must be an integer constant in filter expression"},
    {"SUBSTRING(Name FROM 0)", "FROM argument of SUBSTRING function must be an integer constant greater than 0 in filter expression"},
    {"SUBSTRING(Name FROM 1 FOR 2.5)", "FOR argument of SUBSTRING function must be an integer constant in filter expression"},
    {"SUBSTRING(Name FROM 1 FOR 0)", "FOR argument of SUBSTRING function must be an integer constant greater than 0 in filter expression"},
    {"REPLACE('a' WITH 'b' IN Qty)", "IN argument of REPLACE function must be a string or memo in filter expression"},
    {"REPLACE(Name WITH 'b' IN City)", "Search argument of REPLACE function must be a string constant in filter expression"},
    {"REPLACE('a' WITH 1 IN Name)", "WITH argument of REPLACE function must be a string constant in filter expression"},
    {"POS('a' IN Qty)", "Type mismatch between POS function and IN argument in filter expression"},
    {"POS(Name IN City)", "Search string argument of POS function must be a string constant in filter expression"},
    {"OCCURS('a' IN Qty)", "Type mismatch between OCCURS function and IN argument in filter expression"},
    {"OCCURS(1 IN Name)", "Search string argument of OCCURS function must be a string constant in filter expression"},
    {"TRIM(BOTH ' ' FROM Qty)", "FROM argument of TRIM function must be a string or memo in filter expression"},
    {"TRIM(BOTH 'ab' FROM Name)", "Trim character argument of TRIM function must be a single character constant in filter expression"},
    {"TRIM(LEADING '' FROM Name)", "Trim character argument of TRIM function must be a single character constant in filter expression"},
    {"CAST(Photo AS CHAR(5))", "Type mismatch between column 'Photo' and AS argument in filter expression"},
    {"CAST(Birthday AS INTEGER)", "Type mismatch between column 'Birthday' and AS argument in filter expression"},
    {"CAST(NULL AS INTEGER)", "Type mismatch between constant 'NULL' and AS argument in filter expression"},
    {"CAST(Name AS CHAR(0))", "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
    {"CAST(Name AS CHAR(251))", "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
    {"CAST(Name AS CHAR('a'))", "Length argument must be an integer in filter expression"},
    {"CAST(Name AS BYTES(300))", "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
    {"CAST(Qty AS DECIMAL(10, 5))", "Scale argument must be an integer less than or equal to 4 for the BCD data type filter expression"},
    {"CAST(Qty AS FLOAT(10, 'x'))", "Scale argument must be an integer in filter expression"},
    {"CAST(Photo AS BLOB('a', 1))", "First BLOB type argument must be an integer with the value of 0 in filter expression"},
    {"CAST(Photo AS BLOB(0, 'x'))", "BLOB type argument must be an integer in filter expression"},
    {"CAST(Photo AS BLOB(0, 4))", "BLOB type argument must be an integer equal to 1,2,3,5, or 7 in filter expression"},
    {"EXTRACT(YEAR FROM Qty)", "FROM argument of EXTRACT function must be a date, time, or timestamp in filter expression"},
    {"IF(Qty THEN 1 ELSE 2)", "First expression argument of IF function must be a boolean type in filter expression"},
    {"IF(Active THEN NULL ELSE '')", "At least one of the second and third IF expression arguments in filter expression must be a non-NULL value"},
    {"IF(Active THEN 1 ELSE 'x')", "Type mismatch between second and third IF expression arguments in filter expression"},
    {"IF(Qty > 1 THEN 'big' ELSE 'small')", "Type mismatch between second and third IF expression arguments in filter expression"},  // 'small' names the column Small
    {"IF(Active THEN Price ELSE Total)", "Type mismatch between second and third IF expression arguments in filter expression"},
    {"ABS(Name)", "Expression argument of ABS function must be an integer or floating-point type in filter expression"},
    {"ROUND(Qty)", "Expression argument of ROUND function must be a floating-point type in filter expression"},
    {"ROUND(Total TO 33)", "Decimal places argument of ROUND function must be an integer constant between 0 and 32 in filter expression"},
    {"ROUND(Total TO 1.5)", "Decimal places argument of ROUND function must be an integer constant in filter expression"},
    {"ROUND(Total TO Qty)", "Decimal places argument of ROUND function must be an integer constant in filter expression"},
};
// clang-format on

TEST(ExpressionChecker, TypeErrors) {
    // The helper runs the lambda and returns the text of the error it raises, so a filter that
    // passes by mistake cannot match the expected message.
    for (const ErrorCase& c : kErrorCases) {
        EXPECT_EQ(FilterErrorOf([&] { CheckedFilter(c.text, c.flags); }), c.message)
            << "text: " << c.text;
    }
}

// An error can strike when the tree is half rewritten, with new nodes made and others already
// detached. Each of them must have an owner at that moment, or it stays counted as in use after
// the exception has unwound the call.
TEST(ExpressionChecker, NoTokensLeftBehindAfterErrors) {
    const std::size_t before = TokensInUse();
    for (const ErrorCase& c : kErrorCases) {
        FilterErrorOf([&] { CheckedFilter(c.text, c.flags); });
        // Counted after each text and not once at the end, so that a leak is reported with the
        // filter that caused it.
        EXPECT_EQ(TokensInUse(), before) << "text: " << c.text;
    }
}

// The first AND belongs to BETWEEN and the second joins the two conditions, so the root is AND
// with BETWEEN on its left and the compare with UPPER(Name) on its right. The root itself has no
// parent.
TEST(ExpressionChecker, ParentLinksNameTheNodeAbove) {
    ExpTokenPtr tree = CheckedFilter("Qty BETWEEN 1 AND 5 AND UPPER(Name) = 'X'");
    EXPECT_EQ(tree->parent, nullptr);
    EXPECT_EQ(tree->first->parent, tree.get());
    EXPECT_EQ(tree->first->first->parent, tree->first.get());
    EXPECT_EQ(tree->first->second->parent, tree->first.get());
    // The upper bound 5 hangs on the lower bound 1 through next, yet its parent is the BETWEEN
    // node and not its sibling.
    EXPECT_EQ(tree->first->second->next->parent, tree->first.get());
    // Steps from the compare to UPPER and on to Name, so links below a function argument are
    // covered too.
    EXPECT_EQ(tree->second->first->first->parent, tree->second->first.get());
}

TEST(ExpressionChecker, SqlErrorsCarryTheirCodeAndContext) {
    ExpTokenPtr tree = testing::ParseFilterText("Nope = 1");
    TypeCheckSettings settings;
    // The settings decide both ends of the message: this code supplies the number 11949 and the
    // SQL error prefix, and the context supplies the closing words in place of filter expression.
    settings.errorCode = err::SqlError;
    settings.context = "SQL statement";
    // Refusing every name makes Nope fail without a layout. With no table prefix in the text, the
    // correlation name is reported as empty.
    settings.bindColumn = [](TExpToken&) { return false; };
    EXPECT_EQ(testing::EngineErrorOf([&] { CheckExpressionTypes(settings, nullptr, *tree); },
                                     err::SqlError),
              "Table Engine Error # 11949 SQL error - Invalid column name 'Nope' or table "
              "correlation name '' specified in SQL statement");
}

}  // namespace
}  // namespace lks::tablestore

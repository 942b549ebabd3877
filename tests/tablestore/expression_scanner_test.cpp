/*
 * Checks how the scanner splits expression text into tokens. Most tests run a text through one
 * helper that drains a scanner and renders its tokens as a single string, which is then compared
 * with an expected rendering. Error tests call the same helper inside FilterErrorOf and compare
 * the message it raises. Tests that depend on state between tokens, such as positions and marked
 * text, drive a scanner themselves.
 */
#include "tablestore/expression_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expression_test_support.h"

namespace lks::tablestore {
namespace {

using testing::FilterErrorOf;

// Every token of a text as "kind:text", blank-separated.
std::string Tokens(std::string_view text, char decimalSeparator = '.') {
    ExpressionScanner scanner;
    // FilterErrorOf checks this code and the table name in the message prefix, and the context
    // supplies the "in filter expression" ending, so the error cases need all three.
    scanner.SetErrorCode(err::FilterError);
    scanner.SetTableName(testing::kTestTable);
    scanner.SetContext("filter expression");
    scanner.SetDecimalSeparator(decimalSeparator);
    scanner.SetExpression(text);
    std::string out;
    for (int kind = scanner.NextToken(); kind != tokkind::End; kind = scanner.NextToken()) {
        if (!out.empty()) out += ' ';
        switch (kind) {
            case tokkind::Identifier:
                out += "id:";
                break;
            case tokkind::BracketedName:
                out += "br:";
                break;
            case tokkind::QuotedString:
                out += "str:";
                break;
            case tokkind::CharConstant:
                out += "ch:";
                break;
            case tokkind::Integer:
                out += "int:";
                break;
            case tokkind::Real:
                out += "real:";
                break;
            default:
                // A symbol's kind is its character code, so "=" renders as "sym61:=". Bytes above
                // 127 must come out positive: \x80 is 128, not -128.
                out += "sym" + std::to_string(kind) + ":";
                break;
        }
        out += scanner.GetTokenText();
    }
    return out;
}

struct TokenCase {
    const char* text;
    const char* tokens;
};

// clang-format off
const TokenCase kTokenCases[] = {
    {"A=1", "id:A sym61:= int:1"},
    {"A = 1", "id:A sym61:= int:1"},
    {"A < > 1", "id:A sym60:< sym62:> int:1"},
    {"'it''s'", "str:it's"},
    {"\"say \"\"hi\"\"\"", "str:say \"hi\""},
    {"'say \"hi\"'", "str:say \"hi\""},
    {"''''''", "str:''"},
    {"[Last Name]", "br:Last Name"},
    {"[a]]", "br:a sym93:]"},
    {"/* note */ A = 1 /* end */", "id:A sym61:= int:1"},
    {"/**/A/* x *//* y */", "id:A"},
    {"#65", "ch:#65"},
    {"#", "ch:#"},
    {"#12x", "ch:#12 id:x"},
    {"12E", "real:12E"},
    {"12-3", "int:12 sym45:- int:3"},
    {"1.5E-3", "real:1.5E-3"},
    {"1e+5", "real:1e+5"},
    {"1.2.3", "real:1.2.3"},
    {".5", "real:.5"},
    {".5.3", "real:.5 real:.3"},
    {". 5", "sym46:. int:5"},
    {"Orders.Total", "id:Orders sym46:. id:Total"},
    {"_x9 x_9", "id:_x9 id:x_9"},
    {"a\x80" "b", "id:a sym128:\x80 id:b"},
    {"a\xff" "b", "id:a sym255:\xff id:b"},
    {"\xe9t\xe9", "id:\xe9t\xe9"},
    {"||", "sym124:| sym124:|"},
    {"\t\r\nA\x01", "id:A"},
    {"", ""},
    {"   ", ""},
};
// clang-format on

TEST(ExpressionScanner, TokensOfTexts) {
    for (const TokenCase& c : kTokenCases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << "text: " << c.text;
    }
}

TEST(ExpressionScanner, CommaDecimalSeparator) {
    EXPECT_EQ(Tokens("1,5", ','), "real:1,5");
    // With a comma as separator the dot falls back to an ordinary symbol, so the number breaks
    // into three tokens.
    EXPECT_EQ(Tokens("1.5", ','), "int:1 sym46:. int:5");
    EXPECT_EQ(Tokens(",5", ','), "real:,5");
}

TEST(ExpressionScanner, EmptyTextGivesEndAtOnce) {
    ExpressionScanner scanner;
    scanner.SetExpression("");
    EXPECT_EQ(scanner.NextToken(), tokkind::End);
    EXPECT_EQ(scanner.GetTokenText(), "");
    // Reading past the end is allowed and keeps answering End.
    EXPECT_EQ(scanner.NextToken(), tokkind::End);
}

TEST(ExpressionScanner, TextStopsAtNullCharacter) {
    // The explicit length 3 keeps the null and the "B" in the view. Built from the bare literal,
    // the view would end at the null and the test would prove nothing.
    EXPECT_EQ(Tokens(std::string_view("A\0B", 3)), "id:A");
}

struct ErrorCase {
    const char* text;
    const char* message;
};

TEST(ExpressionScanner, LexicalErrors) {
    // clang-format off
    const ErrorCase cases[] = {
        {"A = 1 /* open", "Missing ending comment slash and asterisk in filter expression"},
        {"A = 'abc", "Missing single quote after 'abc' in filter expression"},
        {"A = 'it''s", "Missing single quote after 'it''s' in filter expression"},
        {"A = \"abc", "Missing double quote after 'abc' in filter expression"},
        {"[Last Name", "Missing right bracket after 'Last Name' in filter expression"},
    };
    // clang-format on
    for (const ErrorCase& c : cases) {
        // The message quotes the source text as written, so 'it''s keeps its doubled quote here
        // although a finished token would not.
        EXPECT_EQ(FilterErrorOf([&] { Tokens(c.text); }), c.message) << c.text;
    }
}

TEST(ExpressionScanner, LongFragmentIsCutTo255Characters) {
    const std::string text = "'" + std::string(400, 'x');
    const std::string message = FilterErrorOf([&] { Tokens(text); });
    EXPECT_EQ(message.substr(0, 30), "Missing single quote after 'xx");
    // The limit is measured after FilterErrorOf has taken off the prefix, so it covers only the
    // rest of the message.
    EXPECT_LE(message.size(), 255u);
}

TEST(ExpressionScanner, KeywordsArePlainIdentifiersOnly) {
    ExpressionScanner scanner;
    scanner.SetExpression("and [AND] 'AND' AndX");
    scanner.NextToken();
    // IsKeyword looks at the current token, so each check follows its own NextToken. Lower-case
    // "and" matches "AND"; the bracketed, the quoted and the longer word do not.
    EXPECT_TRUE(scanner.IsKeyword("AND"));
    scanner.NextToken();
    EXPECT_FALSE(scanner.IsKeyword("AND"));
    scanner.NextToken();
    EXPECT_FALSE(scanner.IsKeyword("AND"));
    scanner.NextToken();
    EXPECT_FALSE(scanner.IsKeyword("AND"));
}

TEST(ExpressionScanner, PositionsAndMarkedText) {
    ExpressionScanner scanner;
    scanner.SetExpression("  Name\r\n + 'x'   , Next");
    scanner.NextToken();
    // Positions count from 0, so two leading blanks put "Name" at 2.
    EXPECT_EQ(scanner.GetTokenPosition(), 2);
    scanner.MarkStart();
    scanner.NextToken();  // +
    scanner.NextToken();  // 'x'
    scanner.NextToken();  // ,  (the marked stretch ends after 'x')
    // The line break is dropped from the marked text while the blank after it stays, and the
    // blanks before the comma are left out.
    EXPECT_EQ(scanner.GetMarkedText(), "Name + 'x'");
    EXPECT_TRUE(scanner.IsTokenKind(','));
}

}  // namespace
}  // namespace lks::tablestore

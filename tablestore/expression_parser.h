#pragma once

// TExpressionParser: turns the token stream into a tree of TExpToken nodes
// by recursive descent. Filters and SQL share the grammar; permission flags
// decide which constructs a caller accepts.

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "tablestore/exp_token.h"
#include "tablestore/expression_scanner.h"
#include "tablestore/language_settings.h"

namespace lks::tablestore {

// What a caller lets the parser accept; a set of these, passed unchanged to
// every level.
enum class ExpAllow : std::uint8_t {
    None = 0,
    Aggregates = 1,          // SUM, COUNT, MIN, MAX, AVG
    AllColumns = 2,          // "*" as a column
    ExtendedPredicates = 4,  // LIKE, BETWEEN, IN, IS NULL
    Parameters = 8,          // "?"
    SubSelects = 16,         // SELECT inside IN
};

constexpr ExpAllow operator|(ExpAllow a, ExpAllow b) {
    return static_cast<ExpAllow>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Whether the set holds the permission.
constexpr bool Allows(ExpAllow set, ExpAllow permission) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(permission)) != 0;
}

class TExpressionParser;

// The SQL statement that owns a parser. A cursor-owned parser (filters) has none.
class ExpressionStatement {
  public:
    virtual ~ExpressionStatement() = default;
    // Every "?" parameter token, in order of appearance. The token belongs to
    // the tree being parsed.
    virtual void AddParameter(TExpToken& parameter) = 0;
    // Reads the sub-select that starts at the current SELECT keyword and
    // answers its node; it stops before the closing parenthesis. nullptr
    // when the statement takes no sub-selects.
    virtual ExpTokenPtr ParseSubSelect(TExpressionParser& /*parser*/) { return nullptr; }
};

class TExpressionParser : public ExpressionScanner {
  public:
    explicit TExpressionParser(ExpressionStatement* statement = nullptr);
    ~TExpressionParser() { ClearText(); }
    TExpressionParser(const TExpressionParser&) = delete;
    TExpressionParser& operator=(const TExpressionParser&) = delete;

    // The format settings in force while parsing (a filter's are its session
    // language's): numbers are read with their decimal separator. Language 0's
    // unless set; the settings must outlive the parsing.
    void SetFormatSettings(const LanguageSettings& settings);

    // Where CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP take the time
    // (the system clock unless set); they are read as local time.
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }

    // Parses from the current token; leaves the first unused token current.
    // Nothing checks that the text ends there.
    ExpTokenPtr ParseExpression(ExpAllow flags);
    ExpTokenPtr ParseAnd(ExpAllow flags);
    ExpTokenPtr ParseNot(ExpAllow flags);
    ExpTokenPtr ParseComparison(ExpAllow flags);
    ExpTokenPtr ParseAdditive(ExpAllow flags);
    ExpTokenPtr ParseMultiplicative(ExpAllow flags);
    ExpTokenPtr ParseUnary(ExpAllow flags);
    ExpTokenPtr ParsePrimary(ExpAllow flags);

    // Parses a column type into the target's result type and subtype, its
    // size arguments linked from the target's second link (the second
    // argument as the first's next). Lenient: a token that is no type keyword
    // leaves the type unchanged instead of failing.
    void ParseDataType(TExpToken& target, ExpAllow flags, bool lenient);

    // Consumes the symbol or the keyword; otherwise fails with message + the
    // token found + "'" + " in " + context.
    void Expect(int symbol, std::string_view message);
    void ExpectKeyword(std::string_view word, std::string_view message);

  private:
    ExpTokenPtr MakeNode(ExpKind kind, ExpOp op, std::string text);
    ExpTokenPtr ParseBetween(ExpTokenPtr value, ExpOp op, std::string text, ExpAllow flags);
    ExpTokenPtr ParseIn(ExpTokenPtr value, bool negated, std::string text, ExpAllow flags);
    ExpTokenPtr ParseIsNull(ExpTokenPtr value);
    ExpTokenPtr ParseKeywordPrimary(ExpAllow flags);
    ExpTokenPtr ParseColumnReference(std::string firstName, ExpAllow flags);
    ExpTokenPtr ParseNumber();
    ExpTokenPtr ParseCharConstant();
    void ParseSizeArguments(TExpToken& target, std::string_view typeName, bool required, bool pair,
                            ExpAllow flags);

    [[noreturn]] void FailUnknownSymbol() const;

    // How deep an expression may nest: each primary and sub-expression (in
    // parentheses, an argument, a sub-select) and each operator of a chain
    // adds a level, as deep as the tree's walks will recurse.
    static constexpr int kMaxDepth = 1000;
    // The levels a chain of operators adds (and, when entering, one for the
    // sub-expression) last until the scope ends; past kMaxDepth the parse fails.
    class DepthScope {
      public:
        DepthScope(TExpressionParser& parser, bool entering)
            : parser_(parser), saved_(parser.depth_) {
            if (entering) Deepen();
        }
        ~DepthScope() { parser_.depth_ = saved_; }
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;
        // One more operator of the chain the scope parses.
        void Deepen();

      private:
        TExpressionParser& parser_;
        int saved_;
    };

    ExpressionStatement* statement_;
    int depth_ = 0;
    const platform::Clock* clock_;
    const LanguageSettings* format_;
};

}  // namespace lks::tablestore

/*
 * Turns the scanner's token stream into a tree of TExpToken nodes by recursive descent, with one
 * method per precedence level from OR down through AND, NOT, comparison, additive, multiplicative
 * and sign to single operands. The methods share the scanner's current token: a method starts on
 * the first token of its construct and leaves the one after it current, so text must be read
 * before NextToken. The flags are handed down unchanged and decide which constructs the caller
 * permits. Operands hang on first and second, and further arguments are chained through next.
 * Functions come from the ExpressionFunctions table, and sub-selects and parameters go to the
 * optional statement.
 */
#include "tablestore/expression_parser.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>

#include "platform/text_case.h"
#include "tablestore/date_time.h"
#include "tablestore/expression_functions.h"
#include "tablestore/expression_value.h"
#include "tablestore/table_language.h"
#include "tablestore/value_text.h"

namespace lks::tablestore {
namespace {

// The table name of a qualified column: without any directory or extension.
std::string StripPathAndExtension(std::string_view name) {
    // The directory goes first, so that the search for a dot sees only the file name:
    // "v1.2/orders" gives "orders", not "v1". The colon also ends a prefix, which covers a drive
    // letter.
    const std::size_t slash = name.find_last_of("/\\:");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Only the last dot counts, so "sales.2020.dat" becomes "sales.2020".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

// A function-local static is built on first use, with thread-safe initialization, and lives until
// program exit. That is what lets each parser keep a plain pointer to it.
const platform::Clock& SystemClockInstance() {
    static const platform::SystemClock clock;
    return clock;
}

}  // namespace

// The statement may be null. Parameters are then parsed without being registered, and a sub-select
// in an IN list is refused. The clock and the ANSI settings are only pointed to, not owned.
TExpressionParser::TExpressionParser(ExpressionStatement* statement)
    : statement_(statement),
      clock_(&SystemClockInstance()),
      format_(&TableLanguage::Ansi().Settings()) {}

// Keeps a pointer to the settings, so they must outlive their use by this parser. The scanner gets
// the same decimal separator because it decides where a number token ends, while ParseNumber later
// converts that token's text.
void TExpressionParser::SetFormatSettings(const LanguageSettings& settings) {
    format_ = &settings;
    SetDecimalSeparator(settings.decimalSeparator);
}

// The text is taken by value, so a caller that passes a named string still has it afterwards, as
// ParseColumnReference relies on. Result type, data and links are left for the caller to fill in.
ExpTokenPtr TExpressionParser::MakeNode(ExpKind kind, ExpOp op, std::string text) {
    ExpTokenPtr node = AllocToken();
    node->kind = kind;
    node->op = op;
    node->text = std::move(text);
    return node;
}

// Tests before advancing, so on failure the offending token is still current for the error. The
// messages stop after an opening quote, which FailFound has to complete with the token found.
void TExpressionParser::Expect(int symbol, std::string_view message) {
    if (!IsTokenKind(symbol)) FailFound(message);
    NextToken();
}

void TExpressionParser::ExpectKeyword(std::string_view word, std::string_view message) {
    if (!IsKeyword(word)) FailFound(message);
    NextToken();
}

void TExpressionParser::FailUnknownSymbol() const {
    Fail("Unknown or unexpected symbol '" + GetTokenText() + "'" + " found in " + Context());
}

// Increments first and compares afterwards, so a depth of exactly kMaxDepth is still accepted and
// the next level fails. The operator loops call this once per operator: a long chain without any
// parentheses also builds a deep tree, because each new node takes the previous one as its left
// child.
void TExpressionParser::DepthScope::Deepen() {
    if (++parser_.depth_ > kMaxDepth)
        parser_.Fail("Expression nested more than " + std::to_string(kMaxDepth) +
                     " levels deep in " + parser_.Context());
}

// Entry point and lowest precedence. The loop groups to the left, so a OR b OR c becomes (a OR b)
// OR c. Since AND is parsed one level down, a OR b AND c becomes a OR (b AND c). A token that
// cannot continue the expression is left for the caller to judge.
ExpTokenPtr TExpressionParser::ParseExpression(ExpAllow flags) {
    DepthScope depth(*this, true);
    ExpTokenPtr left = ParseAnd(flags);
    while (IsKeyword("OR")) {
        depth.Deepen();
        ExpTokenPtr node = MakeNode(ExpKind::Binary, ExpOp::Or, GetTokenText());
        NextToken();
        node->resultType = exptype::Boolean;
        node->first = std::move(left);
        node->second = ParseAnd(flags);
        left = std::move(node);
    }
    return left;
}

// Operands come from ParseNot, so NOT a AND b negates only a.
ExpTokenPtr TExpressionParser::ParseAnd(ExpAllow flags) {
    DepthScope depth(*this, false);
    ExpTokenPtr left = ParseNot(flags);
    while (IsKeyword("AND")) {
        depth.Deepen();
        ExpTokenPtr node = MakeNode(ExpKind::Binary, ExpOp::And, GetTokenText());
        NextToken();
        node->resultType = exptype::Boolean;
        node->first = std::move(left);
        node->second = ParseNot(flags);
        left = std::move(node);
    }
    return left;
}

// Sits above comparison in the tree, so NOT a = b means NOT (a = b). A NOT that follows an
// operand, as in a NOT LIKE b, is handled in ParseComparison instead.
ExpTokenPtr TExpressionParser::ParseNot(ExpAllow flags) {
    if (!IsKeyword("NOT")) return ParseComparison(flags);
    ExpTokenPtr node = MakeNode(ExpKind::Unary, ExpOp::Not, GetTokenText());
    NextToken();
    node->resultType = exptype::Boolean;
    node->first = ParseComparison(flags);
    return node;
}

// Accepts at most one comparison or predicate per operand: in a = b = c the second '=' is not
// consumed here. Both sides are additive expressions, so a + 1 < b * 2 needs no parentheses, while
// a nested comparison does. Without an operator, the left operand is returned as it is.
ExpTokenPtr TExpressionParser::ParseComparison(ExpAllow flags) {
    ExpTokenPtr left = ParseAdditive(flags);
    ExpOp op = ExpOp::None;
    std::string_view text;
    if (IsTokenKind('=')) {
        op = ExpOp::Equal;
        text = "=";
        NextToken();
    } else if (IsTokenKind('<')) {
        // Two-character operators are assembled from single-character tokens. After '<', a
        // following '>' gives NotEqual and '=' gives LessOrEqual. Otherwise that token already
        // belongs to the right operand and must not be skipped.
        NextToken();
        if (IsTokenKind('>')) {
            op = ExpOp::NotEqual;
            text = "< >";
            NextToken();
        } else if (IsTokenKind('=')) {
            op = ExpOp::LessOrEqual;
            text = "< =";
            NextToken();
        } else {
            op = ExpOp::Less;
            text = "<";
        }
    } else if (IsTokenKind('>')) {
        NextToken();
        if (IsTokenKind('=')) {
            op = ExpOp::GreaterOrEqual;
            text = "> =";
            NextToken();
        } else {
            op = ExpOp::Greater;
            text = ">";
        }
    }
    if (op != ExpOp::None) {
        ExpTokenPtr node = MakeNode(ExpKind::Binary, op, std::string(text));
        node->resultType = exptype::Boolean;
        node->first = std::move(left);
        node->second = ParseAdditive(flags);
        return node;
    }

    // Only peeks at the keyword. Nothing is consumed until the permission check has passed, and a
    // plain operand returns here, whatever the flags say.
    const bool extended = IsKeyword("NOT") || IsKeyword("LIKE") || IsKeyword("BETWEEN") ||
                          IsKeyword("IN") || IsKeyword("IS");
    if (!extended) return left;
    if (!Allows(flags, ExpAllow::ExtendedPredicates)) {
        FailIn("Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in ");
    }

    // The negation goes into the operator code (NotBetween, NotLike, NotInList) rather than into a
    // Not node around the predicate. After NOT, only these three keywords are accepted.
    if (IsKeyword("NOT")) {
        const std::string notText = GetTokenText();
        NextToken();
        if (IsKeyword("BETWEEN")) {
            std::string betweenText = notText;
            betweenText.append(" ").append(GetTokenText());
            NextToken();
            return ParseBetween(std::move(left), ExpOp::NotBetween, std::move(betweenText), flags);
        }
        if (IsKeyword("LIKE")) {
            ExpTokenPtr node = MakeNode(ExpKind::Predicate, ExpOp::NotLike, GetTokenText());
            NextToken();
            node->resultType = exptype::Boolean;
            node->first = std::move(left);
            node->second = ParseAdditive(flags);
            return node;
        }
        if (IsKeyword("IN")) {
            std::string inText = GetTokenText();
            NextToken();
            return ParseIn(std::move(left), true, std::move(inText), flags);
        }
        Fail("Unknown or unexpected symbol '" + GetTokenText() + "'" + " in " + Context());
    }
    if (IsKeyword("LIKE")) {
        ExpTokenPtr node = MakeNode(ExpKind::Predicate, ExpOp::Like, GetTokenText());
        NextToken();
        node->resultType = exptype::Boolean;
        node->first = std::move(left);
        node->second = ParseAdditive(flags);
        return node;
    }
    if (IsKeyword("BETWEEN")) {
        std::string text = GetTokenText();
        NextToken();
        return ParseBetween(std::move(left), ExpOp::Between, std::move(text), flags);
    }
    if (IsKeyword("IN")) {
        std::string inText = GetTokenText();
        NextToken();
        return ParseIn(std::move(left), false, std::move(inText), flags);
    }
    // IS is the only one of the five keywords left at this point, so ParseIsNull takes it without
    // testing.
    return ParseIsNull(std::move(left));
}

// The value becomes first, the lower bound second, and the upper bound second->next. The caller
// has already consumed BETWEEN.
ExpTokenPtr TExpressionParser::ParseBetween(ExpTokenPtr value, ExpOp op, std::string text,
                                            ExpAllow flags) {
    ExpTokenPtr node = MakeNode(ExpKind::Predicate, op, std::move(text));
    node->resultType = exptype::Boolean;
    node->first = std::move(value);
    // The bounds are additive expressions and so cannot swallow an AND. In x BETWEEN 1 AND 5 AND y
    // = 2, the first AND separates 1 from 5, and the second is left for ParseAnd.
    node->second = ParseAdditive(flags);
    ExpectKeyword("AND", "Expected AND operator in BETWEEN operator, instead found '");
    node->second->next = ParseAdditive(flags);
    return node;
}

// Builds one of two shapes under second: a chain of value expressions linked by next, or a single
// sub-select query. The operator starts as the list form and is changed once SELECT is seen.
ExpTokenPtr TExpressionParser::ParseIn(ExpTokenPtr value, bool negated, std::string text,
                                       ExpAllow flags) {
    ExpTokenPtr node =
        MakeNode(ExpKind::Predicate, negated ? ExpOp::NotInList : ExpOp::InList, std::move(text));
    node->resultType = exptype::Boolean;
    node->first = std::move(value);
    Expect('(', negated ? "Expected left parentheses for IN operator, instead found '"
                        : "Expected left parentheses after IN operator, instead found '");
    if (IsKeyword("SELECT")) {
        if (!Allows(flags, ExpAllow::SubSelects)) FailIn("Sub-select queries are not allowed in ");
        // SELECT is still the current token when the statement takes over this parser, and the
        // closing parenthesis must be current when it returns. No statement and a null result are
        // both reported as unsupported.
        ExpTokenPtr query = statement_ ? statement_->ParseSubSelect(*this) : nullptr;
        if (!query) FailIn("Sub-select queries are not supported in ");
        node->op = negated ? ExpOp::NotInSubSelect : ExpOp::InSubSelect;
        node->second = std::move(query);
        Expect(')', "Expected right parentheses after IN operator, instead found '");
        return node;
    }
    // The first item is parsed unconditionally, so IN () fails at the right parenthesis instead of
    // giving an empty list.
    node->second = ParseAdditive(flags);
    // Points at the tail of the chain without owning it, so each further item is appended without
    // walking the list again.
    TExpToken* last = node->second.get();
    while (IsTokenKind(',')) {
        NextToken();
        last->next = ParseAdditive(flags);
        last = last->next.get();
    }
    Expect(')', "Expected right parentheses after IN operator, instead found '");
    return node;
}

// Has no operator code of its own: IS NULL becomes Equal and IS NOT NULL becomes NotEqual, with a
// NULL constant on the right. The tree matches that of a = NULL or a <> NULL except for the node's
// text, which keeps the words as written.
ExpTokenPtr TExpressionParser::ParseIsNull(ExpTokenPtr value) {
    std::string text = GetTokenText();  // IS
    NextToken();
    ExpOp op = ExpOp::Equal;
    if (IsKeyword("NOT")) {
        text.append(" ").append(GetTokenText());
        NextToken();
        op = ExpOp::NotEqual;
    }
    if (!IsKeyword("NULL")) {
        Fail("Unknown or unexpected symbol '" + GetTokenText() + "'" + " found in " + Context());
    }
    text.append(" ").append(GetTokenText());
    NextToken();
    ExpTokenPtr node = MakeNode(ExpKind::Binary, op, std::move(text));
    node->resultType = exptype::Boolean;
    node->first = std::move(value);
    node->second = MakeNode(ExpKind::Constant, ExpOp::None, "NULL");
    node->second->isNull = true;
    return node;
}

// Groups to the left, which matters for subtraction: 10 - 4 - 3 becomes (10 - 4) - 3, giving 3 and
// not 9.
ExpTokenPtr TExpressionParser::ParseAdditive(ExpAllow flags) {
    DepthScope depth(*this, false);
    ExpTokenPtr left = ParseMultiplicative(flags);
    for (;;) {
        ExpOp op = ExpOp::None;
        std::string text;
        if (IsTokenKind('+')) {
            op = ExpOp::Add;
            text = "+";
        } else if (IsTokenKind('-')) {
            op = ExpOp::Subtract;
            text = "-";
        } else if (IsTokenKind('|')) {
            // Concatenation is written as two bar tokens. This step consumes the first, and the
            // shared NextToken below consumes the second, so both must stay.
            NextToken();
            if (!IsTokenKind('|')) {
                FailFound(
                    "Second concatenation symbol '|' expected after first concatentation symbol, "
                    "instead found '");
            }
            // Concatenation uses the same operator code as addition; only the node's text tells
            // "||" from "+".
            op = ExpOp::Add;
            text = "||";
        } else {
            return left;
        }
        NextToken();
        depth.Deepen();
        ExpTokenPtr node = MakeNode(ExpKind::Binary, op, std::move(text));
        // Must run before left is moved into the node. The type is simply that of the left
        // operand, so in a longer chain the first operand's type is passed upward.
        node->resultType = left->resultType;
        node->first = std::move(left);
        node->second = ParseMultiplicative(flags);
        left = std::move(node);
    }
}

// Operands come from ParseUnary, so a sign binds tighter than '*' and '/', and 2 * -3 needs no
// parentheses. Chains group to the left: 12 / 3 / 2 is (12 / 3) / 2.
ExpTokenPtr TExpressionParser::ParseMultiplicative(ExpAllow flags) {
    DepthScope depth(*this, false);
    ExpTokenPtr left = ParseUnary(flags);
    while (IsTokenKind('*') || IsTokenKind('/')) {
        depth.Deepen();
        // Noted before NextToken, which replaces the token that tells the two operators apart.
        const bool multiply = IsTokenKind('*');
        NextToken();
        ExpTokenPtr node = MakeNode(ExpKind::Binary, multiply ? ExpOp::Multiply : ExpOp::Divide,
                                    multiply ? "*" : "/");
        node->resultType = left->resultType;
        node->first = std::move(left);
        node->second = ParseUnary(flags);
        left = std::move(node);
    }
    return left;
}

// Takes a single sign. In - -5 the second '-' reaches ParsePrimary and is rejected as an
// unexpected symbol. A negative number is no constant of its own: -5 is a Negate node over the
// constant 5.
ExpTokenPtr TExpressionParser::ParseUnary(ExpAllow flags) {
    if (!IsTokenKind('+') && !IsTokenKind('-')) return ParsePrimary(flags);
    const bool minus = IsTokenKind('-');
    NextToken();
    ExpTokenPtr node =
        MakeNode(ExpKind::Unary, minus ? ExpOp::Negate : ExpOp::Plus, minus ? "-" : "+");
    node->first = ParsePrimary(flags);
    node->resultType = node->first->resultType;
    return node;
}

ExpTokenPtr TExpressionParser::ParsePrimary(ExpAllow flags) {
    // Every nesting (parentheses, function arguments, sub-selects) passes here.
    const DepthScope depth(*this, true);
    switch (TokenKind()) {
        case tokkind::Identifier: {
            // Keywords and functions are tried before column names. A null result means that no
            // token was consumed, so the identifier can still be read as a name below.
            if (ExpTokenPtr keyword = ParseKeywordPrimary(flags)) return keyword;
            std::string name = GetTokenText();
            NextToken();
            if (IsTokenKind('(')) {
                Fail("Unknown or unexpected function '" + name + "'" + " found in " + Context());
            }
            return ParseColumnReference(std::move(name), flags);
        }
        // Bracketed names skip the keyword test, so [TRUE] is a column named TRUE, not the
        // constant.
        case tokkind::BracketedName: {
            std::string name = GetTokenText();
            NextToken();
            return ParseColumnReference(std::move(name), flags);
        }
        case tokkind::QuotedString: {
            std::string value = GetTokenText();
            NextToken();
            // A quoted string followed by a dot is a table name, as in "orders.dat".id; otherwise
            // it is a string constant. An empty string constant is marked NULL.
            if (IsTokenKind('.')) return ParseColumnReference(std::move(value), flags);
            ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, value);
            node->resultType = exptype::String;
            node->SetStringValue(value);
            node->isNull = value.empty();
            return node;
        }
        case tokkind::CharConstant:
            return ParseCharConstant();
        case tokkind::Integer:
        case tokkind::Real:
            return ParseNumber();
        case '(': {
            NextToken();
            // Restarts at the lowest precedence, which is how parentheses override the grouping.
            // No node is made for them, so the inner tree is returned directly.
            ExpTokenPtr inner = ParseExpression(flags);
            Expect(')', "Right parentheses expected, instead found '");
            return inner;
        }
        case '*': {
            if (!Allows(flags, ExpAllow::AllColumns)) {
                FailIn("* (all columns) symbol is not allowed in ");
            }
            NextToken();
            ExpTokenPtr node = MakeNode(ExpKind::Column, ExpOp::None, "*");
            node->columnName = node->text;
            return node;
        }
        case '?': {
            if (!Allows(flags, ExpAllow::Parameters)) FailIn("Parameters are not allowed in ");
            NextToken();
            ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, "?");
            // Neither a type nor a value is set here; the flag is what marks the constant as a
            // parameter.
            node->isParameter = true;
            if (statement_) statement_->AddParameter(*node);
            return node;
        }
        default:
            FailUnknownSymbol();
    }
}

// The caller has already consumed the first name. Only a dot after it turns that name into a table
// name: "data/orders.dat".id gives table orders and column id, while text keeps the full spelling.
ExpTokenPtr TExpressionParser::ParseColumnReference(std::string firstName, ExpAllow flags) {
    ExpTokenPtr node = MakeNode(ExpKind::Column, ExpOp::None, firstName);
    if (!IsTokenKind('.')) {
        node->columnName = std::move(firstName);
        return node;
    }
    NextToken();
    std::string second;
    // Any identifier is accepted after the dot, without the keyword test, so a column that shares
    // its name with a function can be reached as t.name.
    if (IsTokenKind(tokkind::Identifier) || IsTokenKind(tokkind::BracketedName) ||
        IsTokenKind(tokkind::QuotedString)) {
        second = GetTokenText();
    } else if (IsTokenKind('*')) {
        if (!Allows(flags, ExpAllow::AllColumns))
            FailIn("* (all columns) symbol is not allowed in ");
        second = "*";
    } else {
        FailFound(
            "Symbol or string expression expected after table correlation name separator '.', "
            "instead found '");
    }
    NextToken();
    node->text = firstName + "." + second;
    node->columnName = std::move(second);
    node->tableName = StripPathAndExtension(firstName);
    return node;
}

// The token is one leading character and then the decimal code, so "#65" is the one-character
// string with code 65.
ExpTokenPtr TExpressionParser::ParseCharConstant() {
    const std::string text = GetTokenText();
    const std::string_view digits = std::string_view(text).substr(1);
    // Stays -1 when there are no digits or more than three, so those cases fail the range test
    // below. Limiting the length first also keeps the sum at 999 or less, so it cannot overflow.
    int code = -1;
    if (!digits.empty() && digits.size() <= 3) {
        code = 0;
        for (char c : digits) code = code * 10 + (c - '0');
    }
    if (code < 0 || code > 255) {
        FailIn(std::string("Character constants (#) must be within the range of ") + "0" + " to " +
               "255" + " in ");
    }
    NextToken();
    ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, text);
    node->resultType = exptype::String;
    // One byte for the character and one for the terminating zero.
    node->SetDataSize(2);
    node->Data()[0] = static_cast<std::uint8_t>(code);
    node->Data()[1] = 0;
    return node;
}

// Tries a 32-bit integer first, and only for integer tokens. If that conversion yields nothing,
// the same text is read as a float, so a whole number that does not convert becomes a Float
// constant rather than an error.
ExpTokenPtr TExpressionParser::ParseNumber() {
    const std::string text = GetTokenText();
    std::optional<std::int32_t> integer;
    if (IsTokenKind(tokkind::Integer)) integer = TextToInteger(text);
    std::optional<double> real;
    if (!integer) {
        // The text has to be converted with the separator it was scanned with. When the scanner's
        // separator differs from the settings, a local copy is adjusted so that the shared
        // settings stay untouched.
        if (DecimalSeparator() == format_->decimalSeparator) {
            real = TextToFloat(text, *format_);
        } else {
            LanguageSettings numbers = *format_;  // the separator the text was scanned with
            numbers.decimalSeparator = DecimalSeparator();
            real = TextToFloat(text, numbers);
        }
    }
    ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, text);
    if (integer) {
        node->resultType = exptype::Integer;
        node->SetDataSize(4);
        StoreValue(*node, *integer);
    } else if (real) {
        node->resultType = exptype::Float;
        node->SetDataSize(8);
        StoreValue(*node, *real);
    } else {
        Fail("Constant '" + text + "'" + " is not a valid number " + " in " + Context());
    }
    NextToken();
    return node;
}

// Returns null without consuming anything when the word is neither a constant keyword nor a
// function name, and ParsePrimary then treats it as a column.
ExpTokenPtr TExpressionParser::ParseKeywordPrimary(ExpAllow flags) {
    if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
        const std::int16_t value = IsKeyword("TRUE") ? 1 : 0;
        ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, GetTokenText());
        NextToken();
        node->resultType = exptype::Boolean;
        node->SetDataSize(2);
        StoreValue(*node, value);
        return node;
    }
    if (IsKeyword("NULL")) {
        ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, GetTokenText());
        NextToken();
        node->isNull = true;
        return node;
    }
    if (IsKeyword("CURRENT_DATE") || IsKeyword("CURRENT_TIME") || IsKeyword("CURRENT_TIMESTAMP")) {
        // The clock is read while parsing and the result is stored as a constant, so evaluating
        // the tree again gives the same moment. Each such keyword reads the clock for itself, so
        // two in one expression may differ slightly.
        const double now = LocalTimestamp(clock_->Now());
        ExpTokenPtr node = MakeNode(ExpKind::Constant, ExpOp::None, GetTokenText());
        if (IsKeyword("CURRENT_DATE")) {
            const std::int32_t day = TimestampDate(now);
            node->resultType = exptype::Date;
            node->SetDataSize(4);
            StoreValue(*node, day);
        } else if (IsKeyword("CURRENT_TIME")) {
            const std::int32_t millis = TimestampTime(now);
            node->resultType = exptype::Time;
            node->SetDataSize(4);
            StoreValue(*node, millis);
        } else {
            node->resultType = exptype::Timestamp;
            node->SetDataSize(8);
            StoreValue(*node, now);
        }
        // Comes last because the IsKeyword tests above still look at the current token.
        NextToken();
        return node;
    }
    // Compared here, not through IsKeyword: most identifiers are column
    // names, tried against every function.
    const std::string_view word = IdentifierText();
    if (word.empty()) return nullptr;
    for (const ExpressionFunction& function : ExpressionFunctions()) {
        if (!platform::EqualsIgnoringAsciiCase(word, function.name)) continue;
        // Checked as soon as the name matches, so a forbidden aggregate is refused even if no
        // parenthesis follows.
        if (function.aggregate && !Allows(flags, ExpAllow::Aggregates)) {
            FailIn("Aggregate functions are not allowed in ");
        }
        // The node starts with the entry's first operator code. For entries that cover several
        // codes, such as TRIM, the parse function can replace it once it has read the keyword
        // inside the parentheses.
        ExpTokenPtr node = MakeNode(ExpKind::Function, function.firstOp, GetTokenText());
        NextToken();
        function.parse(function, *this, *node, flags);
        return node;
    }
    return nullptr;
}

// Writes the type into target and leaves any size arguments under its second link. In lenient mode
// an unknown word is no error: target stays unchanged and the token stays current, so the caller
// can go on with it.
void TExpressionParser::ParseDataType(TExpToken& target, ExpAllow flags, bool lenient) {
    struct TypeKeyword {
        std::string_view word;
        std::uint8_t type;
        // Tells apart keywords that share a type: AUTOINC is an Integer and MONEY a Float, each
        // with its own subtype.
        std::uint8_t subtype;
        std::string_view argumentName;  // empty: no size arguments
        // The parenthesized size must be present, as for CHAR and BLOB. Otherwise the type may
        // stand alone, as DECIMAL may.
        bool required;
        // Once a parenthesis is opened, two arguments are needed, as in DECIMAL(10, 2).
        bool pair;
    };
    static constexpr std::array kTypes = {
        TypeKeyword{"SMALLINT", exptype::SmallInt, 0, {}, false, false},
        TypeKeyword{"WORD", exptype::Word, 0, {}, false, false},
        TypeKeyword{"INTEGER", exptype::Integer, 0, {}, false, false},
        TypeKeyword{"INT", exptype::Integer, 0, {}, false, false},
        TypeKeyword{"AUTOINC", exptype::Integer, expsubtype::AutoInc, {}, false, false},
        TypeKeyword{"DECIMAL", exptype::Bcd, 0, "DECIMAL", false, true},
        TypeKeyword{"NUMERIC", exptype::Float, 0, "NUMERIC", false, true},
        TypeKeyword{"FLOAT", exptype::Float, 0, "FLOAT", false, true},
        TypeKeyword{"MONEY", exptype::Float, expsubtype::Money, {}, false, false},
        TypeKeyword{"CHARACTER", exptype::String, 0, "CHARACTER or CHAR", true, false},
        TypeKeyword{"CHAR", exptype::String, 0, "CHARACTER or CHAR", true, false},
        TypeKeyword{"VARCHAR", exptype::String, 0, "VARCHAR", true, false},
        TypeKeyword{"DATE", exptype::Date, 0, {}, false, false},
        TypeKeyword{"TIME", exptype::Time, 0, {}, false, false},
        TypeKeyword{"TIMESTAMP", exptype::Timestamp, 0, {}, false, false},
        TypeKeyword{"BOOLEAN", exptype::Boolean, 0, {}, false, false},
        TypeKeyword{"BYTES", exptype::Bytes, 0, "BYTES", false, false},
        TypeKeyword{"BLOB", exptype::Blob, 0, "BLOB", true, true},
    };
    const auto found =
        std::ranges::find_if(kTypes, [this](const TypeKeyword& t) { return IsKeyword(t.word); });
    if (found == kTypes.end()) {
        if (lenient) return;
        FailFound("SQL data type keyword expected, instead found '");
    }
    target.resultType = found->type;
    target.resultSubtype = found->subtype;
    NextToken();
    if (!found->argumentName.empty()) {
        ParseSizeArguments(target, found->argumentName, found->required, found->pair, flags);
    }
}

// For DECIMAL(10, 2), target.second becomes the constant 10 and its next the constant 2. The
// target's first link is not touched.
void TExpressionParser::ParseSizeArguments(TExpToken& target, std::string_view typeName,
                                           bool required, bool pair, ExpAllow flags) {
    const std::string name(typeName);
    if (!IsTokenKind('(')) {
        if (required) {
            FailFound("Left parentheses expected after " + name + " data type, instead found '");
        }
        return;
    }
    NextToken();
    // Parsed as a primary, so a signed or computed size needs its own parentheses.
    target.second = ParsePrimary(flags);
    if (pair) {
        if (IsTokenKind(',')) {
            NextToken();
        } else if (!IsTokenKind(')') || name == "BLOB") {
            // For BLOB, a right parenthesis after the first argument is reported as a missing
            // comma. For the other two-argument types it passes this test, and ParsePrimary
            // rejects it below.
            FailFound("Comma expected after first " + name + " argument, instead found '");
        }
        // A missing second argument is reported where it should stand.
        target.second->next = ParsePrimary(flags);
    }
    Expect(')',
           "Right parentheses expected after " + name + " data type arguments, instead found '");
}

}  // namespace lks::tablestore

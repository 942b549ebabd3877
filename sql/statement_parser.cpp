/*
 * Reads one SQL statement by recursive descent: the parser's current token decides which clause
 * comes next, and what is read goes straight into the query. ParseStatement picks the statement
 * kind and hands over to the method for it; these methods share helpers for tables, columns,
 * conditions and options. Expressions are left to the table engine's parser, with permissions and
 * an error context chosen per clause. Clauses are tested in a fixed order, so one written too late
 * is usually left for a closing check to reject. The statement's first token must be current
 * before ParseStatement runs. A failure leaves the query filled up to that point.
 */
#include "sql/statement_parser.h"

#include <algorithm>
#include <utility>

#include "platform/text_case.h"
#include "sql/query_statement.h"
#include "sql/sql_error.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_checker.h"
#include "tablestore/language_list.h"

namespace lks::sql {
namespace {

using tablestore::ExpAllow;
using tablestore::ExpKind;
using tablestore::ExpOp;
namespace tokkind = tablestore::tokkind;

// Expression permissions per clause.
constexpr ExpAllow kSelectItem =
    ExpAllow::Aggregates | ExpAllow::AllColumns | ExpAllow::ExtendedPredicates;
// Of the permissions listed here, WHERE is the one that includes sub-selects. It has no
// aggregates, which belong to the select list and HAVING.
constexpr ExpAllow kWhere =
    ExpAllow::ExtendedPredicates | ExpAllow::Parameters | ExpAllow::SubSelects;
// An ON condition takes the same predicates and parameters as WHERE but no sub-selects.
constexpr ExpAllow kJoin = ExpAllow::ExtendedPredicates | ExpAllow::Parameters;
// COUNT(*) stands in HAVING as it does in the select list.
constexpr ExpAllow kHaving = ExpAllow::Aggregates | ExpAllow::AllColumns;
// Values in VALUES and SET may be parameters, but may not hold aggregates, sub-selects or the
// extended predicates.
constexpr ExpAllow kValue = ExpAllow::Parameters;
// Used where a bare name is wanted, so that reading a column or index name grants no expression
// extras.
constexpr ExpAllow kColumnName = ExpAllow::None;

// Words that start a primary key clause.
const std::initializer_list<std::string_view> kKeyClauseWords = {
    "CONSTRAINT", "PRIMARY", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"};

// Sets the parser's context for one clause and puts the previous one back.
class ClauseContext {
  public:
    // The old context is copied before the body sets the new one, since SetContext replaces it.
    // Scopes can therefore nest, each putting back what it found.
    ClauseContext(tablestore::TExpressionParser& parser, std::string_view context)
        : parser_(parser), previous_(parser.Context()) {
        parser_.SetContext(context);
    }
    // Restoring in the destructor covers early returns as well, so a clause cannot leave its
    // wording behind for the next clause's errors.
    ~ClauseContext() { parser_.SetContext(previous_); }
    // A copied guard would put the old context back a second time, possibly in the middle of a
    // later clause.
    ClauseContext(const ClauseContext&) = delete;
    ClauseContext& operator=(const ClauseContext&) = delete;

  private:
    // Held by reference, so the parser must outlive the guard.
    tablestore::TExpressionParser& parser_;
    std::string previous_;
};

// A string read where a column stands names the column.
void StringToColumn(TExpToken& node) {
    // A parameter is left alone even if it is a string constant, because its text is not a name
    // the statement wrote.
    if (node.kind != ExpKind::Constant || node.resultType != tablestore::exptype::String ||
        node.isParameter) {
        return;
    }
    node.kind = ExpKind::Column;
    node.columnName = node.text;
    // Type and size of the string are cleared, as they say nothing about the column.
    // ParseColumnDefinition depends on 0 meaning that no type was given.
    node.resultType = 0;
    node.isNull = false;
    node.cameFromString = true;
    node.SetDataSize(0);
}

// Marks every node of a JOIN condition with the join's type, so that each
// part of the condition is known to come from its ON clause.
void MarkJoinComparisons(TExpToken* node, JoinType join) {
    // Walks all three operands and the sibling chain in next, so lists hanging off a node are
    // marked too. The whole tree below the given node is changed, so call it before the condition
    // is merged with any other.
    if (node == nullptr) return;
    node->sqlMark1 = static_cast<std::uint8_t>(join);
    node->sqlMark2 = 1;
    MarkJoinComparisons(node->first.get(), join);
    MarkJoinComparisons(node->second.get(), join);
    MarkJoinComparisons(node->third.get(), join);
    MarkJoinComparisons(node->next.get(), join);
}

// Maps the parser's operator to the query's aggregate code. None covers the other operators;
// ParseResultColumn calls this after IsAggregate has accepted the operator.
Aggregate AggregateOf(ExpOp op) {
    switch (op) {
        case ExpOp::Sum:
            return Aggregate::Sum;
        case ExpOp::Min:
            return Aggregate::Min;
        case ExpOp::Max:
            return Aggregate::Max;
        case ExpOp::Avg:
            return Aggregate::Avg;
        case ExpOp::Count:
            return Aggregate::Count;
        default:
            return Aggregate::None;
    }
}

// The value of an INTEGER literal, or of a sign over one; 0 for anything else.
std::int32_t IntegerArgument(const TExpToken& node) {
    // Parameters and nulls have no value at parse time, so they fall through to 0 like any other
    // non-integer.
    if (node.kind == ExpKind::Constant && !node.isParameter && !node.isNull &&
        node.resultType == tablestore::exptype::Integer) {
        return tablestore::IntegerConstantValue(node);
    }
    if (node.kind == ExpKind::Unary && (node.op == ExpOp::Negate || node.op == ExpOp::Plus) &&
        node.first) {
        const std::int32_t value = IntegerArgument(*node.first);
        // One sign is accepted, directly over a literal. -5 is Negate over Constant 5 and gives
        // -5; a second sign puts another Unary underneath, and the result is 0.
        if (node.first->kind != ExpKind::Constant) return 0;
        // Negating through unsigned arithmetic wraps instead of overflowing, so the lowest 32-bit
        // value maps to itself without undefined behaviour.
        return node.op == ExpOp::Negate
                   ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value))
                   : value;
    }
    return 0;
}

}  // namespace

// Nothing is read here. Parsing starts with ParseStatement, which expects the statement's first
// word to be the current token already.
StatementParser::StatementParser(TDataQuery& query, tablestore::TExpressionParser& parser)
    : query_(query), parser_(parser) {}

// ---- Tokens ----

bool StatementParser::IsAnyKeyword(std::initializer_list<std::string_view> words) const {
    return std::ranges::any_of(words, [this](std::string_view w) { return IsKeyword(w); });
}

// The test for table, correlation and index names: a bare word or a quoted string. Bracketed names
// are not accepted in these places.
bool StatementParser::IsWordOrString() const {
    return IsSymbol(tokkind::Identifier) || IsSymbol(tokkind::QuotedString);
}

// The wider test for column names and result column names, which may also be bracketed.
bool StatementParser::IsName() const {
    return IsWordOrString() || IsSymbol(tokkind::BracketedName);
}

// These tokens show that nothing was written where an expression should stand, as in WHERE
// directly followed by a semicolon. Callers test this before parsing the expression, so that the
// error can name the empty clause.
bool StatementParser::AtEmptyClause() const {
    return IsSymbol(tokkind::End) || IsSymbol(';') || IsSymbol(')') || IsSymbol(',');
}

// Messages passed in end with an opening quote; the current token and the closing quote are added
// here. Call it before moving on, or the error shows the wrong token. It does not return, so
// callers need no else branch after it.
void StatementParser::FailFound(std::string_view message) const {
    SignalSqlError(std::string(message) + parser_.GetTokenText() + "'");
}

// On a match the current token becomes the one after the word. On a mismatch nothing is consumed,
// so the error quotes the token that was actually found.
void StatementParser::ExpectKeyword(std::string_view word, std::string_view message) {
    if (!IsKeyword(word)) FailFound(message);
    Next();
}

void StatementParser::ExpectSymbol(int symbol, std::string_view message) {
    if (!IsSymbol(symbol)) FailFound(message);
    Next();
}

// A sub-select checks nothing and leaves its last token current, since what follows belongs to the
// enclosing statement. Otherwise a semicolon is consumed and any text after it is left unread,
// while a statement without one must stop at the end of the text.
void StatementParser::ExpectEnd(std::string_view statement) {
    if (query_.subSelect_) return;
    if (IsSymbol(';')) {
        Next();
        return;
    }
    if (!IsSymbol(tokkind::End)) {
        FailFound("End of " + std::string(statement) + " statement expected, instead found '");
    }
}

// ---- Statements ----

void StatementParser::ParseStatement(bool subSelect) {
    // Must be set before any clause is read, because ExpectEnd uses it to decide whether following
    // tokens are an error.
    query_.subSelect_ = subSelect;
    // The expression parser is shared with the table engine, so it is told to report its own
    // failures under the SQL error code too.
    parser_.SetErrorCode(tablestore::err::SqlError);
    if (IsKeyword("SELECT")) {
        query_.kind_ = StatementKind::Select;
        Next();
        ParseSelect();
    } else if (IsKeyword("INSERT")) {
        query_.kind_ = StatementKind::Insert;
        Next();
        ParseInsert();
    } else if (IsKeyword("UPDATE")) {
        query_.kind_ = StatementKind::Update;
        Next();
        ParseUpdate();
    } else if (IsKeyword("DELETE")) {
        query_.kind_ = StatementKind::Delete;
        Next();
        ParseDelete();
    } else if (IsKeyword("CREATE")) {
        Next();
        if (IsKeyword("TABLE")) {
            query_.kind_ = StatementKind::CreateTable;
            Next();
            ParseCreateTable();
        } else if (IsAnyKeyword(
                       {"INDEX", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"})) {
            // No Next here: the current word may itself be a flag, as in CREATE UNIQUE INDEX, and
            // ParseCreateIndex has to see it. The TABLE branch above does step past its keyword.
            query_.kind_ = StatementKind::CreateIndex;
            ParseCreateIndex();
        } else {
            FailFound("TABLE or INDEX keyword expected, instead found '");
        }
    } else if (IsKeyword("ALTER")) {
        Next();
        ExpectKeyword("TABLE", "TABLE keyword expected, instead found '");
        query_.kind_ = StatementKind::AlterTable;
        ParseAlterTable();
    } else if (IsKeyword("DROP")) {
        Next();
        if (IsKeyword("TABLE")) {
            query_.kind_ = StatementKind::DropTable;
            Next();
            ParseDropTable();
        } else if (IsKeyword("INDEX")) {
            query_.kind_ = StatementKind::DropIndex;
            Next();
            ParseDropIndex();
        } else {
            FailFound("TABLE or INDEX keyword expected, instead found '");
        }
    } else {
        FailFound(
            "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead "
            "found '");
    }
}

void StatementParser::ParseSelect() {
    // ALL is the default and only needs skipping; distinct keeps its value.
    if (IsKeyword("ALL")) Next();
    if (IsKeyword("DISTINCT")) {
        query_.flags_.distinct = true;
        Next();
    }
    for (;;) {
        ParseResultColumn();
        if (!IsSymbol(',')) break;
        Next();
    }

    if (IsKeyword("INTO")) {
        Next();
        if (IsKeyword("MEMORY")) {
            Next();
            if (!IsWordOrString())
                FailFound("Result table name expected in INTO MEMORY clause, instead found '");
            query_.flags_.intoMemory = true;
            query_.targetInMemory_ = true;
        } else if (!IsWordOrString()) {
            FailFound("Result table name expected in INTO clause, instead found '");
        }
        query_.targetTableName_ = parser_.GetTokenText();
        // Rows that go into a named result table cannot also be a live view of the source, so an
        // earlier request for a live result is dropped.
        query_.liveRequested_ = false;
        Next();
    }

    ExpectKeyword("FROM", "FROM keyword expected, instead found '");
    for (;;) {
        ParseSourceEntry();
        if (!IsSymbol(',')) break;
        // Set as soon as a comma promises another table. ParseJoin sets the same flag for joined
        // tables.
        query_.flags_.severalTables = true;
        Next();
    }

    if (IsKeyword("WHERE")) {
        Next();
        // The FROM list has already put its ON conditions into where_, so the WHERE condition is
        // added to them. Assigning it would lose the joins.
        AndInto(query_.where_, ParseCondition(kWhere));
        query_.flags_.wherePresent = true;
    }
    if (IsKeyword("GROUP")) {
        Next();
        ExpectKeyword("BY", "BY keyword expected after GROUP keyword, instead found '");
        query_.flags_.groupByPresent = true;
        for (;;) {
            query_.groupBy_.push_back(ParseOrderColumn(
                "Column name or column number expected in GROUP BY clause, instead found '"));
            if (!IsSymbol(',')) break;
            Next();
        }
    }
    if (IsKeyword("HAVING")) {
        Next();
        ParseHaving();
    }
    if (IsKeyword("ORDER")) {
        Next();
        ExpectKeyword("BY", "BY keyword expected after ORDER keyword, instead found '");
        query_.flags_.orderByPresent = true;
        for (;;) {
            // The direction is read here and not in ParseOrderColumn, because GROUP BY uses that
            // method too and takes no direction.
            TOrderByField field = ParseOrderColumn(
                "Column name or column number expected in ORDER BY clause, instead found '");
            if (IsKeyword("ASC") || IsKeyword("ASCENDING")) {
                Next();
            } else if (IsKeyword("DESC") || IsKeyword("DESCENDING")) {
                field.descending = true;
                Next();
            }
            query_.orderBy_.push_back(std::move(field));
            if (!IsSymbol(',')) break;
            Next();
        }
        // Follows the last column and covers the whole list; a NOCASE after an earlier column
        // would end the list there.
        if (IsKeyword("NOCASE")) {
            query_.flags_.orderByNoCase = true;
            Next();
        }
    }
    if (IsKeyword("WITH")) {
        Next();
        ExpectKeyword("LOCKS", "LOCKS keyword expected after WITH keyword, instead found '");
        query_.flags_.withLocks = true;
    }
    ParseLanguage();
    ParseEncryption();
    if (IsKeyword("NOJOINOPTIMIZE")) {
        query_.flags_.noJoinOptimize = true;
        Next();
    }
    ExpectEnd("SELECT");
}

// Reads one select-list entry and sorts it into one of three shapes: a plain column, an aggregate,
// or a computed expression that is kept with its source text. A name is then read if one follows.
// The expression has its own scope so that the context is back to normal before the name is read.
void StatementParser::ParseResultColumn() {
    TResultField field;
    {
        ClauseContext context(parser_, "source column expression");
        if (AtEmptyClause()) SignalSqlError("Source column expression is empty");
        // The mark has to be set before the expression consumes its tokens, since GetMarkedText
        // returns the text from here on.
        parser_.MarkStart();
        field.expression = parser_.ParseExpression(kSelectItem);
        const std::string text = parser_.GetMarkedText();
        TExpToken& node = *field.expression;
        if (node.kind == ExpKind::Column) {
            field.columnName = node.columnName;
            field.qualifier = node.tableName;
        } else if (node.kind == ExpKind::Function && tablestore::IsAggregate(node.op)) {
            field.aggregate = AggregateOf(node.op);
            if (field.aggregate == Aggregate::Avg) query_.flags_.avgPresent = true;
            const TExpToken* argument = node.first.get();
            // The check looks at the argument, because the node itself is an aggregate.
            // SUM(MAX(x)) fails here.
            if (tablestore::ContainsAggregate(argument))
                SignalSqlError("Aggregate functions cannot be nested");
            // SUM(Price) keeps Price as the source column. SUM(Price * 2) has no single column, so
            // it is flagged computed and keeps its text. COUNT(*) takes the first branch, with
            // star set.
            if (argument != nullptr && argument->kind == ExpKind::Column) {
                field.columnName = argument->columnName;
                field.qualifier = argument->tableName;
                field.star = field.columnName == "*";
            } else {
                field.computed = true;
                field.expressionText = text;
                query_.flags_.computedColumns = true;
            }
        } else {
            // An aggregate must be the whole entry. In SUM(x) + 1 the top node is not an aggregate
            // function, so the one inside is caught here.
            if (tablestore::ContainsAggregate(&node))
                SignalSqlError("Aggregate functions cannot be used within expressions");
            field.computed = true;
            field.expressionText = text;
            query_.flags_.computedColumns = true;
        }
    }

    const bool asForm = IsKeyword("AS");
    if (asForm) {
        Next();
        if (!IsName()) FailFound("Symbol or string expected after AS keyword, instead found '");
    }
    // Without AS, the words INTO and FROM end the entry instead of naming it. After AS any name is
    // taken, even those two.
    if (asForm || (IsName() && !IsKeyword("INTO") && !IsKeyword("FROM"))) {
        field.name = parser_.GetTokenText();
        field.nameGiven = true;
        Next();
        if (IsSymbol('.')) {
            Next();
            if (!IsName()) {
                FailFound(
                    "Symbol or string expected after table correlation name, instead found '");
            }
            // In a dotted name the last part wins: AS t.Total stores Total, and t is dropped.
            field.name = parser_.GetTokenText();
            Next();
        }
    }
    query_.resultColumns_.push_back(std::move(field));
}

// Reads one table of the comma-separated FROM list together with the joins that follow it. Joined
// tables go into the same sources_ list as the listed ones.
void StatementParser::ParseSourceEntry() {
    SourceTableName table =
        ReadSourceTable("Table name expected after FROM keyword, instead found '", JoinType::None);
    if (IsKeyword("AS")) {
        ReadCorrelationName(table, true, {});
    } else if (query_.flags_.insertSelect) {
        // In an INSERT ... SELECT, NOAUTOINC and COMMIT belong to the INSERT and are read by
        // ParseInsert afterwards. They must stop the name here, or the last table would take them
        // as its correlation name.
        ReadCorrelationName(table, false,
                            {"LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "ORDER", "GROUP", "HAVING",
                             "WITH", "ENCRYPTED", "NOAUTOINC", "COMMIT"});
    } else {
        ReadCorrelationName(table, false,
                            {"LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "ORDER", "GROUP", "HAVING",
                             "WITH", "ENCRYPTED"});
    }
    AddSource(std::move(table), false);

    bool joined = false;
    for (;;) {
        if (joined && IsKeyword("FULL")) {
            SignalSqlError("Full outer joins are currently not supported in SQL SELECT statements");
        }
        // The loop ends at the first word that starts no join, which is left for the caller's
        // comma or clause tests.
        if (!IsAnyKeyword({"JOIN", "INNER", "LEFT", "RIGHT"})) break;
        ParseJoin();
        joined = true;
    }
}

// Reads one join and folds it into the query: the table goes to sources_ and the ON condition to
// where_. The join type is kept on the source and on each node of the condition, so outer joins
// can still be told from plain filters after the merge.
void StatementParser::ParseJoin() {
    JoinType join = JoinType::Inner;
    if (IsKeyword("JOIN")) {
        Next();
    } else if (IsKeyword("INNER")) {
        Next();
        ExpectKeyword("JOIN", "JOIN keyword expected after INNER keyword, instead found '");
    } else {
        const bool left = IsKeyword("LEFT");
        join = left ? JoinType::LeftOuter : JoinType::RightOuter;
        Next();
        if (IsKeyword("OUTER")) Next();
        ExpectKeyword("JOIN", left ? "JOIN keyword expected after LEFT or OUTER keyword, instead "
                                     "found '"
                                   : "JOIN keyword expected after RIGHT or OUTER keyword, instead "
                                     "found '");
    }
    SourceTableName table =
        ReadSourceTable("Table name expected after JOIN keyword, instead found '", join);
    // ON is a stop word so that a table without a correlation name does not swallow it.
    ReadCorrelationName(table, IsKeyword("AS"), {"ON"});
    // A right outer join puts its table first: FROM a RIGHT JOIN b gives the sources b, a. The
    // table numbers still follow the order of writing.
    AddSource(std::move(table), join == JoinType::RightOuter);
    ExpectKeyword("ON", "ON keyword expected in JOIN clause, instead found '");
    ExpTokenPtr condition = ParseCondition(kJoin);
    // Marking comes before the merge. Afterwards ON and WHERE parts share one tree, and marking it
    // would label unrelated conditions with this join's type.
    MarkJoinComparisons(condition.get(), join);
    AndInto(query_.where_, std::move(condition));
    query_.flags_.severalTables = true;
    query_.flags_.wherePresent = true;
}

SourceTableName StatementParser::ReadSourceTable(std::string_view missingMessage, JoinType join) {
    SourceTableName table;
    table.join = join;
    if (IsKeyword("MEMORY")) {
        table.inMemory = true;
        Next();
    }
    if (!IsWordOrString()) FailFound(missingMessage);
    table.name = parser_.GetTokenText();
    // Numbers are handed out as tables are read and do not change when AddSource places a table at
    // the front.
    table.tableNumber = ++tableCount_;
    Next();
    return table;
}

// With asForm, AS must be the current token and a name has to follow. Without it the name is
// optional: a token that cannot be a name, or one of the stop words, leaves the table unchanged
// and unread text in place.
void StatementParser::ReadCorrelationName(SourceTableName& table, bool asForm,
                                          std::initializer_list<std::string_view> stopWords) {
    if (asForm) {
        Next();
        if (!IsWordOrString())
            FailFound("Symbol or string expected after AS keyword, instead found '");
    } else if (!IsWordOrString() || IsAnyKeyword(stopWords)) {
        return;
    }
    table.correlationName = parser_.GetTokenText();
    Next();
}

void StatementParser::AddSource(SourceTableName table, bool atFront) {
    // The default is filled in before the duplicate check, so FROM Orders, Orders fails. Using a
    // table twice needs a different correlation name for at least one of them.
    if (table.correlationName.empty()) table.correlationName = DefaultCorrelationName(table.name);
    for (const SourceTableName& other : query_.sources_) {
        if (platform::SameText(other.correlationName, table.correlationName)) {
            SignalSqlError("Duplicate table correlation name '" + table.correlationName + "'" +
                           " found in source tables");
        }
    }
    auto& sources = query_.sources_;
    sources.insert(atFront ? sources.begin() : sources.end(), std::move(table));
}

// Accepts a column number, a name, or qualifier.name, for GROUP BY and ORDER BY alike. Whether the
// column exists or the number is in range is not checked here.
TOrderByField StatementParser::ParseOrderColumn(std::string_view missingMessage) {
    TOrderByField field;
    if (IsSymbol(tokkind::Integer)) {
        const std::string text = parser_.GetTokenText();
        // Numbers are held to 0 to 65535, so 70000 becomes 65535.
        field.columnNumber = std::clamp(std::atoi(text.c_str()), 0, 65535);
        Next();
        return field;
    }
    if (!IsName()) FailFound(missingMessage);
    field.columnName = parser_.GetTokenText();
    Next();
    if (IsSymbol('.')) {
        Next();
        if (!IsName()) FailFound(missingMessage);
        // Whether the first name was a qualifier shows only at the dot. For t.Price, t is stored
        // as the column first, then moved over to make room for Price.
        field.qualifier = std::move(field.columnName);
        field.columnName = parser_.GetTokenText();
        Next();
    }
    return field;
}

// Serves both WHERE and ON, which is why its messages name both. The callers pass the permissions
// that differ between the two.
ExpTokenPtr StatementParser::ParseCondition(ExpAllow flags) {
    ClauseContext context(parser_, "WHERE or JOIN clause");
    if (AtEmptyClause()) SignalSqlError("WHERE or JOIN clause is empty");
    return parser_.ParseExpression(flags);
}

void StatementParser::ParseHaving() {
    ClauseContext context(parser_, "HAVING clause");
    if (AtEmptyClause()) SignalSqlError("HAVING clause is empty");
    query_.having_ = parser_.ParseExpression(kHaving);
    query_.flags_.havingPresent = true;
}

// Sort names are checked against the chosen language, so LANGUAGE has to come first and its id
// must be stored before SORT is examined. SORT without LANGUAGE is not recognised here. Both names
// are validated before they are turned into ids.
void StatementParser::ParseLanguage() {
    if (!IsKeyword("LANGUAGE")) return;
    Next();
    const std::string language = parser_.GetTokenText();
    if (!tablestore::IsValidLanguageName(language)) {
        SignalSqlError("Invalid language constant '" + language + "'" +
                       " specified after LANGUAGE keyword");
    }
    query_.options_.languageId = tablestore::LanguageNameToId(language);
    query_.options_.languageGiven = true;
    Next();
    if (!IsKeyword("SORT")) return;
    Next();
    const std::string sort = parser_.GetTokenText();
    if (!tablestore::IsValidSortName(query_.options_.languageId, sort)) {
        SignalSqlError("Invalid sort constant '" + sort + "'" + " specified after SORT keyword");
    }
    query_.options_.sortId = tablestore::SortNameToId(query_.options_.languageId, sort);
    query_.options_.sortGiven = true;
    Next();
}

void StatementParser::ParseEncryption() {
    if (!IsKeyword("ENCRYPTED")) return;
    Next();
    ExpectKeyword("WITH", "WITH keyword expected after ENCRYPTED keyword, instead found '");
    query_.options_.password = parser_.GetTokenText();
    // An empty password leaves encrypted false, while encryptionGiven still records that the
    // clause was written. The two flags together tell "no encryption" from "not mentioned".
    query_.options_.encrypted = !query_.options_.password.empty();
    query_.options_.encryptionGiven = true;
    // The password may be missing at the end of the text; the end token is then kept for the
    // closing check.
    if (!IsSymbol(tokkind::End)) Next();
}

// ---- INSERT, UPDATE, DELETE ----

void StatementParser::ReadTargetTable(std::string_view beforeMemory, std::string_view afterMemory) {
    // Stores the statement's target table, with an optional MEMORY before the name. The second
    // message is used once MEMORY has been read, so that the error matches what was written.
    std::string_view message = beforeMemory;
    if (IsKeyword("MEMORY")) {
        query_.targetInMemory_ = true;
        message = afterMemory;
        Next();
    }
    if (!IsWordOrString()) FailFound(message);
    query_.targetTableName_ = parser_.GetTokenText();
    Next();
}

// Reads the target, an optional column list, and then either a value list or a nested SELECT,
// followed by the options. The number of columns is not compared with the number of values here.
void StatementParser::ParseInsert() {
    query_.liveRequested_ = true;
    ExpectKeyword("INTO", "INTO keyword expected, instead found '");
    ReadTargetTable("Table name expected after INTO clause, instead found '",
                    "Table name expected after INTO keyword, instead found '");
    // The target is entered in sources_ as well, so it has a table number and a correlation name
    // like any source. ReadTargetTable must have run first, since its results are copied here.
    SourceTableName target;
    target.name = query_.targetTableName_;
    target.inMemory = query_.targetInMemory_;
    target.tableNumber = ++tableCount_;
    ReadCorrelationName(target, false, {"VALUES", "SELECT"});
    AddSource(std::move(target), false);

    if (IsSymbol('(')) {
        Next();
        for (;;) {
            query_.targetColumns_.push_back(ParseTargetColumn());
            if (!IsSymbol(',')) break;
            Next();
        }
        ExpectSymbol(')',
                     "Right parentheses expected after list of table columns, instead found '");
    } else {
        // Without a column list a single * entry stands for all columns. It gets a Column node of
        // its own so that it looks like the entries ParseTargetColumn makes.
        TUpdateField all;
        all.column = tablestore::AllocToken();
        all.column->kind = ExpKind::Column;
        all.column->text = "*";
        all.column->columnName = "*";
        all.columnName = "*";
        query_.targetColumns_.push_back(std::move(all));
    }

    if (IsKeyword("VALUES")) {
        Next();
        ExpectSymbol('(', "Left parentheses expected after VALUES keyword, instead found '");
        for (;;) {
            query_.values_.push_back(ParseValue());
            if (!IsSymbol(',')) break;
            Next();
        }
        ExpectSymbol(')', "Right parentheses expected after list of values, instead found '");
    } else if (IsKeyword("SELECT")) {
        auto select = std::make_unique<TDataQuery>(query_.Statement());
        select->SetRequestLive(true);
        // The nested query has to be marked before it is parsed, since the stop words for its
        // table names depend on it.
        select->MarkInsertSelect();
        // The reference is taken before ownership moves to the statement. Moving the unique_ptr
        // does not move the query itself, so the reference stays usable while the statement keeps
        // the query.
        TDataQuery& source = *select;
        query_.Statement().AddQuery(std::move(select));
        // SELECT is still the current token, as the nested ParseStatement tests for it. Parsing as
        // a sub-select skips its end check, which leaves NOAUTOINC and COMMIT to the lines below.
        source.ParseStatement(true);
        query_.insertSource_ = &source;
        query_.flags_.insertSelect = true;
    } else {
        FailFound("VALUES or SELECT  keyword expected, instead found '");
    }

    if (IsKeyword("NOAUTOINC")) {
        query_.options_.noAutoInc = true;
        Next();
    }
    ParseCommitInterval();
    ExpectEnd("INSERT");
}

// Each assignment adds one entry to targetColumns_ and one to values_, so equal indexes belong
// together. SET A = 1, B = 2 gives columns A, B and values 1, 2.
void StatementParser::ParseUpdate() {
    query_.liveRequested_ = true;
    ReadTargetTable("Table name expected, instead found '", "Table name expected, instead found '");
    SourceTableName target;
    target.name = query_.targetTableName_;
    target.inMemory = query_.targetInMemory_;
    target.tableNumber = ++tableCount_;
    ReadCorrelationName(target, IsKeyword("AS"), {"SET"});
    AddSource(std::move(target), false);

    ExpectKeyword("SET", "SET keyword expected, instead found '");
    for (;;) {
        query_.targetColumns_.push_back(ParseTargetColumn());
        ExpectSymbol('=', "Assignment (=) operator expected after column name, instead found '");
        // The value is added right after its column; any new path through this loop must keep the
        // two lists the same length.
        query_.values_.push_back(ParseValue());
        if (!IsSymbol(',')) break;
        Next();
    }
    if (IsKeyword("WHERE")) {
        Next();
        AndInto(query_.where_, ParseCondition(kWhere));
        query_.flags_.wherePresent = true;
    }
    if (IsKeyword("NOAUTOINC")) {
        query_.options_.noAutoInc = true;
        Next();
    }
    ParseCommitInterval();
    ExpectEnd("UPDATE");
}

// The target is the only source of a DELETE, and the WHERE condition is optional. Without one,
// where_ gets nothing from this method and wherePresent is not set.
void StatementParser::ParseDelete() {
    query_.liveRequested_ = true;
    ExpectKeyword("FROM", "FROM keyword expected, instead found '");
    ReadTargetTable("Table name expected, instead found '", "Table name expected, instead found '");
    SourceTableName target;
    target.name = query_.targetTableName_;
    target.inMemory = query_.targetInMemory_;
    target.tableNumber = ++tableCount_;
    ReadCorrelationName(target, IsKeyword("AS"), {"WHERE", "NOJOINOPTIMIZE", "COMMIT"});
    AddSource(std::move(target), false);
    if (IsKeyword("WHERE")) {
        Next();
        AndInto(query_.where_, ParseCondition(kWhere));
        query_.flags_.wherePresent = true;
    }
    ParseCommitInterval();
    ExpectEnd("DELETE");
}

// Reads one name for an INSERT list or a SET clause, with an optional qualifier. The node is kept
// beside the copied names.
TUpdateField StatementParser::ParseTargetColumn() {
    ClauseContext context(parser_, "table column");
    if (AtEmptyClause()) SignalSqlError("Table column name is empty");
    TUpdateField field;
    field.column = parser_.ParsePrimary(kColumnName);
    // Must run before the names are copied: until then a quoted column name is a string constant,
    // and its name is in text.
    StringToColumn(*field.column);
    field.columnName = field.column->columnName;
    field.qualifier = field.column->tableName;
    return field;
}

// Keeps both the parsed tree and the text as written, so the mark is set before the first token of
// the value is consumed.
TUpdateValue StatementParser::ParseValue() {
    ClauseContext context(parser_, "value expression");
    if (AtEmptyClause()) SignalSqlError("Value expression is empty");
    TUpdateValue value;
    parser_.MarkStart();
    value.expression = parser_.ParseExpression(kValue);
    value.text = parser_.GetMarkedText();
    return value;
}

void StatementParser::ParseCommitInterval() {
    if (!IsKeyword("COMMIT")) return;
    Next();
    ExpectKeyword("INTERVAL", "INTERVAL keyword expected after COMMIT keyword, instead found '");
    const std::int32_t interval =
        ParseNumberArgument("commit interval", "Commit interval is empty");
    // Also catches values that are not integer literals: a string such as 'x' comes back from
    // ParseNumberArgument as 0 and is reported as an interval of 0.
    if (interval <= 0) {
        SignalSqlError("COMMIT INTERVAL specified (" + std::to_string(interval) +
                       ") is invalid, it must be " + "greater than 0");
    }
    query_.options_.commitInterval = interval;
    query_.options_.commitIntervalGiven = true;
}

// Reads one operand with an optional sign, not a full expression, and allows no parameters.
// Anything but an integer literal yields 0 without an error, so a caller that cannot accept 0 has
// to test for it, as ParseCommitInterval does.
std::int32_t StatementParser::ParseNumberArgument(std::string_view context,
                                                  std::string_view emptyMessage) {
    ClauseContext clause(parser_, context);
    if (AtEmptyClause()) SignalSqlError(emptyMessage);
    const ExpTokenPtr value = parser_.ParseUnary(ExpAllow::None);
    return IntegerArgument(*value);
}

// ---- Definition statements ----

TCreateField StatementParser::ParseColumnDefinition(bool typeRequired) {
    // Reads a column name and its type. With typeRequired false the type may be missing, which
    // ALTER TABLE needs for DROP and REDEFINE; typeGiven tells the caller which case it was.
    ClauseContext context(parser_, "table column");
    if (AtEmptyClause()) SignalSqlError("Table column name is empty");
    TCreateField field;
    field.column = parser_.ParsePrimary(kColumnName);
    StringToColumn(*field.column);
    TExpToken& column = *field.column;
    // Falls back to the token's text when the parser gave no column name.
    field.name = column.columnName.empty() ? column.text : column.columnName;
    // Cleared before the type is read, so that a value left over from parsing the name cannot pass
    // for a declared type in the test below.
    column.resultType = 0;
    column.resultSubtype = 0;
    parser_.ParseDataType(column, kColumnName, !typeRequired);
    field.typeGiven = column.resultType != 0;
    // Size arguments are checked only when a type was read. The settings make a failure carry the
    // SQL error code and the target table's name.
    if (field.typeGiven) {
        tablestore::TypeCheckSettings settings;
        settings.errorCode = tablestore::err::SqlError;
        settings.tableName = query_.targetTableName_;
        settings.context = "table column";
        tablestore::CheckTypeSizeArguments(settings, column);
    }
    return field;
}

// Returns a single value as text. The sign is a token of its own, so -5 is put together from two
// tokens, and +5 becomes 5. Anything else is taken as one token, whatever its kind.
std::string StatementParser::ReadAttributeText() {
    std::string text;
    if (IsSymbol('-') || IsSymbol('+')) {
        // A signed number is one value.
        text = IsSymbol('-') ? "-" : "";
        Next();
        if (!IsSymbol(tokkind::Integer) && !IsSymbol(tokkind::Real)) {
            FailFound("Number expected after sign, instead found '");
        }
    }
    text += parser_.GetTokenText();
    if (!IsSymbol(tokkind::End)) Next();
    return text;
}

// Attributes are optional but must come in the order tested here. In CREATE TABLE, DEFAULT 1 NOT
// NULL leaves NOT unread, and the check for the closing parenthesis then fails on it. The Given
// flags separate an attribute left out from one set to its initial value.
void StatementParser::ReadColumnAttributes(TCreateField& field, bool withPosition) {
    // AT exists only where columns already have positions: ALTER TABLE passes true, CREATE TABLE
    // false.
    if (withPosition && IsKeyword("AT")) {
        Next();
        field.position = static_cast<std::int16_t>(
            ParseNumberArgument("column position", "column position is empty"));
    }
    if (IsKeyword("DESCRIPTION")) {
        Next();
        field.description = ReadAttributeText();
        field.descriptionGiven = true;
    }
    if (IsKeyword("NOT")) {
        Next();
        ExpectKeyword("NULL", "NULL keyword expected after NOT keyword, instead found '");
        field.required = true;
        field.requiredGiven = true;
    }
    if (IsKeyword("DEFAULT")) {
        Next();
        field.defaultValue = ReadAttributeText();
        field.defaultGiven = true;
    }
    if (IsKeyword("MIN") || IsKeyword("MINIMUM")) {
        Next();
        field.minimum = ReadAttributeText();
        field.minimumGiven = true;
    }
    if (IsKeyword("MAX") || IsKeyword("MAXIMUM")) {
        Next();
        field.maximum = ReadAttributeText();
        field.maximumGiven = true;
    }
    if (IsKeyword("CHARCASE")) {
        Next();
        if (IsKeyword("UPPER")) {
            field.charCase = 2;
        } else if (IsKeyword("LOWER")) {
            field.charCase = 1;
        } else if (IsKeyword("NOCHANGE")) {
            field.charCase = 0;
        } else {
            FailFound(
                "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found "
                "'");
        }
        field.charCaseGiven = true;
        // One Next serves all three words, since FailFound does not return for any other.
        Next();
    }
}

ExpTokenPtr StatementParser::ParseIndexColumn() {
    ClauseContext context(parser_, "index column");
    if (AtEmptyClause()) SignalSqlError("Index column name is empty");
    return parser_.ParsePrimary(kColumnName);
}

// Flags are optional and read in the order UNIQUE, direction, NOCASE. Ascending is the default, so
// ASC is consumed without setting anything.
void StatementParser::ReadIndexFlags(TCreateIndex& index) {
    if (IsKeyword("UNIQUE")) {
        index.unique = true;
        Next();
    }
    if (IsKeyword("ASC") || IsKeyword("ASCENDING")) {
        Next();
    } else if (IsKeyword("DESC") || IsKeyword("DESCENDING")) {
        index.descending = true;
        Next();
    }
    if (IsKeyword("NOCASE")) {
        index.caseInsensitive = true;
        Next();
    }
}

// Shared by primary keys and CREATE INDEX. At least one column is needed: for an empty pair of
// parentheses, ParseIndexColumn reports an empty name.
void StatementParser::ReadIndexColumns(TCreateIndex& index) {
    ExpectSymbol('(', "Left parentheses expected after KEY keyword, instead found '");
    for (;;) {
        index.columns.push_back(ParseIndexColumn());
        if (!IsSymbol(',')) break;
        Next();
    }
    ExpectSymbol(')', "Right parentheses expected after primary key clause, instead found '");
}

// Without COMPRESS the index keeps its initial compression. After COMPRESS one of the four words
// must follow.
void StatementParser::ReadCompression(TCreateIndex& index) {
    if (!IsKeyword("COMPRESS")) return;
    Next();
    if (IsKeyword("NONE")) {
        index.compression = KeyCompression::None;
    } else if (IsKeyword("DUPBYTE")) {
        index.compression = KeyCompression::DupByte;
    } else if (IsKeyword("TRAILBYTE")) {
        index.compression = KeyCompression::TrailByte;
    } else if (IsKeyword("FULL")) {
        index.compression = KeyCompression::Full;
    } else {
        FailFound(
            "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead "
            "found '");
    }
    Next();
}

// Reads a primary key clause. With withColumns false, as for DROP, it ends after PRIMARY KEY and
// returns an index without flags, columns or compression. The caller sets the kind of change.
TCreateIndex StatementParser::ParseKeyClause(bool withColumns) {
    TCreateIndex index;
    if (IsKeyword("CONSTRAINT")) {
        Next();
        // The name is not optional: in CONSTRAINT PRIMARY KEY, PRIMARY is skipped as the name and
        // the check below fails on KEY.
        if (!IsSymbol(tokkind::End)) Next();  // the constraint's name is skipped
    }
    if (withColumns) ReadIndexFlags(index);
    ExpectKeyword("PRIMARY", "PRIMARY keyword expected, instead found '");
    ExpectKeyword("KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
    if (!withColumns) return index;
    ReadIndexColumns(index);
    ReadCompression(index);
    return index;
}

// Columns, then an optional key clause, then the table options, all inside one pair of
// parentheses. The closing parenthesis is therefore expected after the options and not after the
// columns.
void StatementParser::ParseCreateTable() {
    ReadTargetTable("Table name expected after CREATE TABLE keywords, instead found '",
                    "Table name expected, instead found '");
    ExpectSymbol('(', "Left parentheses expected before list of table columns, instead found '");
    // A word that opens the key clause or a table option ends the column list, even after a comma:
    // in (Id INTEGER, PRIMARY KEY (Id)) the second pass stops at PRIMARY. A new table option's
    // first word must be added here, or it would be read as a column name.
    while (!IsAnyKeyword(kKeyClauseWords) &&
           !IsAnyKeyword({"DESCRIPTION", "BLOB", "LANGUAGE", "ENCRYPTED", "USER"}) &&
           !IsSymbol(')')) {
        TCreateField field = ParseColumnDefinition(true);
        if (!IsSymbol(',')) ReadColumnAttributes(field, false);
        query_.columnDefinitions_.push_back(std::move(field));
        if (!IsSymbol(',')) break;
        Next();
    }
    if (IsAnyKeyword(kKeyClauseWords)) query_.indexDefinitions_.push_back(ParseKeyClause(true));
    ParseTableOptions();
    ExpectSymbol(')', "Right parentheses expected after CREATE TABLE statement, instead found '");
    ExpectEnd("CREATE TABLE");
}

// Options are optional but come in this fixed order. CREATE TABLE and ALTER TABLE share them, so a
// change here affects both.
void StatementParser::ParseTableOptions() {
    TableOptions& options = query_.options_;
    if (IsKeyword("DESCRIPTION")) {
        Next();
        options.description = ReadAttributeText();
        options.descriptionGiven = true;
    }
    if (IsKeyword("BLOB")) {
        Next();
        ExpectKeyword("BLOCK", "BLOCK keyword expected after BLOB keyword, instead found '");
        ExpectKeyword("SIZE", "SIZE keyword expected after BLOCK keyword, instead found '");
        options.blobBlockSize = static_cast<std::uint16_t>(
            ParseNumberArgument("BLOB block size", "BLOB block size is empty"));
        options.blobBlockSizeGiven = true;
    }
    ParseLanguage();
    ParseEncryption();
    if (IsKeyword("USER")) {
        Next();
        ExpectKeyword("MAJOR", "MAJOR keyword expected after USER keyword, instead found '");
        ExpectKeyword("VERSION", "VERSION keyword expected after MAJOR keyword, instead found '");
        options.userMajorVersion = static_cast<std::uint16_t>(
            ParseNumberArgument("user version number", "User version number is empty"));
        options.userMajorGiven = true;
        // The minor version is looked for only after a major one, so it cannot be given alone.
        if (IsKeyword("USER")) {
            Next();
            ExpectKeyword("MINOR", "MINOR keyword expected after USER keyword, instead found '");
            ExpectKeyword("VERSION",
                          "VERSION keyword expected after MINOR keyword, instead found '");
            options.userMinorVersion = static_cast<std::uint16_t>(
                ParseNumberArgument("user version number", "User version number is empty"));
            options.userMinorGiven = true;
        }
    }
}

void StatementParser::ParseCreateIndex() {
    TCreateIndex index;
    // Takes the flags that stand before INDEX; ParseStatement left the first of them unread for
    // this purpose.
    ReadIndexFlags(index);
    ExpectKeyword("INDEX", "INDEX keyword expected, instead found '");
    if (!IsWordOrString()) FailFound("Index name expected after INDEX keyword, instead found '");
    index.name = parser_.GetTokenText();
    Next();
    ExpectKeyword("ON", "ON keyword expected after index name, instead found '");
    ReadTargetTable("Table name expected after ON keyword, instead found '",
                    "Table name expected, instead found '");
    ReadIndexColumns(index);
    ReadCompression(index);
    query_.indexDefinitions_.push_back(std::move(index));
    ExpectEnd("CREATE INDEX");
}

// Reads a run of ADD, REDEFINE and DROP items, each naming a column or the primary key, then the
// table options. Columns and keys go to separate lists, each entry with its kind of change.
void StatementParser::ParseAlterTable() {
    ReadTargetTable("Table name expected after ALTER TABLE keywords, instead found '",
                    "Table name expected, instead found '");
    while (IsAnyKeyword({"ADD", "REDEFINE", "DROP"})) {
        // Which verb it was must be remembered before Next moves past it; neither flag set means
        // DROP.
        const bool add = IsKeyword("ADD");
        const bool redefine = IsKeyword("REDEFINE");
        Next();
        if ((add || redefine) && IsAnyKeyword(kKeyClauseWords)) {
            TCreateIndex key = ParseKeyClause(true);
            key.change = add ? ChangeKind::Add : ChangeKind::Redefine;
            query_.indexDefinitions_.push_back(std::move(key));
        } else if (!add && !redefine && IsAnyKeyword({"CONSTRAINT", "PRIMARY"})) {
            // Dropping a key needs no column list, so the short form of the clause is read.
            TCreateIndex key = ParseKeyClause(false);
            key.change = ChangeKind::Drop;
            query_.indexDefinitions_.push_back(std::move(key));
        } else {
            if (IsKeyword("COLUMN")) Next();
            // Only ADD has to state a type, since the other two name a column that exists already.
            TCreateField field = ParseColumnDefinition(add);
            field.change = add        ? (ChangeKind::Add)
                           : redefine ? ChangeKind::Redefine
                                      : ChangeKind::Drop;
            // REDEFINE old new [type]: the column found by the first name takes the second.
            if (redefine && !AtEmptyClause() &&
                !IsAnyKeyword({"AT", "DESCRIPTION", "NOT", "DEFAULT", "MIN", "MINIMUM", "MAX",
                               "MAXIMUM", "CHARCASE", "BLOB", "LANGUAGE", "ENCRYPTED", "USER",
                               "LAST", "NOBACKUP"})) {
                // The listed words start an attribute or option, so they are not taken for a new
                // name. REDEFINE Qty Amount INTEGER yields the name Qty, newName Amount and the
                // type INTEGER. If the first name had a type too, the second one replaces it.
                TCreateField renamed = ParseColumnDefinition(false);
                field.newName = renamed.name;
                if (renamed.typeGiven) {
                    field.column->resultType = renamed.column->resultType;
                    field.column->resultSubtype = renamed.column->resultSubtype;
                    field.column->size = renamed.column->size;
                    field.column->scale = renamed.column->scale;
                    field.typeGiven = true;
                }
                // Moved last, because it empties renamed.column, from which the type was just
                // copied. The old column's node now owns the new one through next.
                field.column->next = std::move(renamed.column);
            }
            // A dropped column has no attributes to read.
            if (field.change != ChangeKind::Drop && !IsSymbol(',')) {
                ReadColumnAttributes(field, true);
            }
            query_.columnDefinitions_.push_back(std::move(field));
        }
        // The comma between items is optional here; the loop goes on as long as another verb
        // follows.
        if (IsSymbol(',')) Next();
    }
    ParseTableOptions();
    // Read after the shared options and before NOBACKUP; both exist in ALTER TABLE only.
    if (IsKeyword("LAST")) {
        Next();
        ExpectKeyword("AUTOINC", "AUTOINC keyword expected after LAST keyword, instead found '");
        query_.options_.lastAutoInc = ParseNumberArgument("next auto-increment number",
                                                          "Next auto-increment number is empty");
    }
    if (IsKeyword("NOBACKUP")) {
        query_.options_.noBackup = true;
        Next();
    }
    ExpectEnd("ALTER TABLE");
}

void StatementParser::ParseDropTable() {
    ReadTargetTable("Table name expected after TABLE keyword, instead found '",
                    "Table name expected, instead found '");
    ExpectEnd("DROP TABLE");
}

// Table and index come as one dotted name, so ReadTargetTable is not used. The pair is parsed like
// a qualified column and then split into the target table and the index name.
void StatementParser::ParseDropIndex() {
    std::string_view message = "Table name expected after INDEX keyword, instead found '";
    if (IsKeyword("MEMORY")) {
        query_.targetInMemory_ = true;
        message = "Table name expected, instead found '";
        Next();
    }
    if (!IsWordOrString()) FailFound(message);
    ExpTokenPtr name;
    {
        ClauseContext context(parser_, "index name expression");
        if (AtEmptyClause()) SignalSqlError("Index name expression is empty");
        name = parser_.ParsePrimary(kColumnName);
    }
    // table.index: the qualifier as written is the table.
    const std::string& text = name->text;
    // Besides a missing qualifier, this refuses text with no room for a table name before the dot.
    // It also keeps the unsigned subtraction below from wrapping.
    if (name->kind != ExpKind::Column || name->tableName.empty() ||
        text.size() <= name->columnName.size() + 1) {
        SignalSqlError("Index name expected after table name in '" + text + "'");
    }
    // Cuts the index name and the dot off the end. Orders.ByDate has 13 characters and ByDate 6,
    // so the first 13 - 6 - 1 = 6 characters, Orders, are the table.
    query_.targetTableName_ = text.substr(0, text.size() - name->columnName.size() - 1);
    query_.indexName_ = name->columnName;
    ExpectEnd("DROP INDEX");
}

}  // namespace lks::sql

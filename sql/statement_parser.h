#pragma once

// The SQL dialect: a recursive-descent reader of statements over the token
// stream of the table engine's expression parser. It reads keywords, names
// and punctuation, hands every expression to the expression parser, and
// fills the clauses of one TDataQuery. Every syntax failure is an SQL error
// raised at the offending token.

#include <cstdint>
#include <string>
#include <string_view>

#include "sql/data_query.h"
#include "tablestore/expression_parser.h"

namespace lks::sql {

class StatementParser {
  public:
    StatementParser(TDataQuery& query, tablestore::TExpressionParser& parser);

    // From the statement keyword; a sub-select ends where its clauses end.
    void ParseStatement(bool subSelect);

  private:
    using ExpAllow = tablestore::ExpAllow;

    void ParseSelect();
    void ParseInsert();
    void ParseUpdate();
    void ParseDelete();
    void ParseCreateTable();
    void ParseCreateIndex();
    void ParseAlterTable();
    void ParseDropTable();
    void ParseDropIndex();

    // Clause routines: each reads under its own parser context.
    void ParseResultColumn();
    TUpdateField ParseTargetColumn();
    TUpdateValue ParseValue();
    TCreateField ParseColumnDefinition(bool typeRequired);
    ExpTokenPtr ParseIndexColumn();
    ExpTokenPtr ParseCondition(ExpAllow flags);
    void ParseHaving();

    // Pieces shared by several statements.
    void ParseSourceEntry();
    SourceTableName ReadSourceTable(std::string_view missingMessage, JoinType join);
    void ReadCorrelationName(SourceTableName& table, bool asForm,
                             std::initializer_list<std::string_view> stopWords);
    void AddSource(SourceTableName table, bool atFront);
    void ParseJoin();
    TOrderByField ParseOrderColumn(std::string_view missingMessage);
    // [MEMORY] name into the target table; the messages before and after MEMORY.
    void ReadTargetTable(std::string_view beforeMemory, std::string_view afterMemory);
    void ReadColumnAttributes(TCreateField& field, bool withPosition);
    TCreateIndex ParseKeyClause(bool withColumns);
    void ReadIndexColumns(TCreateIndex& index);
    void ReadCompression(TCreateIndex& index);
    void ReadIndexFlags(TCreateIndex& index);
    void ParseTableOptions();
    void ParseLanguage();
    void ParseEncryption();
    void ParseCommitInterval();
    // AT, BLOB BLOCK SIZE, LAST AUTOINC, COMMIT INTERVAL, USER ... VERSION.
    std::int32_t ParseNumberArgument(std::string_view context, std::string_view emptyMessage);
    // The text of the next token of any kind (signed numbers whole).
    std::string ReadAttributeText();
    void ExpectEnd(std::string_view statement);

    // Token tests and failures.
    bool IsKeyword(std::string_view word) const { return parser_.IsKeyword(word); }
    bool IsAnyKeyword(std::initializer_list<std::string_view> words) const;
    bool IsSymbol(int symbol) const { return parser_.IsTokenKind(symbol); }
    bool IsWordOrString() const;
    bool IsName() const;  // a word, a bracketed name or a string
    bool AtEmptyClause() const;
    void Next() { parser_.NextToken(); }
    // message + the text of the token found + "'".
    [[noreturn]] void FailFound(std::string_view message) const;
    void ExpectKeyword(std::string_view word, std::string_view message);
    void ExpectSymbol(int symbol, std::string_view message);

    TDataQuery& query_;
    tablestore::TExpressionParser& parser_;
    int tableCount_ = 0;
};

}  // namespace lks::sql

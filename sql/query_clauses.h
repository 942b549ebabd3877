#pragma once

// The clauses of one parsed statement, as the statement parser fills them and
// the prepare and execute steps read them. Each entry owns its expression
// trees.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/exp_token.h"

namespace lks::sql {

using tablestore::ExpTokenPtr;
using tablestore::TExpToken;

enum class JoinType : std::uint8_t { None = 0, Inner = 1, LeftOuter = 2, RightOuter = 3 };

// A table named in FROM or JOIN, or the target of INSERT, UPDATE or DELETE.
struct SourceTableName {
    std::string name;  // as written: a word or a string that may hold a folder and extension
    std::string correlationName;
    bool inMemory = false;
    int tableNumber = 0;  // 1, 2, ... in order of appearance
    // How the table was joined to the ones before it (None for a FROM entry).
    JoinType join = JoinType::None;
};

// The correlation name a table gets when none is written: its file name
// without folder and extension.
std::string DefaultCorrelationName(std::string_view tableName);

// Joins a condition to the tree with AND (the condition alone for an empty tree).
void AndInto(ExpTokenPtr& tree, ExpTokenPtr condition);

enum class Aggregate : std::uint8_t { None = 0, Sum = 1, Min = 2, Max = 3, Avg = 4, Count = 5 };

// One select-list column.
struct TResultField {
    ExpTokenPtr expression;
    std::string expressionText;  // the source text of a computed column
    std::string columnName;      // of a plain column or an aggregate's column; "*" for all
    std::string qualifier;
    std::string name;  // the alias
    bool nameGiven = false;
    bool computed = false;
    bool star = false;  // COUNT(*)
    Aggregate aggregate = Aggregate::None;

    // Resolved by the prepare step.
    void* source = nullptr;  // the TSourceTable of a plain column
    int sourceField = 0;
    int resultNumber = 0;  // 1-based field of the result
    std::uint8_t type = 0;
    std::uint8_t subtype = 0;
    int size = 0;  // value size (strings: length + 1)
    std::uint8_t scale = 0;
    int countColumn = 0;  // the hidden count field of an AVG
};

// A GROUP BY or ORDER BY column, by name or by 1-based number.
struct TOrderByField {
    std::string columnName;
    std::string qualifier;
    int columnNumber = 0;
    bool descending = false;
};
using TGroupByField = TOrderByField;

// One target column of INSERT or UPDATE.
struct TUpdateField {
    ExpTokenPtr column;  // the parsed column reference
    std::string columnName;
    std::string qualifier;
};

// One value of VALUES or SET.
struct TUpdateValue {
    ExpTokenPtr expression;
    std::string text;
};

enum class ChangeKind : std::uint8_t { None = 0, Add, Redefine, Drop };

// A column definition of CREATE TABLE, or a column change of ALTER TABLE.
struct TCreateField {
    std::string name;     // the name looked up
    std::string newName;  // REDEFINE with a second name
    // Carries the data type (result type, subtype, size and scale); none for DROP.
    ExpTokenPtr column;
    bool typeGiven = false;
    std::string description;
    bool descriptionGiven = false;
    bool required = false;
    bool requiredGiven = false;
    std::uint8_t charCase = 0;  // 0 NOCHANGE, 1 LOWER, 2 UPPER
    bool charCaseGiven = false;
    std::string minimum, maximum, defaultValue;
    bool minimumGiven = false;
    bool maximumGiven = false;
    bool defaultGiven = false;
    ChangeKind change = ChangeKind::None;
    int position = 0;  // AT, 1-based; 0 when absent
};

enum class KeyCompression : std::uint8_t { None = 0, DupByte = 1, TrailByte = 2, Full = 3 };

// A primary key or an index definition, or a primary key change of ALTER TABLE.
struct TCreateIndex {
    std::string name;
    std::vector<ExpTokenPtr> columns;  // the parsed column references
    bool descending = false;
    bool unique = false;
    bool caseInsensitive = false;
    KeyCompression compression = KeyCompression::None;
    ChangeKind change = ChangeKind::None;

    // A non-NULL string constant gives its text, a column reference its name.
    std::vector<std::string> CollectColumnNames() const;
};

}  // namespace lks::sql

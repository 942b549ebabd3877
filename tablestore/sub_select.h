#pragma once

// A sub-select of an SQL statement as the expression language meets it in
// "value IN (SELECT ...)": the type checker refuses one of several result
// columns and takes the type of its single result column, and the evaluator asks whether its result
// holds a value. The SQL engine provides it; the node of the sub-select carries it.

namespace lks::tablestore {

class TExpToken;

class SubSelectQuery {
  public:
    virtual ~SubSelectQuery() = default;
    // The number of result columns, a "*" counted as the columns it stands for.
    virtual int ResultColumnCount() const = 0;
    // Gives the token the type, subtype, size and scale of the single
    // result column; false when there is none.
    virtual bool BindColumn(TExpToken& token) = 0;
    // Whether some row of the executed result holds the value in its column.
    virtual bool ContainsValue(const TExpToken& value) = 0;
};

}  // namespace lks::tablestore

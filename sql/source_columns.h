#pragma once

// Evaluation of condition and value trees over the current records of a
// query's sources: column nodes bound to a source (BindSourceColumn) read
// that source's current record, or NULL while it stands on its empty row.

#include <span>

#include "sql/query_clauses.h"
#include "tablestore/expression_evaluator.h"

namespace lks::sql {

class SourceColumns {
  public:
    // language: the query's; nullptr for language 0.
    explicit SourceColumns(const tablestore::TableLanguage* language);
    SourceColumns(const SourceColumns&) = delete;
    SourceColumns& operator=(const SourceColumns&) = delete;

    const tablestore::EvaluationContext& Context() const { return context_; }
    tablestore::ExpTokenPtr Evaluate(const TExpToken& tree) const;
    // Whether a boolean tree holds for the current records.
    bool Holds(const TExpToken& condition) const;

  private:
    tablestore::ValueFetch fetch_;
    tablestore::EvaluationContext context_;
};

// Reads a bound source column (as the evaluator's value fetch does).
void ReadSourceColumn(TExpToken& column);

}  // namespace lks::sql

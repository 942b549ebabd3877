/*
 * Evaluates expression trees by sending each column fetch to the source table its node points at,
 * so a result follows whatever record that table holds at that moment.
 */
#include "sql/source_columns.h"

#include "sql/source_table.h"

namespace lks::sql {

void ReadSourceColumn(TExpToken& column) {
    const auto* source = static_cast<const TSourceTable*>(column.sqlPointer);
    if (source == nullptr) {
        column.ZeroValue();
        column.isNull = true;
        return;
    }
    source->ReadColumn(column);
}

SourceColumns::SourceColumns(const tablestore::TableLanguage* language)
    : fetch_([](std::span<const std::uint8_t>, TExpToken& column) { ReadSourceColumn(column); }) {
    context_.language = language;
    // The context points at this object's own fetch_, so a copy would stay tied to the original.
    context_.fetch = &fetch_;
}

tablestore::ExpTokenPtr SourceColumns::Evaluate(const TExpToken& tree) const {
    return tablestore::EvaluateExpression(tree, {}, context_);
}

bool SourceColumns::Holds(const TExpToken& condition) const {
    const tablestore::ExpTokenPtr value = Evaluate(condition);
    return !value->isNull && tablestore::IsTrueValue(*value);
}

}  // namespace lks::sql

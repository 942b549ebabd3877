// Computed fields of SQL result cursors: each holds the value of its
// expression for the record it stands in.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "tablestore/expression_evaluator.h"

namespace lks::tablestore {

void TDataCursor::RecomputeFields(std::span<std::uint8_t> record) {
    if (!hasComputedFields_) return;
    // A fetch that the reading of a column starts again while one runs
    // answers without fetching.
    const ValueFetch fetch = [this](std::span<const std::uint8_t> buffer, TExpToken& column) {
        if (fetchingForFields_) return;
        fetchingForFields_ = true;
        const platform::Finally done([this] { fetchingForFields_ = false; });
        FetchColumnValue(buffer, column);
    };
    EvaluationContext context;
    context.language = language_;
    context.fetch = &fetch;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const CursorField& view = fields_[i];
        if (!view.computed || !view.expression) continue;
        const ExpTokenPtr result = EvaluateExpression(*view.expression, record, context);
        const int n = static_cast<int>(i) + 1;
        if (result->isNull)
            SetFieldValue(n, record, std::nullopt, true);
        else
            SetFieldValue(n, record, std::span<const std::uint8_t>(result->Value()), true);
    }
}

}  // namespace lks::tablestore

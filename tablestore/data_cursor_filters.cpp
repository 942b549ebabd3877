// The cursor's filters: compiling a filter text for the table, the filter
// list and its states, and reading column values for expressions.

#include "tablestore/data_cursor.h"

#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_binder.h"
#include "tablestore/expression_checker.h"
#include "tablestore/expression_columns.h"
#include "tablestore/expression_evaluator.h"
#include "tablestore/expression_parser.h"
#include "tablestore/language_settings.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {
namespace {

// Numbers, dates and times in a filter text are read the session's way.
LanguageSettings SessionFormatSettings(const TDataSession& session) {
    // Falls back to settings built from the same two IDs when no table language is found for them.
    if (const TableLanguage* language = TableLanguage::Find(session.LanguageID, session.SortID))
        return language->Settings();
    return BuildLanguageSettings(session.LanguageID, session.SortID);
}

// Column values of record buffers as the cursor reads them.
ValueFetch ColumnFetchOf(TDataCursor& cursor) {
    // The callback holds the cursor by reference and must not outlive it.
    return [&cursor](std::span<const std::uint8_t> buffer, TExpToken& column) {
        cursor.FetchColumnValue(buffer, column);
    };
}

}  // namespace

// ---- Compiling ----

ExpTokenPtr TDataCursor::CompileFilter(std::string_view text) {
    RequireOpen();
    const LanguageSettings settings = SessionFormatSettings(directory_.Session());
    TExpressionParser parser;
    parser.SetFormatSettings(settings);
    parser.SetErrorCode(err::FilterError);
    parser.SetTableName(tableName_);
    parser.SetContext("filter expression");
    parser.SetExpression(text);
    // Makes the first token current, which is where ParseExpression begins. The format settings
    // have to be in place by then, as they govern how numbers and dates are read.
    parser.NextToken();
    return parser.ParseExpression(ExpAllow::ExtendedPredicates);
}

// Binds the column names in the tree to table fields and rejects a filter whose result is not
// boolean.
void TDataCursor::CheckFilterTypes(TExpToken& tree) {
    RequireOpen();
    const LanguageSettings format = SessionFormatSettings(directory_.Session());
    TypeCheckSettings settings;
    settings.errorCode = err::FilterError;
    settings.tableName = tableName_;
    settings.context = "filter expression";
    settings.booleanContext = true;
    settings.bindColumn = [this](TExpToken& column) { return BindFilterColumn(column); };
    // Only a pointer is handed over, so format has to live until the check is done.
    settings.formatSettings = &format;
    CheckExpressionTypes(settings, nullptr, tree);
    // The result type is filled in by the check above, so it cannot be tested earlier.
    if (tree.resultType != exptype::Boolean)
        SignalEngineError(err::FilterError, tableName_, {}, {},
                          "filter expression must be a boolean expression");
}

// Names are looked up in the table's layout and not in the cursor's field list, so fields appended
// by DefineFields are not offered to filters.
bool TDataCursor::BindFilterColumn(TExpToken& column) const {
    return BindLayoutColumn(Table().Layout(), column);
}

void TDataCursor::MoveColumnLeft(TExpToken& tree) {
    TExpToken* node = &tree;
    while (node->kind == ExpKind::Unary && node->first) node = node->first.get();
    // Only a comparison at the top, or directly below unary operators, is turned round;
    // comparisons deeper in the tree stay as written.
    if (node->kind != ExpKind::Binary || !IsComparison(node->op) || !node->first || !node->second)
        return;
    // Acts only if the column is on the right alone. Two columns, or none, stay as they are.
    if (!ContainsColumnReference(node->second.get()) || ContainsColumnReference(node->first.get()))
        return;
    std::swap(node->first, node->second);
    // The operator has to turn with the operands: 5 < Price becomes Price > 5, while the swap
    // alone would give Price < 5.
    node->op = MirroredComparison(node->op);
}

// ---- Column values ----

void TDataCursor::FetchColumnValue(std::span<const std::uint8_t> record, TExpToken& column) {
    const RecordLayout& layout = Table().Layout();
    FetchLayoutValue(layout, record, column);
    // NULL needs no more work, and the range test guards the layout lookup that follows.
    if (column.isNull || column.fieldNumber < 1 || column.fieldNumber > layout.FieldCount()) return;
    const FieldDescriptor& field = layout.Field(column.fieldNumber);
    if (field.type != FieldType::Blob) return;
    // A BLOB is read whole, straight into the column.
    const std::int32_t reference = ReferenceOf(field, record);
    const auto fill = [&column](const TBlobBuffer& buffer) {
        const std::size_t length = buffer.Length();
        // The extra byte holds the terminating zero, so 10 bytes of content need a size of 11.
        column.SetDataSize(static_cast<std::int32_t>(length) + 1);
        buffer.Read(0, std::span(reinterpret_cast<std::byte*>(column.Data()), length));
        column.Data()[length] = 0;
    };
    std::size_t length = 0;
    // An open buffer is preferred to the stored chain, so an expression sees edits that are not
    // yet saved.
    if (reference < 0) {
        if (const OpenBlobBuffer* open = FindBlob(reference)) {
            fill(*open->buffer);
            length = open->buffer->Length();
        }
    } else if (reference > 0) {
        // A stored BLOB is loaded into a local buffer that never enters blobs_. It does not count
        // towards kMaxOpenBlobs and leaves the record's reference alone; a failed load passes on
        // to the caller.
        TBlobBuffer buffer(table_->BlobFile(), this);
        buffer.SetOverflowFolder(BlobOverflowFolder());
        buffer.SetBlobId(ReadInt32(record.data() + field.offset + 5));
        buffer.SetRecordNumber(
            static_cast<std::uint32_t>(ReadInt32(record.data() + kRecordNumberOffset)));
        buffer.SetFirstBlock(reference);
        buffer.Load();
        fill(buffer);
        length = buffer.Length();
    }
    // Covers a zero reference, a handle without a buffer and an empty BLOB. The column becomes
    // NULL but still holds one zero byte, so its data can be read as an empty string.
    if (length == 0) {
        column.SetDataSize(1);
        column.Data()[0] = 0;
    }
    column.isNull = length == 0;
}

bool TDataCursor::EvaluatesTrue(const TExpToken& expression, std::span<const std::uint8_t> record) {
    const ValueFetch fetch = ColumnFetchOf(*this);
    EvaluationContext context;
    context.language = language_;
    // The context only points to fetch, so both have to stay in this scope until the evaluation is
    // over.
    context.fetch = &fetch;
    const ExpTokenPtr result = EvaluateExpression(expression, record, context);
    return IsTrueValue(*result);
}

// ---- The filter list ----

bool TDataCursor::AnyFilterActive() const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [](const std::unique_ptr<TFilter>& filter) { return filter->Active(); });
}

// Takes a ready tree or a text, and the text wins if both are given. The filter is only put into
// the list here; record sets are neither built nor refreshed.
TFilter* TDataCursor::AddFilter(FilterOptions options) {
    RequireOpen();
    if (filters_.size() >= static_cast<std::size_t>(kMaxFilters))
        SignalEngineError(err::TooManyFilters, tableName_);
    FilterTree tree = std::move(options.tree);
    if (options.text) {
        ExpTokenPtr parsed = CompileFilter(*options.text);
        // Checking comes first because it binds the columns and can still reject the text; the
        // later steps work on the checked tree.
        CheckFilterTypes(*parsed);
        MoveColumnLeft(*parsed);
        const ValueFetch fetch = ColumnFetchOf(*this);
        BindSettings bind;
        bind.noPartialCompare = options.noPartialCompare;
        bind.caseInsensitive = options.caseInsensitive;
        bind.evaluation.language = language_;
        bind.evaluation.fetch = &fetch;
        // A compiled tree is always the filter's own.
        tree = FilterTree(BindExpression(*parsed, bind));
        FreeExpression(parsed);
    }
    auto filter = std::make_unique<TFilter>(*this, std::move(tree), std::move(options.callback),
                                            options.countRanges, options.afterExpressions);
    // Filters marked AfterExpressions stay together at the end, and each group keeps its order of
    // adding. With A, X, Y in the list, where X and Y are marked, a plain filter N gives A, N, X,
    // Y.
    auto place = filters_.end();
    if (!filter->AfterExpressions())
        place =
            std::find_if(filters_.begin(), filters_.end(),
                         [](const std::unique_ptr<TFilter>& f) { return f->AfterExpressions(); });
    // The filter has its own allocation, so the returned pointer stays valid while the list grows
    // and until the filter is dropped.
    return filters_.insert(place, std::move(filter))->get();
}

void TDataCursor::UpdateFilterState() {
    // Record sets are needed for filters and also when the cursor does not run in index order, so
    // dropping the last filter need not end them.
    const bool active = AnyFilterActive() || !IndexOrder();
    recordSetActive_ = active;
    if (!active) ClearRecordSets();
}

void TDataCursor::DropAllFilters() {
    while (!filters_.empty()) filters_.erase(filters_.begin());
    // This also works on a closed cursor, where there is no record set state to bring up to date.
    if (open_) UpdateFilterState();
}

namespace {

// Compares addresses without looking into the filter, so a pointer that is no longer listed can be
// tested.
auto FindFilter(std::vector<std::unique_ptr<TFilter>>& filters, const TFilter* filter) {
    return std::find_if(filters.begin(), filters.end(),
                        [filter](const std::unique_ptr<TFilter>& f) { return f.get() == filter; });
}

// Sets the active flag of the filter (nullptr: of every filter); false when
// the filter is not in the list.
bool SetActive(std::vector<std::unique_ptr<TFilter>>& filters, TFilter* filter, bool active) {
    if (filter != nullptr && FindFilter(filters, filter) == filters.end()) return false;
    for (auto& listed : filters) {
        if (filter != nullptr && listed.get() != filter) continue;
        if (active)
            listed->Activate();
        else
            listed->Deactivate();
    }
    return true;
}

}  // namespace

// Sets the flags only. Unlike ActivateFilter(nullptr), it does not update the record sets, the
// state or the position.
void TDataCursor::ActivateAllFilters() {
    SetActive(filters_, nullptr, true);
}

void TDataCursor::DeactivateAllFilters() {
    SetActive(filters_, nullptr, false);
}

void TDataCursor::DropFilter(TFilter* filter) {
    RequireOpen();
    Operate([&] {
        bool known = true;
        // A null pointer drops every filter.
        if (filter == nullptr) {
            filters_.clear();
        } else {
            const auto at = FindFilter(filters_, filter);
            known = at != filters_.end();
            if (known) filters_.erase(at);
        }
        UpdateFilterState();
        // The error waits until the state matches the list again.
        if (!known) SignalEngineError(err::InvalidFilterHandle, tableName_);
        // With other filters left, or without index order, sets are still required; they are built
        // only when the visible set is empty.
        if (recordSetActive_ && visible_.RecordCount() == 0) BuildRecordSets();
        CountVisible();
        IndexNavigator nav = Navigator();
        RepositionOnCurrentRecord(nav);
    });
}

void TDataCursor::ActivateFilter(TFilter* filter) {
    RequireOpen();
    Operate([&] {
        // Has to be read before UpdateFilterState, which overwrites the flag.
        const bool wasActive = recordSetActive_;
        const bool known = SetActive(filters_, filter, true);
        UpdateFilterState();
        if (!known) SignalEngineError(err::InvalidFilterHandle, tableName_);
        // If sets were already in use, one more filter needs only its own set refreshed.
        // Otherwise, or for all filters at once, everything is built anew.
        if (filter == nullptr || !wasActive)
            BuildRecordSets();
        else
            RefreshFilterSet(*filter);
        IndexNavigator nav = Navigator();
        RepositionOnCurrentRecord(nav);
    });
}

void TDataCursor::DeactivateFilter(TFilter* filter) {
    RequireOpen();
    Operate([&] {
        const bool known = SetActive(filters_, filter, false);
        UpdateFilterState();
        if (!known) SignalEngineError(err::InvalidFilterHandle, tableName_);
        // Nothing is rebuilt when a filter is switched off; the visible records are counted again
        // from the sets at hand.
        CountVisible();
        IndexNavigator nav = Navigator();
        RepositionOnCurrentRecord(nav);
    });
}

void TDataCursor::UpdateFilterExpression(FilterTree tree, TFilter* filter) {
    if (!tree) return;
    RequireOpen();
    bool replaced = false;  // a restarted operation keeps the new tree
    Operate([&] {
        const auto at = FindFilter(filters_, filter);
        // The list is searched before Active() is called, so the filter is used only once it is
        // known to be listed.
        if (filter == nullptr || at == filters_.end() || !filter->Active())
            SignalEngineError(err::InvalidFilterHandle, tableName_);
        // The first pass moves the tree out, so a second pass must not hand it over again.
        if (!replaced) filter->ReplaceExpression(std::move(tree));
        replaced = true;
        RefreshFilterSet(*filter);
        IndexNavigator nav = Navigator();
        RepositionOnCurrentRecord(nav);
    });
}

}  // namespace lks::tablestore

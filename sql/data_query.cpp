/*
 * Carries one SQL statement through its life: parsing fills the clauses, preparation opens the
 * source tables and resolves names, and execution dispatches on the statement's kind and measures
 * the time. SELECT, INSERT, UPDATE and DELETE must be prepared before they run, while definition
 * statements run straight from their clauses. The rest serves those steps: finding and binding
 * columns, checking expression trees, placing the WHERE clause in a join plan and keeping that
 * plan for the next run while its key still matches. Plans and bound columns point into the open
 * source tables, so releasing follows a fixed order.
 */
#include "sql/data_query.h"

#include <chrono>
#include <cmath>

#include "platform/text_case.h"
#include "sql/definition_statements.h"
#include "sql/join_plan.h"
#include "sql/query_statement.h"
#include "sql/source_columns.h"
#include "sql/source_table.h"
#include "sql/sql_error.h"
#include "sql/statement_parser.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tablestore/expression_checker.h"
#include "tablestore/index_file.h"
#include "tablestore/table_language.h"

namespace lks::sql {

using tablestore::TDataCursor;

TDataQuery::TDataQuery(TQueryStatement& statement) : statement_(statement) {}

TDataQuery::~TDataQuery() {
    ReleasePrepared();
}

void TDataQuery::DropResultTable() {
    // Asked before closing, because afterwards an open result could not be told from one that was
    // already closed.
    const bool wasOpen = resultTable_->IsOpen();
    if (wasOpen) resultTable_->Close();
    // An open result the query drops was temporary: its close took its files.
    if (dropResult_ && !wasOpen) resultTable_->DeleteTable();
}

void TDataQuery::ReleasePrepared() {
    // The plan reads the sources; sources next (a live result is a source's
    // cursor), then the result table.
    keptPlan_.reset();
    keptPlanReusable_ = false;
    // Cleared before the sources go, since for a live result it points at a source's cursor.
    resultCursor_ = nullptr;
    containsFilter_ = nullptr;
    sourceTables_.clear();
    if (resultTable_) {
        try {
            // A temporary result in memory is kept, emptied, for the next
            // query that makes one of the same definition.
            const bool kept = dropResult_ && resultDefinition_ &&
                              statement_.Database().session->Spares().Put(
                                  std::move(*resultDefinition_), resultTable_);
            // If the session took the table, it is neither closed nor deleted here. Otherwise, or
            // if the result was not a temporary one with a definition, it is closed in the usual
            // way.
            if (!kept) DropResultTable();
        } catch (const tablestore::ELksEngineError&) {
            // A result that cannot close still goes with its query.
        }
        resultTable_.reset();
        dropResult_ = false;
    }
    resultDefinition_.reset();
    memoryRowLimit_ = 0;
    // Closed only after the result table has been let go.
    if (resultDirectory_ != nullptr)
        statement_.Database().session->CloseDirectory(resultDirectory_);
    resultDirectory_ = nullptr;
    columns_.reset();
    prepared_ = false;
    live_ = false;
}

void TDataQuery::Reset() {
    // Comes before the clauses are emptied: a kept plan was placed from the tree in where_ and
    // must be gone before that tree is.
    ReleasePrepared();
    kind_ = StatementKind::None;
    executed_ = false;
    subSelect_ = false;
    executionTime_ = 0;
    rowsAffected_ = 0;
    flags_ = {};
    options_ = {};
    // A statement parsed again starts from empty clauses.
    sources_.clear();
    resultColumns_.clear();
    targetColumns_.clear();
    values_.clear();
    columnDefinitions_.clear();
    indexDefinitions_.clear();
    orderBy_.clear();
    groupBy_.clear();
    targetTableName_.clear();
    targetInMemory_ = false;
    indexName_.clear();
    where_.reset();
    having_.reset();
    insertSource_ = nullptr;
}

void TDataQuery::ParseStatement(bool subSelect) {
    // A SELECT that has run keeps its clauses and its result, and parsing it again does nothing
    // until Reset.
    if (executed_ && kind_ == StatementKind::Select) return;
    // Reset clears all flags, but this one is set from outside the parse and has to survive it.
    const bool insertSelect = flags_.insertSelect;
    Reset();
    flags_.insertSelect = insertSelect;
    StatementParser(*this, statement_.Parser()).ParseStatement(subSelect);
}

void TDataQuery::PrepareQuery() {
    // The definition statements resolve their target when they run; a
    // query is prepared once.
    if (prepared_) return;
    switch (kind_) {
        case StatementKind::Select:
            PrepareSelect();
            // Set only once the preparation has succeeded. If it throws, the next call starts
            // over, and OpenSources then drops the tables left open.
            prepared_ = true;
            break;
        case StatementKind::Insert:
        case StatementKind::Update:
        case StatementKind::Delete:
            PrepareChange();
            prepared_ = true;
            break;
        // Definition statements leave prepared_ false, and Execute does not ask for it in their
        // case.
        default:
            break;
    }
}

tablestore::TDataCursor* TDataQuery::Execute() {
    // Returns the result cursor for a SELECT and nullptr for the other kinds. The time is stored
    // only when the statement ends normally; after an exception executionTime_ keeps its earlier
    // value.
    const auto started = statement_.Clock().MonotonicTicks();
    tablestore::TDataCursor* result = nullptr;
    switch (kind_) {
        case StatementKind::CreateTable:
        case StatementKind::AlterTable:
        case StatementKind::DropTable:
        case StatementKind::CreateIndex:
        case StatementKind::DropIndex:
            ExecuteDefinition();
            break;
        case StatementKind::Select:
            if (!prepared_) SignalSqlError("No statement has been prepared");
            ExecuteSelect();
            result = resultCursor_;
            // Set after the SELECT has succeeded; from then on ParseStatement leaves the statement
            // as it is.
            executed_ = true;
            break;
        case StatementKind::Insert:
            if (!prepared_) SignalSqlError("No statement has been prepared");
            if (insertSource_ != nullptr) {
                ExecuteInsertSelect();
            } else {
                ExecuteInsertValues();
            }
            break;
        case StatementKind::Update:
            if (!prepared_) SignalSqlError("No statement has been prepared");
            ExecuteUpdate();
            break;
        case StatementKind::Delete:
            if (!prepared_) SignalSqlError("No statement has been prepared");
            ExecuteDelete();
            break;
        case StatementKind::None:
            SignalSqlError("No statement has been prepared");
    }
    const auto finished = statement_.Clock().MonotonicTicks();
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // Whole milliseconds become seconds: 1234 gives 1.234, and a run shorter than one millisecond
    // gives 0.
    const auto ticks = duration_cast<milliseconds>(finished - started).count();
    executionTime_ = ticks > 0 ? static_cast<double>(ticks) * 0.001 : 0;
    return result;
}

void TDataQuery::ExecuteDefinition() {
    DefinitionStatements definitions(statement_.Definer(), statement_.Database().directory,
                                     passwordHandler_);
    // Execute comes here only for the five kinds listed.
    switch (kind_) {
        case StatementKind::CreateTable:
            definitions.ExecuteCreateTable(*this);
            break;
        case StatementKind::AlterTable:
            definitions.ExecuteAlterTable(*this);
            break;
        case StatementKind::DropTable:
            definitions.ExecuteDropTable(*this);
            break;
        case StatementKind::CreateIndex:
            definitions.ExecuteCreateIndex(*this);
            break;
        case StatementKind::DropIndex:
            definitions.ExecuteDropIndex(*this);
            break;
        default:
            break;
    }
}

// ---- Source tables ----

void TDataQuery::OpenSources() {
    const QueryDatabase& database = statement_.Database();
    // The tables are opened in the order of sources_, and PlanExecution relies on equal positions
    // in both lists when it looks up the join type.
    sourceTables_.clear();
    for (const SourceTableName& name : sources_) {
        auto source = std::make_unique<TSourceTable>(name, database.directory);
        source->Open(*database.session, passwordHandler_, liveRequested_);
        sourceTables_.push_back(std::move(source));
    }
    // The database's language is the starting point, the first table's replaces it, and one given
    // in the statement goes before both. If the statement gives a language without a sort, the
    // sort stays the database's, not the first table's.
    languageId_ = database.languageId;
    sortId_ = database.sortId;
    if (!sourceTables_.empty() && !options_.languageGiven) {
        TDataCursor& first = sourceTables_.front()->Cursor();
        languageId_ = first.GetLanguageId();
        sortId_ = first.GetSortId();
    } else if (options_.languageGiven) {
        languageId_ = options_.languageId;
        if (options_.sortGiven) sortId_ = options_.sortId;
    }
    language_ = tablestore::TableLanguage::Find(languageId_, sortId_);
    // Built last, as it needs the language just found.
    columns_ = std::make_unique<SourceColumns>(language_);
}

TSourceTable* TDataQuery::FindSource(std::string_view correlationName) const {
    if (sourceTables_.empty()) return nullptr;
    // An unqualified name means the first table. Otherwise the first source with that correlation
    // name is taken, ASCII case aside.
    if (correlationName.empty()) return sourceTables_.front().get();
    for (const auto& source : sourceTables_)
        if (platform::EqualsIgnoringAsciiCase(source->CorrelationName(), correlationName))
            return source.get();
    return nullptr;
}

TSourceTable* TDataQuery::FindSourceColumn(std::string_view correlationName,
                                           std::string_view columnName, int& fieldNumber) const {
    fieldNumber = 0;
    // An empty name or "*" asks for the table alone: the source comes back with field number 0, so
    // callers that need a single field must test the number too.
    const bool all = columnName.empty() || columnName == "*";
    if (!correlationName.empty()) {
        TSourceTable* source = FindSource(correlationName);
        // An unknown qualifier finds nothing; the other tables are not searched in its place.
        if (source == nullptr) return nullptr;
        if (all) return source;
        fieldNumber = source->FieldNumberByName(columnName);
        return fieldNumber > 0 ? source : nullptr;
    }
    if (all) return FindSource({});
    // Without a qualifier the tables are searched in FROM order, so a column that two of them have
    // is taken from the earlier one.
    for (const auto& source : sourceTables_) {
        fieldNumber = source->FieldNumberByName(columnName);
        if (fieldNumber > 0) return source.get();
    }
    return nullptr;
}

bool TDataQuery::BindSourceColumn(TExpToken& column) const {
    int fieldNumber = 0;
    TSourceTable* source = FindSourceColumn(column.tableName, column.columnName, fieldNumber);
    // The second test refuses "*", which finds a table but no field.
    if (source == nullptr || fieldNumber == 0) return false;
    const tablestore::FieldDescriptor& field = source->Cursor().GetTableFieldDef(fieldNumber);
    column.fieldNumber = static_cast<std::uint16_t>(fieldNumber);
    column.resultType = static_cast<std::uint8_t>(field.type);
    column.resultSubtype = static_cast<std::uint8_t>(field.subtype);
    column.size = field.physicalSize;
    column.scale = static_cast<std::uint8_t>(field.scale);
    column.tableName = source->CorrelationName();
    // A plain pointer to the source, valid only until sourceTables_ is emptied; a tree used after
    // the sources are reopened has to be bound again.
    column.sqlPointer = source;
    return true;
}

void TDataQuery::CheckTree(TExpToken& tree, std::string_view context, bool boolean,
                           std::string_view notBooleanMessage) const {
    const tablestore::LanguageSettings& settings = FormatSettings();
    tablestore::TypeCheckSettings check;
    check.errorCode = tablestore::err::SqlError;
    check.context = context;
    check.booleanContext = boolean;
    // Column names met during the check are bound to this query's open tables, so the tree is
    // changed as well as checked.
    check.bindColumn = [this](TExpToken& column) { return BindSourceColumn(column); };
    check.formatSettings = &settings;
    tablestore::CheckExpressionTypes(check, nullptr, tree);
    // Tested after the check, because only then is the tree's result type known.
    if (boolean && tree.resultType != tablestore::exptype::Boolean)
        SignalSqlError(notBooleanMessage);
}

void TDataQuery::DropSourceFilters() {
    for (const auto& source : sourceTables_)
        if (source->Cursor().FilterCount() > 0) source->Cursor().DropFilter(nullptr);
}

void TDataQuery::InSourceOperations(const std::function<void()>& steps) {
    // The change check and the operation lock are then taken once per
    // statement rather than once per record read. A change by another user
    // runs the steps again from the start, on refreshed sources.
    int runs = 0;
    const std::function<void()> run = [&] {
        // The first run takes the sources as they are. A repeat drops the kept plan and its
        // filters and refreshes the cursors, so the steps must also reset whatever they gathered
        // themselves.
        if (runs++ > 0) {
            keptPlan_.reset();
            keptPlanReusable_ = false;
            DropSourceFilters();
            for (const auto& source : sourceTables_) source->Cursor().Refresh();
        }
        steps();
    };
    NestSourceOperations(run, 0);
}

void TDataQuery::NestSourceOperations(const std::function<void()>& steps, std::size_t from) {
    // Each level opens the operation of one source and the innermost runs the steps: for two
    // tables, the second's operation runs inside the first's, and the steps inside both. With no
    // tables the steps run directly.
    if (from >= sourceTables_.size()) {
        steps();
        return;
    }
    sourceTables_[from]->Cursor().RunInOperation([&] { NestSourceOperations(steps, from + 1); });
}

void TDataQuery::RequireWhereCorrelationNames(const TExpToken& node) const {
    // A node and the list members that follow it.
    for (const TExpToken* item = &node; item != nullptr; item = item->next.get()) {
        // Only qualified names are looked at; unqualified ones are left to the binding in
        // CheckTree.
        if (item->kind == tablestore::ExpKind::Column && !item->tableName.empty() &&
            FindSource(item->tableName) == nullptr)
            SignalSqlError("Table correlation name '" + item->tableName + "'" +
                           " referenced in WHERE clause is not defined in the FROM clause");
        for (const TExpToken* link : {item->first.get(), item->second.get(), item->third.get()})
            if (link != nullptr) RequireWhereCorrelationNames(*link);
    }
}

std::unique_ptr<JoinPlan> TDataQuery::PlanExecution(bool filtersOnly) {
    // Filters of an earlier plan would otherwise narrow the tables beneath the new one.
    DropSourceFilters();
    // Done before CheckTree, so that an unknown table name is reported as such and not as a column
    // that cannot be bound.
    if (where_) RequireWhereCorrelationNames(*where_);
    if (where_)
        CheckTree(*where_, "WHERE or JOIN clause", true,
                  "WHERE or JOIN clause must be a boolean expression");
    std::vector<TSourceTable*> sources;
    PlanSettings settings;
    settings.noJoinOptimize = flags_.noJoinOptimize;
    settings.filtersOnly = filtersOnly;
    // The lone COUNT(*) counts the records of the driving table's range.
    settings.keyLookups = !countShortcut_;
    for (std::size_t i = 0; i < sourceTables_.size(); ++i) {
        sources.push_back(sourceTables_[i].get());
        settings.leftJoined.push_back(i < sources_.size() &&
                                      sources_[i].join == JoinType::LeftOuter);
    }
    // The plan keeps pointers to the source tables and is given columns_, which is why
    // ReleasePrepared drops it before either of them.
    auto plan = std::make_unique<JoinPlan>(std::move(sources), *columns_);
    plan->Place(where_.get(), settings);
    return plan;
}

JoinPlan& TDataQuery::SelectPlan() {
    // A kept plan is used again only while its key is unchanged.
    if (keptPlan_ && keptPlanReusable_ && PlanKey() == keptPlanKey_) return *keptPlan_;
    keptPlan_.reset();
    keptPlanReusable_ = false;
    keptPlan_ = PlanExecution(false);
    keptPlanReusable_ = keptPlan_->Reusable();
    // Taken after the plan is placed, because the key holds each cursor's filter count and index
    // number, which placing the plan may change. A key taken earlier might then never match the
    // cursors' state on the next run.
    if (keptPlanReusable_) keptPlanKey_ = PlanKey();
    return *keptPlan_;
}

std::vector<std::uint64_t> TDataQuery::PlanKey() const {
    std::vector<std::uint64_t> key;
    // One entry for the count shortcut, one per parameter and four per table: two parameters and
    // two tables make 11.
    key.reserve(1 + static_cast<std::size_t>(statement_.ParameterCount()) +
                4 * sourceTables_.size());
    key.push_back(countShortcut_ ? 1 : 0);
    for (int i = 0; i < statement_.ParameterCount(); ++i) {
        const TExpToken& parameter = statement_.Parameter(i);
        // Packs a parameter's type, subtype, scale, NULL flag and size into one number, from bits
        // 0, 8, 16, 24 and 32. Type 1, subtype 0, scale 2, not NULL, size 4 gives 0x400020001. The
        // value itself is left out, so a new value of the same shape keeps the plan.
        key.push_back(
            std::uint64_t{parameter.resultType} | std::uint64_t{parameter.resultSubtype} << 8 |
            std::uint64_t{parameter.scale} << 16 | std::uint64_t{parameter.isNull ? 1U : 0U} << 24 |
            std::uint64_t{static_cast<std::uint32_t>(parameter.size)} << 32);
    }
    for (const auto& source : sourceTables_) {
        TDataCursor& cursor = source->Cursor();
        key.push_back(cursor.Table().LayoutVersion());
        key.push_back(static_cast<std::uint64_t>(cursor.Table().IndexFile().GetSecondaryCount()));
        // Going through 32 unsigned bits keeps a negative index number from spreading into the
        // upper half.
        key.push_back(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(cursor.GetIndexNumber())));
        key.push_back(static_cast<std::uint64_t>(cursor.FilterCount()));
    }
    return key;
}

const tablestore::LanguageSettings& TDataQuery::FormatSettings() const {
    // Falls back to the ANSI language while no language is set, so the settings can be asked for
    // before the sources are open.
    return (language_ != nullptr ? *language_ : tablestore::TableLanguage::Ansi()).Settings();
}

bool TDataQuery::RowPasses(const JoinPlan& plan) const {
    // A plan without row conditions lets its rows pass with nothing evaluated.
    return !plan.HasRowConditions() || plan.RowConditionsHold();
}

void TDataQuery::Progress(std::int32_t row, std::int32_t total, bool& stop) const {
    // Without a progress handler the stop flag stays as the caller set it.
    if (!progress_) return;
    // Rounded to the nearest percent: row 2 of 3 gives 67. A total of 0 is reported as 100, which
    // also avoids the division.
    const int percent =
        total > 0 ? static_cast<int>(std::lround(static_cast<double>(row) * 100.0 / total)) : 100;
    progress_(row, percent, stop);
}

}  // namespace lks::sql

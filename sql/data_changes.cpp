// INSERT, UPDATE and DELETE: one target table, changed in a transaction of
// its directory that the statement commits every COMMIT INTERVAL rows.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/scope_guard.h"
#include "sql/data_query.h"
#include "sql/join_plan.h"
#include "sql/query_statement.h"
#include "sql/result_values.h"
#include "sql/source_columns.h"
#include "sql/source_table.h"
#include "sql/sql_error.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_file.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/field_convert.h"
#include "tablestore/key_encoding.h"
#include "tablestore/table_language.h"

namespace lks::sql {

using tablestore::ExpKind;
using tablestore::ExpTokenPtr;
using tablestore::FieldDescriptor;
using tablestore::FieldType;
using tablestore::TDataCursor;
namespace exptype = tablestore::exptype;

namespace {

// Field numbers start at 1, so the loop runs up to and including the field count.
bool HasAutoIncrement(const TDataCursor& cursor) {
    for (int n = 1; n <= cursor.GetFieldCount(); ++n)
        if (cursor.GetTableFieldDef(n).IsAutoIncrement()) return true;
    return false;
}

}  // namespace

// ---- Prepare ----

void TDataQuery::PrepareChange() {
    // The target is the first source table, so the sources are opened before anything else. A
    // DELETE has no columns or values and is done early. For the others the order matters: the
    // values of an INSERT from a SELECT must exist before ResolveTargetColumns compares the
    // counts, and CheckUpdateValues relies on those counts being equal when it indexes both lists
    // together.
    OpenSources();
    TDataCursor& target = sourceTables_.front()->Cursor();
    if (kind_ == StatementKind::Insert && !target.GetNoPrimaryIndex()) target.SetIndexNumber(0);
    if (kind_ == StatementKind::Delete) return;
    if (insertSource_ != nullptr) MakeInsertSelectValues();
    ResolveTargetColumns(kind_ == StatementKind::Insert);
    CheckUpdateValues();
}

void TDataQuery::MakeInsertSelectValues() {
    // Emptied first, because a second preparation would otherwise append the same columns again.
    values_.clear();
    for (const TResultField& column : insertSource_->ResultColumns()) {
        TUpdateValue value;
        value.expression = tablestore::AllocToken();
        // One column token is made per result column of the inner SELECT, already bound by field
        // number and type. ExecuteInsertSelect uses these tokens as patterns and fills a copy of
        // each from every row.
        value.expression->kind = ExpKind::Column;
        value.expression->columnName = column.name;
        value.expression->text = column.name;
        value.expression->fieldNumber = static_cast<std::uint16_t>(column.resultNumber);
        value.expression->tableName = column.qualifier;
        value.expression->resultType = column.type;
        value.expression->resultSubtype = column.subtype;
        value.expression->size = column.size;
        value.expression->scale = column.scale;
        // This text serves the error messages, which quote the value a column could not take.
        value.text = column.expressionText.empty() ? column.name : column.expressionText;
        values_.push_back(std::move(value));
    }
}

void TDataQuery::ResolveTargetColumns(bool isInsert) {
    TSourceTable& target = *sourceTables_.front();
    // After this method targetFields_[i] is the field that values_[i] goes to, and the rest of the
    // code depends on that pairing.
    targetFields_.clear();
    for (const TUpdateField& column : targetColumns_) {
        // In an INSERT a "*" stands for the whole table: with five fields it adds 1 to 5, in table
        // order.
        if (isInsert && column.columnName == "*") {
            for (int n = 1; n <= target.Cursor().GetFieldCount(); ++n) targetFields_.push_back(n);
            continue;
        }
        int field = 0;
        // Outside an INSERT a "*" finds no source and ends in the error below. The test for field
        // 0 also catches an empty column name, for which FindSourceColumn gives back a table
        // without a field.
        TSourceTable* source = column.columnName == "*"
                                   ? nullptr
                                   : FindSourceColumn(column.qualifier, column.columnName, field);
        if (source == nullptr || field == 0) {
            SignalSqlError("Invalid column name '" + column.columnName + "'" +
                           " or table correlation name " + "'" + column.qualifier + "'" +
                           " specified in table columns");
        }
        targetFields_.push_back(field);
    }
    // Compared only after "*" has been expanded, so that it counts as the number of fields it
    // stands for.
    if (targetFields_.size() != values_.size())
        SignalSqlError("The number of values must match the number of table columns");
}

void TDataQuery::CheckUpdateValues() {
    const TDataCursor& target = sourceTables_.front()->Cursor();
    const tablestore::LanguageSettings& settings = FormatSettings();
    // Constants that cannot fit their column are refused here, before a row is touched. Other
    // expressions get their types from CheckTree and are tested against the column when
    // SetTargetColumn writes them.
    for (std::size_t i = 0; i < values_.size(); ++i) {
        TUpdateValue& value = values_[i];
        const FieldDescriptor& field = target.GetTableFieldDef(targetFields_[i]);
        const auto type = static_cast<std::uint8_t>(field.type);
        // Values taken from a SELECT skip this check: their tokens belong to the inner query's
        // result, while CheckTree would bind the names to this query's own table.
        if (insertSource_ == nullptr) CheckTree(*value.expression, "update values", false, {});
        const TExpToken& node = *value.expression;
        // NULL fits here whatever the column's type, and a constant of the column's own type needs
        // no further test.
        if (!tablestore::IsPlainConstant(&node) || node.isNull || node.resultType == type) continue;
        const bool moment = field.type == FieldType::Date || field.type == FieldType::Time ||
                            field.type == FieldType::Timestamp;
        if (moment && node.resultType == exptype::String) {
            std::array<std::uint8_t, 512> buffer{};
            const std::string_view text = node.StringValue();
            std::copy(text.begin(), text.end(), buffer.begin());
            // The conversion is a trial: the converted bytes are dropped, and the constant stays a
            // string until SetTargetColumn writes it. The length includes a closing zero byte, so
            // a text of 10 characters is passed as 11.
            if (!tablestore::ConvertFieldValue(FieldType::String, static_cast<int>(text.size()) + 1,
                                               buffer, field.scale, field.size, field.type,
                                               settings)) {
                SignalSqlError("Date, time, or timestamp expression expected, instead found '" +
                               std::string(text) + "'" + " in update values");
            }
            continue;
        }
        // The types fit if the column and the constant could be compared with "=".
        if (!tablestore::OperandTypesCompatible(tablestore::ExpOp::Equal, type,
                                                static_cast<std::uint8_t>(field.subtype),
                                                node.resultSubtype, node.resultType)) {
            SignalSqlError("Type mismatch between column '" + field.name + "'" + " and constant '" +
                           value.text + "'" + " in update values");
        }
    }
}

// ---- Execute ----

void TDataQuery::SetTargetColumn(std::size_t column, const TExpToken& value, bool isUpdate) {
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    const int field = targetFields_[column];
    // An UPDATE opens the old BLOB for writing and cuts it to length 0 before the new value goes
    // in, so that a shorter value does not keep the tail of a longer one. An INSERT starts from a
    // record of defaults and needs neither step. The BLOB stays open until the caller's guard runs
    // CloseTargetBlobs.
    if (isUpdate && cursor.GetTableFieldDef(field).type == FieldType::Blob && !value.isNull) {
        if (int code = cursor.OpenBlob(field, target.Record(), false, true,
                                       TDataCursor::BlobAccess::Write);
            code != 0)
            tablestore::SignalEngineError(static_cast<tablestore::EngineErrorCode>(code),
                                          cursor.TableName());
        if (int code = cursor.TruncateBlob(field, target.Record(), true, 0); code != 0)
            tablestore::SignalEngineError(static_cast<tablestore::EngineErrorCode>(code),
                                          cursor.TableName());
    }
    if (!WriteFieldToken(cursor, field, target.Record(), value, FormatSettings())) {
        SignalSqlError("Type mismatch between column " + cursor.GetTableFieldDef(field).name +
                       " and constant value " + values_[column].text +
                       (isUpdate ? " in UPDATE statement" : " in INSERT statement"));
    }
}

void TDataQuery::CloseTargetBlobs() {
    // Called from guards, so it runs after a failed write as well as after a good one. It closes
    // the target BLOB fields without asking which of them were opened.
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    for (int field : targetFields_)
        if (cursor.GetTableFieldDef(field).type == FieldType::Blob)
            cursor.CloseBlob(field, target.Record(), false, true);
}

void TDataQuery::ExecuteInsertValues() {
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    DropSourceFilters();
    if (HasAutoIncrement(cursor)) cursor.SetKeepAutoIncValues(options_.noAutoInc);
    // Defaults come first: a field the statement does not name keeps its default, and a named one
    // is overwritten below.
    cursor.InitRecordDefaults(target.Record());
    const platform::Finally closeBlobs([&] { CloseTargetBlobs(); });
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const ExpTokenPtr value = columns_->Evaluate(*values_[i].expression);
        SetTargetColumn(i, *value, false);
    }
    // The BLOBs are still open at this point; the guard closes them when the method is left, after
    // the insert or when an evaluation fails.
    cursor.InsertRecord(target.Record());
    rowsAffected_ = 1;
}

std::int32_t TDataQuery::DefaultCommitInterval() const {
    // The interval shrinks as records grow: 100 bytes give 262140 / 100 = 2621 rows, while 20
    // bytes would give 13107 and are held to 8191. The lower bound of 1 prevents a division by
    // zero. A record larger than 262140 bytes gives 0, which RunBulkChange takes as no
    // intermediate commits.
    const std::int32_t size =
        std::max<std::int32_t>(1, sourceTables_.front()->Cursor().GetRecordSize());
    return std::min<std::int32_t>(262140 / size, 8191);
}

void TDataQuery::RunBulkChange(
    const std::function<bool(const std::function<void()>& counted)>& walk) {
    // The walk changes the rows, calls counted() after each changed row and returns true if it was
    // stopped. A transaction is started, committed and rolled back here only when none was open;
    // one opened by the caller stays open for the caller to end.
    TSourceTable& target = *sourceTables_.front();
    tablestore::TDataDirectory& directory = target.Directory();
    const bool owned = !directory.InTransaction();
    commitInterval_ =
        options_.commitIntervalGiven ? options_.commitInterval : DefaultCommitInterval();
    // Within the caller's transaction, intermediate commits are made only if the statement gave an
    // interval itself.
    const bool intermediate = owned || options_.commitIntervalGiven;
    // ChangeQualifyingRecords reads this to end its batches at the commits; 0 means there are
    // none.
    bulkCommitEvery_ = intermediate ? std::max(commitInterval_, 0) : 0;
    if (owned) directory.StartTransaction();
    std::int32_t count = 0;
    std::int32_t committed = 0;
    const auto counted = [&] {
        ++count;
        // With an interval of 500 and 1200 rows, commits fall after rows 500 and 1000, and the
        // last 200 wait for the final commit. A failure at row 1100 then reports 1000 rows, the
        // last committed count.
        if (intermediate && commitInterval_ > 0 && count % commitInterval_ == 0) {
            directory.Commit(false);
            target.Cursor().SaveChangeCounters();
            committed = count;
        }
        if (!owned) rowsAffected_ = count;
    };
    bool stopped = false;
    try {
        stopped = walk(counted);
    } catch (...) {
        if (owned) {
            try {
                directory.Rollback();
            } catch (const tablestore::ELksEngineError&) {
                // The first failure is the one reported.
            }
        }
        rowsAffected_ = committed;
        throw;
    }
    // In the caller's transaction a stopped statement leaves its changes pending there, so the
    // full count is reported whether it was stopped or not.
    if (!owned) {
        rowsAffected_ = count;
        return;
    }
    if (stopped) {
        // A stopped statement keeps nothing it has not committed yet.
        directory.Rollback();
        rowsAffected_ = committed;
        return;
    }
    // Takes in the rows changed since the last intermediate commit.
    directory.Commit(true);
    rowsAffected_ = count;
}

void TDataQuery::ExecuteInsertSelect() {
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    DropSourceFilters();
    if (HasAutoIncrement(cursor)) cursor.SetKeepAutoIncValues(options_.noAutoInc);
    // The inner SELECT must have been executed by now, since its result cursor is used without a
    // test.
    TDataCursor& source = *insertSource_->ResultCursor();
    std::vector<std::uint8_t> row(source.GetRecordSize());
    const std::int32_t total = source.GetRecordCount();
    RunBulkChange([&](const std::function<void()>& counted) {
        bool stop = false;
        std::int32_t i = 0;
        source.First();
        while (source.GetNextRecord(row) == 0) {
            ++i;
            Progress(i, total, stop);
            // Tested before the row is built, so the row at which the user stops is not inserted.
            if (stop) break;
            cursor.InitRecordDefaults(target.Record());
            // The BLOB buffers the row opened close with it, written or not.
            const platform::Finally closeBlobs([&] { CloseTargetBlobs(); });
            for (std::size_t c = 0; c < values_.size(); ++c) {
                // Each row works on a copy. The fetch needs a column token to know its field, and
                // the copy is then made a constant holding the value; doing that to the pattern
                // itself would spoil it for the next row.
                ExpTokenPtr value = tablestore::AllocToken();
                value->Assign(*values_[c].expression);
                source.FetchColumnValue(row, *value);
                value->kind = ExpKind::Constant;
                SetTargetColumn(c, *value, false);
            }
            cursor.InsertRecord(target.Record(), false);
            counted();
        }
        // If the rows read differ from the count taken at the start, a last call reports 100
        // percent: 180 rows of an expected 200 would otherwise end at 90. A stop requested in this
        // call still counts as a stop.
        if (i != total && !stop) Progress(total, total, stop);
        return stop;
    });
}

void TDataQuery::ChangeQualifyingRecords(const std::function<void()>& change,
                                         const BatchChange& batch) {
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    // The qualifying records first: changing them moves them in and out of the filters.
    std::vector<std::uint32_t> records;
    InSourceOperations([&] {
        // InSourceOperations may run these steps again from the start; without the clearing,
        // records found by the first run would be listed twice.
        records.clear();
        std::unique_ptr<JoinPlan> plan = PlanExecution(true);
        // Read through its filters alone, the table's qualifying records are
        // the ones its cursor shows: no record need be read to find them.
        if (plan->ReadsOneTableThroughFilters()) {
            // An empty optional means the cursor cannot tell, and the rows are then walked through
            // the plan as usual.
            if (std::optional<std::vector<std::uint32_t>> shown = cursor.VisibleRecords()) {
                records = std::move(*shown);
                return;
            }
        }
        for (bool more = plan->FirstRow(); more; more = plan->NextRow())
            if (RowPasses(*plan)) records.push_back(cursor.CurrentPhysicalRecord());
    });
    // Only now, since the collection above reads through these filters; the changes below must
    // reach listed records whether or not they would still pass.
    DropSourceFilters();
    // In file order: each record lock then comes first among the table's
    // locks, where the system finds its place at once, and the records are
    // read and written front to back.
    std::sort(records.begin(), records.end());
    const auto total = static_cast<std::int32_t>(records.size());
    RunBulkChange([&](const std::function<void()>& counted) {
        // The listed records are locked together before the first change. The guard releases just
        // those LockRecords returned, and does so on failure too.
        const std::vector<std::uint32_t> locked = cursor.LockRecords(records);
        const platform::Finally release([&] {
            try {
                cursor.ReleaseRecords(locked);
            } catch (const tablestore::ELksEngineError&) {
                // The first failure is the one reported.
            }
        });
        bool stop = false;
        std::int32_t i = 0;
        // An UPDATE passes no batch function and goes record by record, as does a DELETE on a
        // cursor that does not delete in batches.
        if (batch && cursor.DeletesInBatches()) {
            // Batches whose records a table's cache holds, up to 16,384 of
            // them, cut at the intermediate commits.
            const std::size_t batchRecords = std::clamp<std::size_t>(
                tablestore::TDataFile::kTableCacheBytes /
                    static_cast<std::size_t>(std::max<std::int32_t>(cursor.GetRecordSize(), 1)),
                1, 16384);
            std::size_t done = 0;
            std::size_t changed = 0;
            while (done < records.size() && !stop) {
                std::size_t room = batchRecords;
                if (bulkCommitEvery_ > 0) {
                    const auto every = static_cast<std::size_t>(bulkCommitEvery_);
                    // A batch must not run past a commit, or records beyond the interval would
                    // already be changed when counted() commits. With an interval of 1000 and 990
                    // records changed, there is room for 10.
                    room = std::min(room, every - changed % every);
                }
                std::size_t end = done;
                while (end < records.size() && end - done < room) {
                    // Progress is reported per record before the batch runs. On a stop the batch
                    // holds only the records before that point, possibly none, and the outer loop
                    // then ends.
                    Progress(++i, total, stop);
                    if (stop) break;
                    ++end;
                }
                const std::size_t count = batch(std::span(records).subspan(done, end - done));
                // Only records the batch really changed are counted, one by one, so that the
                // commit falls at its exact multiple.
                for (std::size_t k = 0; k < count; ++k) counted();
                changed += count;
                // Moves past the whole batch, not by the count, so records the batch passed over
                // are not tried again.
                done = end;
            }
            return stop;
        }
        // Each record reaches the processor's cache before it is read.
        const tablestore::TDataFile& data = cursor.Table().DataFile();
        for (std::size_t k = 0; k < records.size(); ++k) {
            const std::uint32_t record = records[k];
            data.PrefetchAhead(records, k);
            ++i;
            Progress(i, total, stop);
            if (stop) break;
            std::array<std::uint8_t, 4> key{};
            // Records are sought by their number, encoded as a 4-byte key.
            tablestore::EncodeInt32Key(static_cast<std::int32_t>(record), key.data());
            // A record that is not found or cannot be read any more is passed over without being
            // counted.
            if (!cursor.GotoKey(key) || !target.ReadCurrent()) continue;
            change();
            counted();
        }
        return stop;
    });
}

void TDataQuery::ExecuteUpdate() {
    TSourceTable& target = *sourceTables_.front();
    TDataCursor& cursor = target.Cursor();
    if (HasAutoIncrement(cursor)) cursor.SetKeepAutoIncValues(options_.noAutoInc);
    ChangeQualifyingRecords([&] {
        cursor.LockRecord(0);
        // Noted before the change, so that the guard unlocks this record wherever the cursor
        // stands later.
        const std::uint32_t record = cursor.CurrentPhysicalRecord();
        bool modified = false;
        // Unlocks only when the change did not go through. Being declared before the BLOB guard it
        // runs after it, so the BLOBs are closed while the record is still locked.
        const platform::Finally unlock([&] {
            if (modified) return;
            try {
                cursor.UnlockRecord(record);
            } catch (const tablestore::ELksEngineError&) {
                // The first failure is the one reported.
            }
        });
        // Values read the record as it was.
        std::vector<ExpTokenPtr> values;
        // All values are computed before the first column is written. Setting A to B and B to A in
        // a record with 1 and 2 therefore gives 2 and 1; writing as they are computed would give 2
        // and 2.
        values.reserve(values_.size());
        for (const TUpdateValue& value : values_)
            values.push_back(columns_->Evaluate(*value.expression));
        // The BLOB buffers the row opened close with it, written or not.
        const platform::Finally closeBlobs([&] { CloseTargetBlobs(); });
        for (std::size_t c = 0; c < values.size(); ++c) SetTargetColumn(c, *values[c], true);
        cursor.ModifyRecord(target.Record(), true, false);
        // Reached only if ModifyRecord did not throw; after a failure the flag stays false and the
        // guard unlocks.
        modified = true;
    });
}

void TDataQuery::ExecuteDelete() {
    TSourceTable& target = *sourceTables_.front();
    // Both forms are handed over, and ChangeQualifyingRecords picks one by what the cursor
    // supports. The batch form returns how many records it deleted, which becomes the row count.
    ChangeQualifyingRecords([&] { target.Cursor().DeleteRecord(target.Record(), false); },
                            [&](std::span<const std::uint32_t> records) {
                                return target.Cursor().DeleteRecords(records);
                            });
}

}  // namespace lks::sql

/*
 * Works on the files of a closed table component through a temporary cursor. Each operation builds
 * a ClosedTableCursor, which flags the component, locks the session and gives the cursor the
 * table's name, read-only state and password handler; the destructor takes these steps back in
 * reverse order. Opening the cursor is left to the operation: repairing and reading the version
 * use it unopened, the others call Open first.
 */
#include "addresses/closed_table_work.h"

#include "platform/dataset_error.h"
#include "platform/file_case.h"
#include "platform/scope_guard.h"
#include "tabledb/session.h"

namespace lks::addresses {

namespace fs = std::filesystem;
using tabledb::DBFlag;

ClosedTableCursor::ClosedTableCursor(tabledb::TLksTable& table, bool exclusive) : table_(table) {
    // Set outside the try block: if this throws, there is nothing yet to take back.
    table_.SetDBFlag(DBFlag::ClosedTableWork, true);
    try {
        session_ = &table_.Database()->Session();
        session_->LockSession();
        cursor_ = std::make_unique<tablestore::TDataCursor>(*table_.Database()->Handle());
        cursor_->SetTableName(table_.TableName());
        cursor_->SetExclusive(exclusive);
        cursor_->SetReadOnly(table_.ReadOnly());
        // The handler captures the session pointer instead of this, so it does not depend on the
        // ClosedTableCursor object.
        tabledb::TLksSession* session = session_;
        cursor_->SetPasswordHandler(
            [session] { return tabledb::SessionPasswordHandler(*session); });
    } catch (...) {
        // A constructor that throws gets no destructor call, so the steps made so far are undone
        // here. A null session_ means that the lock was never reached.
        cursor_.reset();
        if (session_ != nullptr) session_->UnlockSession();
        table_.SetDBFlag(DBFlag::ClosedTableWork, false);
        throw;
    }
}

ClosedTableCursor::~ClosedTableCursor() {
    // An exception leaving a destructor would end the program, so a failed close is swallowed and
    // the remaining steps still run.
    try {
        if (cursor_->IsOpen()) cursor_->Close();
    } catch (...) {
        // Freed all the same.
    }
    // The cursor is destroyed while the session is still locked; the unlocking has to stay after
    // it.
    cursor_.reset();
    session_->UnlockSession();
    try {
        table_.SetDBFlag(DBFlag::ClosedTableWork, false);
    } catch (...) {
        // Released as far as it goes.
    }
}

void WithEngineSession(const std::function<void(tablestore::TDataSession&)>& work) {
    tabledb::TLksSession& session = tabledb::Session();
    session.LockSession();
    const platform::Finally unlock([&session] { session.UnlockSession(); });
    work(session.GetHandle());
}

fs::path TableFileName(const tabledb::TLksTable& table) {
    return fs::path(table.DatabaseName()) / table.TableName();
}

fs::path CompanionFile(const fs::path& tableFile, std::string_view extension) {
    return platform::ResolveFileCase(fs::path(tableFile).replace_extension(extension));
}

std::string TableVersionText(tabledb::TLksTable& table) {
    try {
        // Built inside the try block, so a failure to make the cursor also gives "Error".
        ClosedTableCursor work(table, false);
        return work.Cursor().GetVersionText();
    } catch (...) {
        return "Error";
    }
}

void RepairClosedTable(tabledb::TLksTable& table, const PercentProgress& progress) {
    ClosedTableCursor work(table, true);
    // The handler keeps a reference to the caller's progress function. That holds because the
    // cursor is destroyed before this function returns.
    if (progress)
        work.Cursor().SetRepairProgressHandler(
            [&progress](std::int32_t, int percent) { progress(percent); });
    work.Cursor().RepairTable(false, true);
}

void AddClosedTableIndex(tabledb::TLksTable& table, std::string_view name,
                         std::string_view fields) {
    ClosedTableCursor work(table, true);
    tablestore::TDataCursor& cursor = work.Cursor();
    cursor.Open();
    tablestore::IndexDescriptor index;
    index.name = std::string(name);
    index.caseInsensitive = true;
    std::size_t slot = 0;
    // Takes one name per pass: "LAST;FIRST" yields LAST and leaves FIRST, then finds no separator
    // and leaves an empty list, which ends the loop. A trailing ";" adds no empty field. The slot
    // test keeps the writes inside fieldNumbers.
    while (!fields.empty() && slot < index.fieldNumbers.size()) {
        const std::size_t cut = fields.find(';');
        const std::string_view field = fields.substr(0, cut);
        fields = cut == std::string_view::npos ? std::string_view{} : fields.substr(cut + 1);
        const tablestore::FieldDescriptor* def = cursor.FindFieldDef(field);
        // This call must not return, since def is dereferenced next. An unknown name thus ends the
        // work before any index is added.
        if (def == nullptr) platform::DatabaseError("Field '" + std::string(field) + "' not found");
        index.fieldNumbers[slot++] = static_cast<std::uint16_t>(def->number);
    }
    index.fieldCount = static_cast<std::uint8_t>(slot);
    cursor.AddSecondaryIndex(index);
}

void DeleteClosedTableIndex(tabledb::TLksTable& table, std::string_view name) {
    ClosedTableCursor work(table, true);
    work.Cursor().Open();
    work.Cursor().DeleteIndex(name, false);
}

void EmptyClosedTable(tabledb::TLksTable& table) {
    ClosedTableCursor work(table, true);
    work.Cursor().Open();
    work.Cursor().EmptyTable();
}

void CopyClosedTable(tabledb::TLksTable& table, const fs::path& newFile) {
    ClosedTableCursor work(table, false);
    work.Cursor().Open();
    work.Cursor().CopyTable(newFile.string(), true);
}

}  // namespace lks::addresses

/*
 * Carries out the operations that cover a whole address table: saving, copying, deleting or
 * changing tagged records, reporting, rearranging and importing. `address` is the open table being
 * worked on; `spare` is a second table object, opened on a target only while records are copied
 * into it. Walks that switch the index first save the order or place in a scope object declared
 * after the BulkRun, so its destructor runs before the run ends, also on an exception. Export
 * calls are handed straight to the import and export forms.
 */
#include "addresses/table_operations.h"

#include "addresses/address_dbi.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/date_field_check.h"
#include "addresses/table_backup.h"
#include "addresses/table_backup_commands.h"
#include "addresses/table_position.h"
#include "addresses/zip_report.h"
#include "dataset/field.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/private_folder.h"
#include "platform/scope_guard.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace lks::addresses {

namespace fs = std::filesystem;
using platform::DialogResult;
using platform::MessageKind;
using platform::MessageRequest;
using tabledb::TLksTable;

namespace {

constexpr std::string_view kTagField = "TAG";
// Long loops let the window process its messages once per this many records: a walk over 250
// records does so at 100 and at 200.
constexpr int kMessagesEvery = 100;

// For a walk that changes the table's order: the pending edit posted first, the order
// restored and the first record current when the walk ends, also by an exception.
class OrderKeptScope {
  public:
    // The order is saved in the initializer list, before CheckBrowseMode runs. If that call
    // throws, this class's destructor does not run, only that of SavedOrder, and the exception
    // reaches the caller before any record is walked.
    explicit OrderKeptScope(TLksTable& table) : table_(table), order_(table) {
        table.CheckBrowseMode();
    }
    // The order goes back before First is called, since the first record depends on the index in
    // force. First is skipped for a table that is closed by then.
    ~OrderKeptScope() {
        order_.Restore();
        if (table_.Active()) table_.First();
    }
    OrderKeptScope(const OrderKeptScope&) = delete;
    OrderKeptScope& operator=(const OrderKeptScope&) = delete;

  private:
    TLksTable& table_;
    SavedOrder order_;
};

// Whether the file name is the table's, letter case as the file system takes it.
bool IsTable(const TLksTable& table, const fs::path& fileName) {
    return SameTableFile(ExistingTableFile(fileName), ExistingTableFile(TableFileName(table)));
}

// Compares names only, not types or sizes. CopyRecordFields pairs fields by position, so
// CopyRecordsToSpare makes this check before it copies the first record.
bool SameFieldNames(const TLksTable& a, const TLksTable& b) {
    return a.GetFieldNames() == b.GetFieldNames();
}

// The table `name` opened exclusively; nothing when it is not a table the engine can open at
// all (a damaged file may be replaced). Throws when someone has it open.
std::unique_ptr<TLksTable> HoldExclusively(const fs::path& name) {
    // The returned object is the lock itself: the table stays held until the pointer is destroyed,
    // so the caller has to keep it alive for the whole replacement.
    auto held = std::make_unique<TLksTable>();
    held->SetTableName(name.string());
    held->SetExclusive(true);
    try {
        held->Open();
        return held;
    } catch (const std::exception&) {
        // In use, or not a table at all: a shared open tells which.
    }
    TLksTable shared;
    shared.SetTableName(name.string());
    try {
        shared.Open();
    } catch (const std::exception&) {
        return nullptr;
    }
    throw std::runtime_error(name.string() + " is open elsewhere: close it there, then try again.");
}

}  // namespace

// Pairs fields by index and stops at the shorter table: with 12 fields in `from` and 10 in `to`,
// the last two are not copied. It neither starts nor posts a record; CopyRecordsToSpare wraps it
// in Append and Post.
void CopyRecordFields(const TLksTable& from, TLksTable& to) {
    const int count = std::min(from.FieldCount(), to.FieldCount());
    for (int i = 0; i < count; ++i) to.Fields(i).SetAsVariant(from.Fields(i).AsVariant());
}

// Takes one of two routes. If plain files of that name exist, the copy is built in a private
// folder, its records are counted, and only then are the old files swapped out. If nothing is
// there, or something that is not a plain file, the table is copied straight to the name. Failure
// is always an exception, never a return value.
void CopyWholeTable(TLksTable& table, const fs::path& name) {
    // Only plain files are replaced by a rename: the engine answers for anything else there.
    const std::array<fs::path, 3> targets = TableFilesOf(name);
    bool plain = true;
    bool empty = true;
    for (const fs::path& file : targets) {
        std::error_code error;
        // symlink_status looks at the link and not at what it points to, so a link to an ordinary
        // file counts as not plain and rules out the swap.
        const fs::file_status status = fs::symlink_status(file, error);
        if (!fs::exists(status)) continue;
        empty = false;
        if (!fs::is_regular_file(status)) plain = false;
    }
    try {
        // Taken before the copy, so that the count read back from the finished copy can be checked
        // against it.
        const std::int32_t expected = table.Handle()->GetTableRecordCount();
        std::optional<platform::PrivateFolder> work;
        // Made in the target's own folder, because the swap works by rename and a rename cannot
        // cross file systems.
        if (!empty && plain) work.emplace(name.parent_path(), ".~lks-save-");
        // The copy keeps the target's file name inside the private folder, so its data, index and
        // BLOB files already carry their final names when they are moved.
        const fs::path copy = work ? work->File(name.filename().string()) : name;
        table.CopyTable(copy.string());
        if (CountTableRecords(copy) != expected)
            throw std::runtime_error(name.string() + " was not saved");
        if (work) {
            // Nobody may have the table open while its files are replaced: they would go on
            // writing to files that are gone. Held exclusively, nobody can open it meanwhile.
            const std::unique_ptr<TLksTable> held = HoldExclusively(name);
            std::array<fs::path, 3> made = TableFilesOf(copy);
            // An empty path is how PutTableFilesInPlace is told that the new table lacks that
            // file. A copy without a BLOB file thus also removes the target's old BLOB instead of
            // leaving it beside data it does not belong to.
            for (fs::path& file : made)
                if (std::error_code error; !fs::is_regular_file(file, error)) file.clear();
            if (!PutTableFilesInPlace(made, targets, *work))
                throw std::runtime_error(name.string() + " was not saved");
        }
    } catch (...) {
        // Files of a failed new table go; nothing that was there before is touched.
        if (empty) DeleteTableFiles(name);
        throw;
    }
}

// Only the exact kTagged text counts; any other content of the field leaves the record untagged.
bool IsTagged(const TLksTable& table) {
    return table.FieldByName(kTagField).AsString() == kTagged;
}

void TableOperations::Tell(std::string text) {
    context_.dialogs.ShowMessage(
        MessageRequest(MessageKind::Plain, platform::Buttons::Ok, std::move(text)));
}

// Whatever extension was given is replaced, so "list.txt" and "list" both become "list.DAT", and
// the question is asked about that final name. An empty path means the user said No; callers must
// test for it and use the returned name, not their own.
fs::path TableOperations::ConfirmTarget(const fs::path& target) {
    fs::path name = target;
    name.replace_extension(".DAT");
    if (TableFileExists(name)) {
        const DialogResult answer = context_.dialogs.ShowMessage(
            MessageRequest(MessageKind::Error, platform::Buttons::YesNo,
                           "Do you want to overwrite " + name.string() + "?", "File Exists!"));
        if (answer != DialogResult::Yes) return {};
    }
    return name;
}

void TableOperations::SaveTableAs(const fs::path& target) {
    TLksTable& address = context_.address;
    context_.progress.ProcessMessages();
    const fs::path name = ConfirmTarget(target);
    if (name.empty()) return;
    // Saving onto the open table itself must not reach CopyWholeTable, which would try to replace
    // the very files it is reading.
    if (IsTable(address, name)) {
        Tell(name.string() + " saved");
        return;
    }
    bool complete = false;
    {
        // The block ends the run before the result is shown, so the message does not appear in the
        // middle of bulk work.
        BulkRun run(context_.state, context_.progress, {&address});
        address.CheckBrowseMode();
        try {
            CopyWholeTable(address, name);
            complete = true;
        } catch (const std::exception&) {
            complete = false;
        }
    }
    Tell(name.string() + (complete ? " saved" : " was not saved"));
}

// Copies in the order the address table has at the time and returns the number of records posted,
// which CopyIntoTable compares with the growth of the target. It leaves `address` at the end, so
// the caller has to restore the position.
int TableOperations::CopyRecordsToSpare(Selection selection) {
    TLksTable& address = context_.address;
    TLksTable& spare = context_.spare;
    if (!SameFieldNames(address, spare)) throw NotAnAddressTable(spare.TableName());
    int copied = 0;
    int walked = 0;
    address.First();
    while (!address.Eof()) {
        // The configuration record belongs to this table, not to the one copied into.
        if (!IsConfigRecord(address) && (selection == Selection::All || IsTagged(address))) {
            spare.Append();
            CopyRecordFields(address, spare);
            // The tag is a mark for this selection, so the copy arrives untagged while the source
            // record keeps its tag.
            if (selection == Selection::Tagged) spare.FieldByName(kTagField).SetAsString("");
            spare.Post();
            ++copied;
        }
        // Counts every record walked past, not just the copied ones, so messages are still
        // processed when few records are tagged.
        if (++walked % kMessagesEvery == 0) context_.progress.ProcessMessages();
        address.Next();
    }
    return copied;
}

// Opens `spare` on the target, copies, and checks the result by count. Whatever happens, `spare`
// is closed and the address table's position restored; errors go on to the caller, which words the
// message.
void TableOperations::CopyIntoTable(const fs::path& target, std::string_view index,
                                    Selection selection) {
    TLksTable& address = context_.address;
    TLksTable& spare = context_.spare;
    address.CheckBrowseMode();
    // Saved after CheckBrowseMode, so a pending edit is settled before the position is noted.
    SavedPosition position(address);
    const platform::Finally back([&] {
        CloseShared(spare);
        position.Restore();
    });
    spare.Close();
    spare.SetTableName(target.string());
    spare.SetIndexName(index);
    OpenForAppending(spare);
    try {
        const int before = spare.RecordCount();
        const int copied = CopyRecordsToSpare(selection);
        // A target that held 40 records and received 3 must now report 43; any other number is
        // treated as a failure.
        if (spare.RecordCount() != before + copied) throw std::runtime_error("records were lost");
    } catch (...) {
        // A failure between Append and Post leaves an unfinished record. This handler runs before
        // `back` does, so the record is cancelled while `spare` is still open.
        if (spare.Active() && spare.State() != dataset::DataSetState::Browse) spare.Cancel();
        throw;
    }
}

// Makes an empty table first and then appends the tagged records to it. Each stage has its own
// error text, and an empty `result` after the first means that the table was made. Errors end in
// the message and are not thrown on.
void TableOperations::SaveTaggedToNewTable(const fs::path& target) {
    TLksTable& address = context_.address;
    const fs::path name = ConfirmTarget(target);
    if (name.empty()) return;
    std::string result;
    {
        BulkRun run(context_.state, context_.progress, {&address});
        context_.spare.Close();
        try {
            MakeAddressTable(name);
        } catch (const std::exception&) {
            result = kErrorMakingNewTable;
        }
        if (result.empty()) {
            try {
                CopyIntoTable(name, "", Selection::Tagged);
                result = "Tagged Records saved to :" + name.string();
            } catch (const std::exception&) {
                result = kErrorSavingToNewList;
            }
        }
    }
    Tell(result);
}

void TableOperations::AppendTaggedToTable(const fs::path& target) {
    AppendToTable(target, Selection::Tagged);
}

void TableOperations::AppendAllToTable(const fs::path& target) {
    AppendToTable(target, Selection::All);
}

void TableOperations::AppendToTable(const fs::path& target, Selection selection) {
    TLksTable& address = context_.address;
    if (!TableFileExists(target)) {
        const DialogResult answer = context_.dialogs.ShowMessage(
            MessageRequest(MessageKind::Error, platform::Buttons::YesNo,
                           target.string() + "Doesn't exist", "File doesn't exist!"));
        if (answer != DialogResult::Yes) return;
    }
    {
        BulkRun run(context_.state, context_.progress, {&address});
        // Thrown inside the try, so a table chosen as its own target gets the same message as any
        // other failure.
        try {
            // Appending a table to itself would walk into its own new records.
            if (IsTable(address, target)) throw NotAnAddressTable(target.filename().string());
            CopyIntoTable(target, selection == Selection::Tagged ? "LAST" : "", selection);
        } catch (const std::exception&) {
            // Unlike SaveTaggedToNewTable, this both tells the user and rethrows, so a caller must
            // expect the exception and need not show this message again.
            Tell(std::string(kErrorSavingToNewList));
            throw;
        }
    }
    Tell((selection == Selection::Tagged ? "Tagged Records appended to :"
                                         : "All Records appended to :") +
         target.string());
}

// The step returns true when it has already left the current record, as a delete does, and false
// when the walk should move on. With records A, B and C, deleting B leaves the walk on C, and a
// Next there would skip it. The index is left cleared at the end, so the caller has to save and
// restore the order.
template <typename Step>
void TableOperations::WalkInNaturalOrder(Step step) {
    TLksTable& address = context_.address;
    // Natural order: a changed record keeps its place and a deleted one leaves the walk on
    // the record after it, so none is passed over.
    address.SetIndexName("");
    address.First();
    int walked = 0;
    while (!address.Eof()) {
        if (!step(address)) address.Next();
        if (++walked % kMessagesEvery == 0) context_.progress.ProcessMessages();
    }
}

// Works in a single pass, unlike ForEachTagged, because a deletion itself brings the walk to the
// following record.
void TableOperations::DeleteTaggedRecords() {
    TLksTable& address = context_.address;
    BulkRun run(context_.state, context_.progress, {&address});
    const OrderKeptScope keep(address);
    WalkInNaturalOrder([](TLksTable& table) {
        if (!IsTagged(table)) return false;
        table.Delete();
        return true;
    });
}

// Works in two passes: the first collects a bookmark for each tagged record, the second goes to
// each one and calls `change`. It neither edits nor posts by itself; that is left to `change`.
template <typename Change>
void TableOperations::ForEachTagged(Change change) {
    TLksTable& address = context_.address;
    BulkRun run(context_.state, context_.progress, {&address});
    address.CheckBrowseMode();
    // Created after CheckBrowseMode and before the first walk, which clears the index and moves
    // the cursor.
    const KeptPlace place(address);
    // The tagged records are taken from the view before any is changed: a change can take a
    // record out of a filtered view, and a step from there would pass over the next one.
    std::vector<dataset::TBookmark> tagged;
    WalkInNaturalOrder([&](TLksTable& table) {
        if (IsTagged(table)) tagged.push_back(table.GetBookmark());
        return false;
    });
    int walked = 0;
    for (const dataset::TBookmark& record : tagged) {
        // Another user may have deleted it meanwhile.
        if (!address.BookmarkValid(record)) continue;
        address.GotoBookmark(record);
        change(address);
        if (++walked % kMessagesEvery == 0) context_.progress.ProcessMessages();
    }
}

void TableOperations::SetCaseTaggedRecords(RecordCase letterCase) {
    ForEachTagged([&](TLksTable& table) { SetRecordCase(table, letterCase); });
}

void TableOperations::MixedCaseTaggedRecords() {
    ForEachTagged([](TLksTable& table) { MixedCaseRecord(table); });
}

// Feeds the codes to the builder in the order of the ZIP index, so equal codes arrive one after
// another. The file is written only after the walk has finished and the table has its order back;
// an exception during the walk leaves an earlier report untouched.
fs::path TableOperations::BuildZipReport(int prefixLength) {
    TLksTable& address = context_.address;
    ZipReportBuilder report(prefixLength);
    int recordCount = 0;
    {
        BulkRun run(context_.state, context_.progress, {&address});
        context_.progress.ShowText("counting postal codes..");
        const OrderKeptScope keep(address);
        address.SetIndexName("ZIP");
        // One reference serves the whole walk: the field gives the value of whichever record is
        // current, so it need not be looked up again after each Next.
        const dataset::TField& zip = address.FieldByName("ZIP");
        address.First();
        int walked = 0;
        while (!address.Eof()) {
            report.Add(zip.AsString());
            if (++walked % kMessagesEvery == 0) context_.progress.ProcessMessages();
            address.Next();
        }
        recordCount = address.RecordCount();
    }
    fs::path file = context_.dataFolder / kZipReportFileName;
    platform::WriteFileAtomicallyOwnerOnly(file, report.Finish(recordCount));
    return file;
}

// The table is closed while its data is rearranged and opened again on every way out after that,
// including a failed optimization.
void TableOperations::OptimizeTable(std::string_view indexName) {
    TLksTable& address = context_.address;
    BulkRun run(context_.state, context_.progress, {&address});
    address.CheckBrowseMode();
    address.Close();
    // Declared after the BulkRun, so the table is open again before the run ends. The handler is
    // cleared first because it captures `this` and would otherwise stay on a table that may be
    // used after this object is gone.
    const platform::Finally reopen([&] {
        address.OnOptimizeProgress = nullptr;
        address.Open();
    });
    // The numbers passed in are ignored: each call shows the same text and lets the window process
    // its messages.
    address.OnOptimizeProgress = [this](TLksTable&, int, int) {
        context_.progress.ShowText("Arranging Data...");
        context_.progress.ProcessMessages();
    };
    address.OptimizeTable(indexName, false);
}

// Checks every record, tagged or not. Natural order matters because CheckRecordDates is handed the
// live record, and under an index a changed key could move it within the walk. Returning false
// leaves the stepping to WalkInNaturalOrder.
void TableOperations::ScanDateFields() {
    TLksTable& address = context_.address;
    BulkRun run(context_.state, context_.progress, {&address});
    context_.progress.ShowText(kScanningDateFieldsText);
    const OrderKeptScope keep(address);
    WalkInNaturalOrder([](TLksTable& table) {
        CheckRecordDates(table);
        return false;
    });
}

void TableOperations::RunImportWizard(AddressImportExport& forms, ImportWizardMode mode) {
    TLksTable& address = context_.address;
    context_.progress.ProcessMessages();
    {
        BulkRun run(context_.state, context_.progress, {&address});
        // Set up before the first Close, so that if the Open below fails, another is still tried
        // on the way out. After the wizard it closes and opens the table once more, before the
        // BulkRun ends.
        const platform::Finally reopen([&] {
            address.Close();
            address.Open();
        });
        address.Close();
        address.Open();
        address.SetIndexName("");
        forms.RunImportWizard(address, mode);
    }
    // Reached only when the wizard returns normally; an exception leaves the function before this
    // index is chosen.
    address.SetIndexName("LAST");
}

// The export calls pass the table on as it stands, without a BulkRun or a saved position, and
// return the form's number unchanged.
int TableOperations::RunExportWizard(AddressImportExport& forms) {
    return forms.RunExportWizard(context_.address);
}

int TableOperations::ExportToXls(AddressImportExport& forms, const fs::path& file) {
    return forms.ExportToXls(file, context_.address);
}

int TableOperations::ExportToExcel(AddressImportExport& forms, const fs::path& file) {
    return forms.ExportToExcel(file, context_.address);
}

}  // namespace lks::addresses

/*
 * Keeps the program's address table open and the displays around it in step. OpenLastDatabase
 * settles which file to use, then OpenAtStartup points the table at it, checks its indexes, opens
 * it and checks its fields; a failure there leads to a new blank table. Table events hooked up in
 * the constructor run the record filter, show progress and refresh the current address after a
 * move. The globals carry the file name, folders and mode flags between these steps, and the host
 * does the work on the screen.
 */
#include "addresses/address_data_module.h"

#include "addresses/address_dbi.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/scope_guard.h"
#include "tablestore/engine_error.h"

#include <algorithm>
#include <new>

namespace lks::addresses {

namespace fs = std::filesystem;
using platform::DialogResult;
using platform::MessageKind;
using platform::MessageRequest;

namespace {

// Compares plain ranges, so the result does not depend on the locale, and a byte of a multi-byte
// UTF-8 character is refused.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Gives the folder with one closing slash: /data/book.dat gives /data/, and /book.dat gives /
// because the root already ends in one.
std::string FolderWithSlash(const fs::path& file) {
    std::string folder = file.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The module's open table for the table tools.
class ModuleOpenTable final : public TOpenAddressTable {
  public:
    explicit ModuleOpenTable(TDBIDM& module) : module_(module) {}
    std::string AddressFileName() const override {
        return module_.tblAddress().Active() ? module_.Globals().AddressFileName : std::string();
    }
    void FlushBuffers() override { module_.AddDbi().FlushBuffers(); }
    std::string GetBlankTableName() const override { return module_.AddDbi().GetBlankTableName(); }
    bool NewAddressTable(const std::string& fileName) override {
        return module_.AddDbi().NewAddressTable(fileName);
    }
    void OpenAddressTable(const std::string& fileName) override {
        module_.AddDbi().OpenAddressTableOrThrow(fileName);
    }
    void DeleteTableFiles(const std::string& fileName) override {
        // The namespace is needed: without it the call would find this method again and recurse.
        addresses::DeleteTableFiles(fileName);
    }

  private:
    TDBIDM& module_;
};

}  // namespace

// Only the last extension is replaced, so clients.old.db becomes clients.old.dat; a name without
// an extension gains one.
std::string WithDatExtension(std::string_view fileName) {
    return fs::path(fileName).replace_extension(".dat").string();
}

// Only srcAddress_ is bound here; srcAdd_ and srcSpare_ wait for BindDataSources. The event
// handlers capture this, so the module must stay at one address, which the deleted copy operations
// ensure. They are hooked up before addDbi_ exists, which is why the after-scroll handler tests it
// for null.
TDBIDM::TDBIDM(TAddressGlobals globals, TAddressModuleHost& host)
    : globals_(globals), host_(host), srcAddress_(&address_) {
    address_.SetName("tblAddress");
    spare_.SetName("tblSpare");
    ConfigureTable(address_);
    ConfigureTable(spare_);
    address_.AfterScroll = [this](dataset::TDataSet& dataSet) { tblAddressAfterScroll(dataSet); };
    address_.OnRepairProgress = [this](tabledb::TLksTable&, int, int percent) {
        tblAddressRepairProgress(percent);
    };
    address_.OnOptimizeProgress = [this](tabledb::TLksTable&, int, int percent) {
        tblAddressOptimizeProgress(percent);
    };
    address_.SetOnFilterRecord([this](dataset::TDataSet& dataSet, bool& accept) {
        tblAddressFilterRecord(dataSet, accept);
    });
    addDbi_ = std::make_unique<tAddDbi>(*this);
    openTable_ = std::make_unique<ModuleOpenTable>(*this);
    // The after-scroll handler returns early while a bulk operation is busy, so one call at the
    // end brings the displays up to the record the table then stands on.
    bulk_.OnFinished([this] {
        if (address_.Active()) tblAddressAfterScroll(address_);
    });
}

TDBIDM::~TDBIDM() {
    // The data sources let go of the tables before the tables go.
    srcAddress_.SetDataSet(nullptr);
    srcAdd_.SetDataSet(nullptr);
    srcSpare_.SetDataSet(nullptr);
    try {
        address_.Close();
        spare_.Close();
    } catch (...) {
        // A destructor must not throw; closing at the end of the process goes as far as it can.
    }
}

void TDBIDM::ConfigureTable(tabledb::TLksTable& table) {
    table.SetAutoDisplayLabels(false);
    // New records start without copied values; tAddDbi::DuplicateRecord switches this on for a
    // single insert.
    table.CopyOnAppend = false;
    dataset::FilterOptions options;
    options.Set(dataset::FilterOption::CaseInsensitive, true);
    table.SetFilterOptions(options);
}

void TDBIDM::BindDataSources() {
    srcAdd_.SetDataSet(&address_);
    srcSpare_.SetDataSet(&spare_);
}

// ---- Opening ----------------------------------------------------------------------------

void TDBIDM::SetTableFile(const std::string& fileName, std::string_view indexName) {
    // The table is closed before its name and index change and stays closed; the caller opens it.
    address_.Close();
    address_.SetTableName(WithDatExtension(fileName));
    address_.SetIndexName(indexName);
}

void TDBIDM::SetSpareTableFile(const std::string& fileName, std::string_view indexName) {
    spare_.Close();
    spare_.SetTableName(WithDatExtension(fileName));
    spare_.SetIndexName(indexName);
}

// Accepts the table when its index file can be read and holds the expected number of indexes.
// Otherwise the order matters: the fields are checked first, then the files are kept, and only
// then do the repair and rebuild change them.
void TDBIDM::CheckIndexes() {
    const fs::path file = TableFileName(address_);
    const fs::path indexFile = CompanionFile(file, ".idx");
    bool indexFileThere = fs::exists(indexFile);
    // No real count equals -1, so a missing or unreadable index file cannot pass the comparison
    // below.
    int indexCount = -1;
    if (indexFileThere) {
        try {
            address_.IndexDefs().Updated = false;
            address_.UpdateIndexDefs();
            indexCount = address_.IndexDefs().Count();
        } catch (const tablestore::ELksEngineError&) {
            std::error_code ignored;
            fs::remove(indexFile, ignored);
            indexFileThere = false;
        }
    }
    const int wanted = static_cast<int>(AddressIndexSet().size());
    // Only the number is compared, not the names. With 26 wanted, a temporary index left behind
    // makes 27 and leads to a rebuild.
    if (indexFileThere && indexCount == wanted) return;

    // Only an address table is ever repaired and rebuilt to the address record, and only
    // once its files are kept.
    if (!IsAddressTable(TableFields(address_))) throw NotAnAddressTable(file.filename().string());
    KeepOriginalFiles(file);
    // Repairing puts up the progress warning through the table's event; this takes it down again
    // even when the repair or rebuild throws.
    const platform::Finally hide([this] { host_.HideWarning(); });
    address_.RepairTable();
    WithEngineSession([&](tablestore::TDataSession& session) {
        // The originals were kept just above, before the repair, so the rebuild need not keep them
        // again.
        RebuildAddressTable(session, file, /*keepOriginals=*/false);
    });
    address_.IndexDefs().Updated = false;
}

// Reads the fields from the open cursor, so it must run after Open. The cursor numbers its fields
// from 1.
void TDBIDM::CheckOpenTableIsAddressTable() {
    std::vector<tablestore::FieldDescriptor> fields;
    tablestore::TDataCursor* cursor = address_.Handle();
    for (int n = 1; cursor != nullptr && n <= cursor->GetFieldCount(); ++n)
        fields.push_back(cursor->GetTableFieldDef(n));
    if (IsAddressTable(fields)) return;
    // Closed before the throw, so that whoever catches it is not left with a foreign table open.
    address_.Close();
    throw NotAnAddressTable(address_.TableName());
}

void TDBIDM::OpenLastDatabase() {
    // Holding Shift is the way past a troublesome last database: it starts with a blank table and
    // touches neither the remembered file nor its checks.
    if (host_.ShiftHeld()) {
        addDbi_->NewAddressTable(addDbi_->GetBlankTableName());
        return;
    }
    // A reference, so a file chosen or created below becomes the global name that OpenAtStartup
    // reads.
    std::string& fileName = globals_.AddressFileName;
    if (fs::exists(fileName) && !fs::exists(CompanionFile(fileName, ".blb"))) {
        try {
            addDbi_->ReimportTable(fileName);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // What could not be read back is left as it is; opening it fails below.
        }
    }
    HourglassScope hourglass(host_);
    std::error_code error;
    if (!fs::is_directory(globals_.DataDir, error))
        globals_.DataDir = globals_.ProgramDir + "Data/";

    // A relative name counts as lost even if it exists, because what it means depends on the
    // current folder.
    if (!fs::path(fileName).is_absolute() || !fs::exists(fileName)) {
        const fs::path last(fileName);
        const std::string question =
            last.filename().string() + " was the last-used database." + "\r\n\r\n" +
            "It was last located in the folder: " + FolderWithSlash(last) + "\r\n" +
            "We are unable to locate that database now." + "\r\n\r\n" + "Browse for a database?";
        const DialogResult answer = host_.Dialogs().ShowMessage(
            MessageRequest(MessageKind::Warning, platform::Buttons::YesNo, question));
        std::string chosen;
        if (answer == DialogResult::Yes) chosen = host_.AskDatabaseFileName();
        // Answering No, choosing nothing and choosing a file that is not there all end in a newly
        // created blank table.
        if (!chosen.empty() && fs::exists(chosen)) {
            fileName = chosen;
        } else {
            fileName = addDbi_->GetBlankTableName();
            WithEngineSession(
                [&](tablestore::TDataSession& session) { CreateAddressTable(session, fileName); });
        }
    }
    OpenAtStartup();
    addDbi_->LoadConfigRecord();
    if (addDbi_->TableOlderThan(2, 2)) addDbi_->UpgradeNoteField();
}

void TDBIDM::OpenAtStartup() {
    const std::string fileName = globals_.AddressFileName;
    try {
        // The order is needed: the read-only offer and the index check come before Open because a
        // repair or rebuild writes to the files, while the field check needs the open cursor.
        host_.OfferClearReadOnly(fileName);
        SetTableFile(fileName, "LAST");
        CheckIndexes();
        address_.Open();
        CheckOpenTableIsAddressTable();
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory says nothing about the table: no blank one replaces it
    } catch (...) {
        // A table that will not open gives way to a blank one, and the user is told which.
        host_.Dialogs().ShowMessage(MessageRequest(
            MessageKind::Plain, platform::Buttons::Ok,
            "Unable to load " + fileName + "\r\n\r\n" + " Starting a new blank database"));
        addDbi_->NewAddressTable(addDbi_->GetBlankTableName());
        return;
    }
    // Reached only when the remembered table itself opened and passed the checks; the fallback
    // above returns first.
    host_.WriteAddressFileSetting();
}

// ---- Temporary indexes ------------------------------------------------------------------

void TDBIDM::DeleteTempIndexes() {
    if (address_.DatabaseName().empty() || address_.TableName().empty()) return;
    HourglassScope hourglass(host_);
    host_.ShowWarning("Deleting Indexes");
    const platform::Finally hide([this] { host_.HideWarning(); });
    if (tempIndexes_.empty()) return;

    address_.Close();
    address_.SetExclusive(true);
    // Runs on every way out from here, including a cancelled retry, so the table does not stay
    // exclusive.
    const platform::Finally shared([this] {
        address_.Close();
        address_.SetExclusive(false);
    });
    // Tries until the table opens exclusively. Ok tries again, for example after another program
    // has let go of the table; any other answer passes the original error to the caller.
    for (;;) {
        try {
            address_.Open();
            break;
        } catch (const dataset::EDatabaseError&) {
            const DialogResult answer = host_.Dialogs().ShowMessage(
                MessageRequest(MessageKind::Plain, platform::Buttons::OkCancel,
                               "Could not open Table exclusively - Try again?", "Open Error"));
            if (answer != DialogResult::Ok) throw;
        }
    }
    // The names are read while the table is open, and it is closed again before the deletions.
    // Listed indexes that the table lacks are then skipped.
    const std::vector<std::string> present = address_.GetIndexNames();
    address_.Close();
    for (const std::string& name : tempIndexes_) {
        if (std::find(present.begin(), present.end(), name) == present.end()) continue;
        try {
            address_.DeleteIndex(name);
        } catch (...) {
            // An index that will not go stays; the next rebuild drops it.
        }
    }
    // A table left on an index that is gone opens in last-name order.
    if (std::find(tempIndexes_.begin(), tempIndexes_.end(), address_.IndexName()) !=
        tempIndexes_.end())
        address_.SetIndexName("LAST");
    tempIndexes_.clear();
    // The cached index definitions may still list the deleted indexes, so they are marked out of
    // date.
    address_.IndexDefs().Updated = false;
}

// ---- Events -----------------------------------------------------------------------------

void TDBIDM::tblAddressAfterScroll(dataset::TDataSet& /*dataSet*/) {
    if (!globals_.DatabaseMode || addDbi_ == nullptr || addDbi_->Busy() || bulk_.Busy()) return;
    host_.ShowRecordCount(
        RecordCountText(address_.RecNo(), address_.RecordCount(), address_.Filtered()));
    // Stored before the calls below because both the label layout and the caption are built from
    // it.
    globals_.CurrentAddress = addDbi_->GetAddressLines();
    host_.ShowLabelLayoutAddress(globals_.CurrentAddress);
    host_.ShowCaption(
        DatabaseCaption(host_.BaseTitle(), globals_.AddressFileName, globals_.CurrentAddress));
    try {
        // The tab follows the field that has the same name as the current index. With the index
        // LAST and the value Miller, tab M is selected; an index without such a field, or a value
        // starting with another kind of character, leaves the tab alone.
        const dataset::TField* field = address_.FindField(address_.IndexName());
        const std::string text = field != nullptr ? field->AsString() : std::string();
        if (!text.empty() && IsAsciiLetterOrDigit(text.front())) {
            // The flag is down while the tab is selected from code and goes up again even if the
            // selection throws.
            globals_.AlphaTabActive = false;
            const platform::Finally active([this] { globals_.AlphaTabActive = true; });
            host_.SelectAlphaTab(text.front());
        }
    } catch (...) {
        // The tab follows when it can.
    }
}

void TDBIDM::tblAddressFilterRecord(dataset::TDataSet& dataSet, bool& accept) {
    // One filter is asked, not both: while the quick filter is active the full filter has no say.
    const RecordFilter& filter = globals_.QuickFilterActive ? quickFilter_ : fullFilter_;
    accept = !filter || filter(dataSet);
}

void TDBIDM::tblAddressRepairProgress(int percent) {
    host_.ShowWarning(std::string(kIndexingDataText) + std::to_string(percent) + "%");
    // Repairing runs inside one long call, so pending messages are handled here to let the warning
    // appear, such as Indexing Data...40%.
    host_.ProcessPendingMessages();
}

void TDBIDM::tblAddressOptimizeProgress(int percent) {
    host_.ShowWarning(std::string(kArrangingDataText) + std::to_string(percent) + "%");
    host_.ProcessPendingMessages();
}

}  // namespace lks::addresses

// The operation object's part in opening, creating and closing address tables, the
// configuration record and the temporary indexes.

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/field_names.h"
#include "addresses/import_header.h"
#include "addresses/repair_tables.h"
#include "dataset/field_type.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/private_folder.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tablestore/engine_error.h"

#include <stdlib.h>

#include <charconv>
#include <cstdlib>
#include <new>
#include <optional>

namespace lks::addresses {

namespace fs = std::filesystem;
using platform::DialogResult;
using platform::MessageKind;
using platform::MessageRequest;

namespace {

// Compared with the text from TableVersionText. On a first open a mismatch just skips the index
// check; for a file the user picks after a failed open, it means refusal.
constexpr std::string_view kFormatVersion = "2.00";
// Both suffixes serve two ways: SaveConfigRecord builds file names with them, and LoadConfigRecord
// accepts a recorded name if it ends in the right one.
constexpr std::string_view kOwnFieldsSuffix = "_Fields.cfg";
constexpr std::string_view kOwnGridSuffix = "_Grid.gri";

void Say(TAddressModuleHost& host, const std::string& text, std::string title = {},
         MessageKind kind = MessageKind::Plain) {
    host.Dialogs().ShowMessage(MessageRequest(kind, platform::Buttons::Ok, text, std::move(title)));
}

bool FileExists(const fs::path& file) {
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; such a file counts as not
    // existing.
    return fs::exists(platform::ResolveFileCase(file), error);
}

// The table's own configuration file: the configuration folder, the table's file name
// without folder and extension, and the suffix.
fs::path OwnConfigFile(const std::string& configDir, const std::string& tableFile,
                       std::string_view suffix) {
    // The parts are joined as plain text, so configDir must end in a separator: "/cfg/" with
    // "/data/Friends.dat" and "_Grid.gri" gives "/cfg/Friends_Grid.gri".
    return fs::path(configDir + fs::path(tableFile).stem().string() + std::string(suffix));
}

// A file that a configuration record names, taken only inside the configuration folder:
// the record comes with the table, which may come from anywhere. Names written on another
// system may use "\" between folders.
std::optional<fs::path> RecordedConfigFile(const std::string& configDir, std::string_view stored,
                                           std::string_view suffix) {
    // Keeps what follows the last separator of either kind: "C:\Old\Friends_Fields.cfg" becomes
    // "Friends_Fields.cfg", and a name without a separator is used whole.
    const std::size_t cut = stored.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? stored : stored.substr(cut + 1);
    // The size test also turns down an empty name and one that is nothing but the suffix.
    if (name.size() <= suffix.size() || !platform::EndsWithIgnoringAsciiCase(name, suffix))
        return std::nullopt;
    const fs::path file = platform::ResolveFileCase(fs::path(configDir) / std::string(name));
    std::error_code error;
    // A missing file, a folder or a failed lookup ends here as "no file", so the caller keeps its
    // current settings.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

// The format version text of the table's files; "Error" when it cannot be read.
std::string TableVersionText(tabledb::TLksTable& table) {
    try {
        return table.GetTableVersion();
    } catch (...) {
        // Shown in the table's properties; any failure to read the header is "Error" there.
        return "Error";
    }
}

// Puts the table in last-name order while it lives, then back in the order it had.
class LastNameOrder {
  public:
    // The old index name is read in the initializer list, before the body switches to LAST; the
    // destructor depends on that saved name.
    explicit LastNameOrder(tabledb::TLksTable& table) : table_(table), index_(table.IndexName()) {
        table_.SetIndexName("LAST");
    }
    ~LastNameOrder() {
        // An exception must not leave a destructor, least of all while another one is unwinding
        // the stack.
        try {
            table_.SetIndexName(index_);
        } catch (...) {
            // The order stays as it is.
        }
    }
    LastNameOrder(const LastNameOrder&) = delete;
    LastNameOrder& operator=(const LastNameOrder&) = delete;

  private:
    tabledb::TLksTable& table_;
    std::string index_;
};

// Locates LAST = the configuration record's marker without regard to case.
bool LocateConfigRecord(tabledb::TLksTable& table) {
    dataset::LocateOptions options;
    options.Set(dataset::LocateOption::CaseInsensitive, true);
    return table.Locate("LAST", dataset::Variant(std::string(kConfigRecordMarker)), options);
}

}  // namespace

void DeleteTableFiles(const fs::path& tableFile) {
    // Removal is best effort: a companion that does not exist or cannot be removed does not stop
    // the loop from trying the others.
    std::error_code ignored;
    for (const char* extension : {".dat", ".blb", ".idx"})
        fs::remove(CompanionFile(tableFile, extension), ignored);
}

// ---- Opening and creating -----------------------------------------------------------------

std::string tAddDbi::GetBlankTableName() const {
    const std::string& programDir = module_.Globals().ProgramDir;
    // Counts up from 0 and takes the first gap: with Blank0.dat and Blank1.dat present the result
    // ends in "Blank2.dat". The name is not reserved, so the file should be created soon after.
    for (int n = 0;; ++n) {
        std::string name = programDir + "Blank" + std::to_string(n) + ".dat";
        if (!FileExists(name)) return name;
    }
}

// Creates the file, opens it as the address table and records it as the current one. Failures are
// shown to the user and then rethrown, so callers must expect both a false result and an
// exception.
bool tAddDbi::NewAddressTable(const std::string& fileName) {
    TAddressModuleHost& host = module_.Host();
    HourglassScope hourglass(host);
    module_.DeleteTempIndexes();
    const std::string file = WithDatExtension(fileName);
    if (FileExists(file)) {
        const DialogResult answer = host.Dialogs().ShowMessage(
            MessageRequest(MessageKind::Error, platform::Buttons::YesNo,
                           "Do you want to permanently overwrite " + file + "?", "File Exists!"));
        // Refusing leaves the open table open, because nothing has been closed yet; the temporary
        // indexes are gone by this point.
        if (answer != DialogResult::Yes) return false;
    }
    try {
        // The file about to be overwritten may be the one that is open, so the table is closed
        // before the new files are made.
        CloseTable();
        WithEngineSession(
            [&](tablestore::TDataSession& session) { CreateAddressTable(session, file); });
        module_.SetTableFile(file, "LAST");
        Address().Open();
        module_.Globals().AddressFileName = file;
        host.WriteAddressFileSetting();
    } catch (...) {
        Say(host, "Error Making new address List");
        throw;
    }
    if (TableOlderThan(2, 2)) UpgradeNoteField();
    return true;
}

// The shared core of the opening paths. The order matters: the file is set before its indexes are
// checked, the indexes are checked while the table is not yet open, and the test for an address
// table needs it open.
void tAddDbi::OpenOrThrow(const std::string& fileName, bool checkIndexes) {
    try {
        module_.Host().OfferClearReadOnly(fileName);
        module_.SetTableFile(fileName, "LAST");
        if (checkIndexes) module_.CheckIndexes();
        Address().Open();
        module_.CheckOpenTableIsAddressTable();
    } catch (...) {
        // The failure to close is swallowed inside its own handler, so the rethrow below still
        // passes on the original reason the table did not open.
        try {
            Address().Close();
        } catch (...) {
            // Already as closed as it gets.
        }
        throw;
    }
}

bool tAddDbi::TryOpen(const std::string& fileName, bool checkIndexes) {
    try {
        OpenOrThrow(fileName, checkIndexes);
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a table that will not open
    } catch (...) {
        // The caller falls back to asking for another table and tells the user so.
        return false;
    }
}

void tAddDbi::OpenAddressTableOrThrow(const std::string& fileName) {
    HourglassScope hourglass(module_.Host());
    if (!module_.TempIndexes().empty()) module_.DeleteTempIndexes();
    const std::string file = WithDatExtension(fileName);
    // TableVersionText reads through the address table, so that table must point at the new file
    // before the version is compared in the next statement.
    module_.SetTableFile(file, "LAST");
    OpenOrThrow(file, TableVersionText(Address()) == kFormatVersion);
    AfterOpen(file);
}

// Finishes a successful open: records folder and file, applies the configuration record, upgrades
// an old table, then goes to the first record. The move comes last because the upgrade closes and
// reopens the table.
void tAddDbi::AfterOpen(const std::string& fileName) {
    TAddressGlobals& globals = module_.Globals();
    std::string folder = fs::path(fileName).parent_path().string();
    // DataDir is kept with a trailing slash: "/data/Friends.dat" gives "/data/", while a file
    // directly under the root already yields "/" and gets no second one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    globals.DataDir = folder;
    std::string database = Address().DatabaseName();
    if (database.empty() || database.back() != '/') database += '/';
    globals.AddressFileName = database + Address().TableName();
    module_.Host().WriteAddressFileSetting();
    LoadConfigRecord();
    if (TableOlderThan(2, 2)) UpgradeNoteField();
    First();
}

// Tries the requested file once, then keeps asking until a table opens or the user gives up, which
// starts a blank table. A file that will not open is therefore handled here by dialog, not by an
// exception as in OpenAddressTableOrThrow.
void tAddDbi::OpenAddressTable(const std::string& fileName, bool saveConfig) {
    TAddressModuleHost& host = module_.Host();
    HourglassScope hourglass(host);
    if (!module_.TempIndexes().empty()) module_.DeleteTempIndexes();
    std::string file = WithDatExtension(fileName);
    if (saveConfig) {
        try {
            // Must run before SetTableFile below: both work on the same table object, and
            // afterwards the record would go to the new file.
            SaveConfigRecord();
        } catch (...) {
            // The table left keeps what it had.
        }
    }
    module_.SetTableFile(file, "LAST");
    // Another version does not stop this first attempt; it is opened without the index check and
    // left for OpenOrThrow to accept or reject.
    const bool checkIndexes = TableVersionText(Address()) == kFormatVersion;
    if (TryOpen(file, checkIndexes)) {
        AfterOpen(file);
        return;
    }
    for (;;) {
        // Every "continue" below comes back here, so the message then names the file chosen last,
        // not the one first asked for.
        Say(host, "Unable to load  " + file);
        const std::string chosen = host.AskDatabaseFileName();
        // A bare ".dat" is an extension without a name and counts as canceling, like an empty
        // answer.
        if (chosen.empty() || chosen == ".dat") {
            Say(host, "User canceled\r\n\r\n Starting a new blank database");
            // The blank name was just found unused, so NewAddressTable normally has no overwrite
            // question to ask.
            NewAddressTable(GetBlankTableName());
            return;
        }
        file = WithDatExtension(chosen);
        // Damage is dealt with before the version test, since that test has to read the file's
        // header.
        if (IsDamagedTableFile(file)) {
            // A damaged table of the user's: repaired if the user wants, then opened.
            if (host.Dialogs().ShowMessage({MessageKind::Confirmation, platform::Buttons::YesNo,
                                            DamagedTableQuestion(file)}) != DialogResult::Yes)
                continue;
            if (RepairAddressTable(file, module_.OpenTable(), host.Dialogs(), {}) !=
                RepairOutcome::Repaired)
                continue;
        }
        module_.SetTableFile(file, "LAST");
        if (TableVersionText(Address()) != kFormatVersion) {
            Say(host, NotALarkspurDatabaseMessage(chosen));
            continue;
        }
        // The index check can be requested outright, because the version was matched just above.
        if (TryOpen(file, true)) {
            AfterOpen(file);
            return;
        }
    }
}

// Pours the readable values of a private copy into a new blank table, then copies that table to
// the damaged file's name. The originals are not moved until the copying has finished, so a
// failure before that leaves them in place. On return the address table is closed and
// AddressFileName holds the rebuilt file, ready for the caller to open.
void tAddDbi::ReimportTable(const std::string& fileName) {
    const fs::path damaged = WithDatExtension(fileName);
    BusyScope busy(*this);
    HourglassScope hourglass(module_.Host());
    const std::string blank = GetBlankTableName();
    NewAddressTable(blank);
    tabledb::TLksTable& spare = Spare();
    // The spare table opens the same blank file that NewAddressTable has just opened as the
    // address table; records are appended through the spare.
    module_.SetSpareTableFile(blank, "LAST");
    spare.Open();
    {
        // The data file is read in a private folder beside a copy of its BLOB file; a BLOB
        // file that is missing or does not open is replaced by an empty one, so only the
        // memos are lost and the rest comes back.
        const platform::PrivateFolder work("lks-reimport-");
        const fs::path copy = work.Path() / "REIMPORT.dat";
        // An empty address table is created first for the sake of its BLOB file; its data file is
        // overwritten a few lines below.
        WithEngineSession(
            [&](tablestore::TDataSession& session) { CreateAddressTable(session, copy); });
        const fs::path blobCopy = CompanionFile(copy, ".blb");
        const fs::path emptyBlob = work.Path() / "EMPTY.blb";
        // A second copy of the empty BLOB file is set apart because the first attempt may
        // overwrite blobCopy with the damaged one.
        fs::copy_file(blobCopy, emptyBlob);
        fs::copy_file(CompanionFile(damaged, ".dat"), copy, fs::copy_options::overwrite_existing);
        // This index file belongs to the empty table just created and does not describe the data
        // now copied over it.
        fs::remove(CompanionFile(copy, ".idx"));
        tabledb::TLksTable source;
        source.SetTableName(copy.string());
        const fs::path blob = CompanionFile(damaged, ".blb");
        std::error_code missing;
        bool opened = false;
        if (fs::is_regular_file(blob, missing)) {
            fs::copy_file(blob, blobCopy, fs::copy_options::overwrite_existing);
            try {
                source.Open();
                opened = true;
            } catch (const std::exception&) {
                // The failed attempt may have left an index file behind; it is removed so that the
                // second attempt starts as the first did.
                fs::remove(CompanionFile(copy, ".idx"));
            }
        }
        if (!opened) {
            fs::copy_file(emptyBlob, blobCopy, fs::copy_options::overwrite_existing);
            // This second attempt is not guarded: if the data file itself will not open, the
            // exception ends the whole operation.
            source.Open();
        }
        // Declared after source and work, so it runs before either is destroyed: the table is
        // closed before its folder goes away.
        const platform::Finally closeSource([&source] { source.Close(); });
        std::vector<std::pair<dataset::TField*, dataset::TField*>> mappings;
        std::vector<std::string> names;
        for (const AddressFieldSpec& field : AddressRecordFields()) {
            // Fields are paired by name, not by position, so a table lacking some of the current
            // fields still gives up the ones it has. names and mappings grow together and stay
            // index for index alike.
            dataset::TField* from = source.FindField(field.name);
            dataset::TField* to = spare.FindField(field.name);
            if (from != nullptr && to != nullptr) {
                mappings.emplace_back(from, to);
                names.emplace_back(field.name);
            }
        }
        // A table once filled from a file with a title row may start with a record that only
        // names its fields; it is left behind. Later records keep such values as data.
        ImportHeaderFilter header;
        bool headerChecked = false;
        // Yields one entry per mapping, with empty text for null, unreadable and non-text fields,
        // so that the values stay lined up with names.
        const auto textValues = [&mappings] {
            std::vector<std::string> values;
            values.reserve(mappings.size());
            for (auto [from, to] : mappings) {
                std::string text;
                try {
                    if (dataset::IsTextType(from->DataType()) && !from->IsNull())
                        text = from->AsString();
                } catch (...) {
                    // An unreadable value names nothing.
                }
                values.push_back(std::move(text));
            }
            return values;
        };
        spare.DisableControls();
        const platform::Finally enable([&spare] { spare.EnableControls(); });
        for (source.First(); !source.Eof(); source.Next()) {
            if (!headerChecked) {
                // Set before the test, so the header check happens once, on the first record,
                // whether that record is accepted or not.
                headerChecked = true;
                if (!header.Accept(names, textValues())) continue;
            }
            spare.Append();
            for (auto [from, to] : mappings) {
                try {
                    // Each value is copied under its own try block, so one bad field costs that
                    // field and not the record.
                    if (!from->IsNull()) to->SetAsVariant(from->AsVariant());
                } catch (...) {
                    // A value that cannot be read back stays empty.
                }
            }
            spare.Post();
            // Lets the program go on handling messages during a long run; the busy flag held above
            // keeps the after-scroll handler quiet meanwhile.
            module_.Host().ProcessPendingMessages();
        }
    }
    spare.Close();
    // The originals must be out of the way before CopyTable writes to the same name.
    SetOriginalFilesAside(damaged);
    spare.CopyTable(damaged.string());
    // The address table has had the blank file open since NewAddressTable, so it is closed before
    // that file is deleted.
    CloseTable();
    DeleteTableFiles(blank);
    // NewAddressTable had pointed this at the blank file, which no longer exists.
    module_.Globals().AddressFileName = damaged.string();
}

void tAddDbi::CloseTable() {
    tabledb::TLksTable& table = Address();
    if (!table.Active()) return;
    // The same table object is used for the next file, so the filter is switched off rather than
    // carried along.
    table.SetFiltered(false);
    table.Close();
}

void tAddDbi::FlushBuffers() {
    if (Address().Active()) Address().FlushBuffers();
}

bool tAddDbi::TableOlderThan(int major, int minor) {
    tabledb::TLksTable& table = Address();
    // The comparison is strict: 2.1 is older than 2.2, but 2.2 itself is not, so a table at the
    // current shape is not upgraded again. Both arguments must fit in 16 unsigned bits.
    return UserVersion{table.GetUserMajorVersion(), table.GetUserMinorVersion()} <
           UserVersion{static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor)};
}

void tAddDbi::UpgradeNoteField() {
    TAddressModuleHost& host = module_.Host();
    tabledb::TLksTable& table = Address();
    BusyScope busy(*this);
    HourglassScope hourglass(host);
    host.ShowWarning("Structuring Note Field..");
    const std::string index = table.IndexName();
    table.DisableControls();
    // Set up before the table is closed, so it also reopens the table when the upgrade throws. It
    // is destroyed before the busy scope, so the reopening still happens with the after-scroll
    // handler silenced.
    const platform::Finally restore([&] {
        try {
            table.SetIndexName(index);
            if (!table.Active()) table.Open();
        } catch (...) {
            // Left closed; the caller's next open says why.
        }
        table.EnableControls();
        host.HideWarning();
    });
    // The restructuring works on the files through an engine session, so the table lets go of them
    // first.
    table.Close();
    const fs::path file = TableFileName(table);
    WithEngineSession(
        [&](tablestore::TDataSession& session) { UpgradeAddressTable(session, file); });
}

void tAddDbi::SetupNewTableDialog(TFileDialogSetup& dialog) const {
    dialog.InitialDir = module_.Globals().DataDir;
    dialog.Title = "New Larkspur Database";
    dialog.Filter = "Database files    *.[dat]|*.dat|";
    dialog.FileName.clear();
}

void tAddDbi::SetupOpenTableDialog(TFileDialogSetup& dialog) const {
    // Takes over the folder, filter and cleared file name, then replaces the title.
    SetupNewTableDialog(dialog);
    dialog.Title = "Open Larkspur Database";
}

void tAddDbi::SetupOpenV1Dialog(TFileDialogSetup& dialog) const {
    dialog.InitialDir = module_.Globals().DataDir;
    dialog.Title = "Open Version 1.x Database";
    dialog.Filter = "Version 1.x Database files|*.DTA;*.DBF";
}

// Title and FileName are left as the caller set them, so a suggested name survives.
void tAddDbi::SetupSaveTableDialog(TFileDialogSetup& dialog) const {
    dialog.InitialDir = module_.Globals().DataDir;
    dialog.Filter = "DAT files    *.[DAT]|*.DAT|";
}

// ---- The configuration record -------------------------------------------------------------

void tAddDbi::SaveConfigRecord() {
    tabledb::TLksTable& table = Address();
    const TAddressGlobals& globals = module_.Globals();
    {
        BusyScope busy(*this);
        LastNameOrder order(table);
        OpenTable();
        // A table that already has the record gets no second one; the function leaves here, with
        // the stored settings untouched and without the final First.
        if (LocateConfigRecord(table)) return;
        table.Insert();
        table.FieldByName("LAST").SetAsString(kConfigRecordMarker);
        const std::string tableFile = TableFileName(table).string();
        const fs::path fieldsFile = OwnConfigFile(globals.ConfigDir, tableFile, kOwnFieldsSuffix);
        if (TFldObj* names = module_.FieldNames()) {
            // The field names object is shared, so its file is redirected just for this save and
            // put back even if saving throws; otherwise later saves would land in this table's own
            // file.
            const platform::Finally back(
                [&] { names->SetFileName(fs::path(globals.ConfigDir + "FieldNames.cfg")); });
            names->SetFileName(fieldsFile);
            names->Save();
        }
        // The full path is stored, though RecordedConfigFile uses just its last part, which lets
        // the table move to a computer with another configuration folder.
        table.FieldByName("NOTE").SetAsString(fieldsFile.string());
        const fs::path gridFile = OwnConfigFile(globals.ConfigDir, tableFile, kOwnGridSuffix);
        table.FieldByName("NOTE2").SetAsString(gridFile.string());
        module_.Host().SaveAddressGridLayout(gridFile);
        const TAddrFrmtObj* formats = module_.AddressFormats();
        table.FieldByName("ADDRESS3")
            .SetAsString(std::to_string(formats != nullptr ? formats->CurrentFormat() : 3));
        table.Post();
    }
    table.First();
}

// Applies the stored settings and then deletes the record, so it does not remain among the
// addresses while the table is in use; SaveConfigRecord adds it again. The table must be open.
void tAddDbi::LoadConfigRecord() {
    tabledb::TLksTable& table = Address();
    const TAddressGlobals& globals = module_.Globals();
    {
        BusyScope busy(*this);
        LastNameOrder order(table);
        const bool found = LocateConfigRecord(table);
        // Locate ignores case, so the exact test decides: a LAST of "~|~CONFIGURATION RECORD" is
        // found but neither applied nor deleted.
        if (found && IsConfigRecord(table)) {
            const std::string note = table.FieldByName("NOTE").AsString();
            const std::string note2 = table.FieldByName("NOTE2").AsString();
            const std::string format = table.FieldByName("ADDRESS3").AsString();
            TFldObj* names = module_.FieldNames();
            if (auto file = RecordedConfigFile(globals.ConfigDir, note, kOwnFieldsSuffix);
                file && names != nullptr) {
                // Puts the general file name back at the end of this block, before the grid layout
                // and address format are handled.
                const platform::Finally back(
                    [&] { names->SetFileName(fs::path(globals.ConfigDir + "FieldNames.cfg")); });
                names->SetFileName(*file);
                try {
                    names->ReadFile();
                } catch (...) {
                    // A damaged file leaves the names as they were.
                }
                module_.Host().ReloadGridCaptions();
            }
            if (auto file = RecordedConfigFile(globals.ConfigDir, note2, kOwnGridSuffix))
                module_.Host().LoadAddressGridLayout(*file);
            int number = 3;
            const auto [end, error] =
                std::from_chars(format.data(), format.data() + format.size(), number);
            // The whole text must be a number from 0 up to, but not including, kFormatCount. Empty
            // text, "2x" and "-1" all end up as 3.
            if (error != std::errc() || end != format.data() + format.size() || number < 0 ||
                number >= TAddrFrmtObj::kFormatCount)
                number = 3;
            if (TAddrFrmtObj* formats = module_.AddressFormats()) formats->SetCurrentFormat(number);
            // Delete removes whatever record is current, so the marker is tested again after the
            // calls above.
            if (IsConfigRecord(table)) table.Delete();
        }
    }
    table.First();
}

// ---- Temporary indexes ----------------------------------------------------------------------

void tAddDbi::CreateTempIndex(const std::string& indexName, const std::string& fields) {
    TAddressModuleHost& host = module_.Host();
    tabledb::TLksTable& table = Address();
    HourglassScope hourglass(host);
    host.ShowWarning("Creating Index for: " + indexName);
    const platform::Finally hide([&host] { host.HideWarning(); });
    // A table that was closed on entry is left closed.
    const bool wasOpen = table.Active();
    table.Close();
    try {
        dataset::IndexOptions options;
        options.Set(dataset::IndexOption::CaseInsensitive, true);
        // With no field list the index name doubles as the field: CreateTempIndex("ZIP") indexes
        // the field ZIP.
        table.AddIndex(indexName, fields.empty() ? indexName : fields, options);
    } catch (...) {
        // An index that cannot be made is simply not there to select.
    }
    // Marks the cached definitions as stale, so that the added index can be picked up.
    table.IndexDefs().Updated = false;
    if (wasOpen) table.Open();
    try {
        table.SetIndexName(indexName);
    } catch (...) {
        // The index that could not be made above; the table keeps its order.
        return;
    }
    // Just an index that really became current is listed, since that list is what the opening
    // methods consult before calling DeleteTempIndexes.
    if (table.IndexName() == indexName) module_.TempIndexes().push_back(indexName);
}

std::string tAddDbi::FindIndexNameForFields(std::string_view fields) {
    tabledb::TLksTable& table = Address();
    table.UpdateIndexDefs();
    // The field list must match exactly, including case and order; the first match wins, and no
    // match gives an empty name.
    for (const dataset::TIndexDef& def : table.IndexDefs())
        if (def.Fields == fields) return def.Name;
    return {};
}

}  // namespace lks::addresses

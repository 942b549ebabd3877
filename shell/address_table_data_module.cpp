// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "shell/address_table_data_module.h"
#include "shell/walk_progress.h"

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/field_names.h"
#include "addresses/sample_addresses.h"
#include "addresses/table_operations.h"
#include "addresses/v1_conversion.h"
#include "platform/file_case.h"
#include "platform/folders.h"
#include "platform/scope_guard.h"
#include "shell/core/globals.h"
#include "shell/core/maker_info.h"
#include "shell/core/settings_writers.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include "shell/address_grid_columns.h"
#include "shell/file_routines.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <cctype>

namespace lks::shell {

// What the module needs of the program, and the module itself.
class AddressTableDataModule::Host final : public addresses::TAddressModuleHost {
  public:
    // The last-used names and folders come from globals, so these must be filled in before the
    // host is made. Globals, settings and dialogs are kept by reference and must outlive it.
    Host(Globals& globals, const SettingsFile& settings, platform::Dialogs& dialogs)
        : globals_(globals),
          settings_(settings),
          dialogs_(dialogs),
          formats_(dialogs, kSupportEmail),
          fieldNames_(dialogs) {
        // Restructures build their work tables in a folder of the user's own.
        const std::string privateDir = globals_.ProgramDir + "Private/";
        // A folder that cannot be made is not reported: the session keeps the private folder it
        // had, and start-up goes on.
        std::error_code error;
        if (platform::CreateOwnerOnlyFolders(privateDir, error))
            tabledb::Session().SetPrivateDir(privateDir);
        formats_.Load(globals_.ConfigDir);
        fieldNames_.Load(globals_.ConfigDir);
        // Made in the constructor's body, not in the initialiser list, because it is given *this:
        // by now every other member, progress_ included, has been constructed. The display and
        // grid are still null, so a call back to them from here does nothing.
        module_ = std::make_unique<addresses::TDBIDM>(
            addresses::TAddressGlobals{
                globals_.ProgramDir, globals_.DataDir, globals_.ConfigDir, globals_.AddressFileName,
                globals_.DatabaseMode, globals_.CurrentAddress, globals_.QuickFilterActive,
                alphaTabActive_, globals_.CommaAfterCity, globals_.PeriodAfterInitial,
                globals_.PrintBlankAddressLines},
            *this);
        module_->SetAddressFormats(&formats_);
        module_->SetFieldNames(&fieldNames_);
        module_->BindDataSources();
    }

    addresses::TDBIDM& Module() { return *module_; }
    addresses::BulkState& BulkState() { return module_->Bulk(); }
    addresses::BulkProgress& Progress() { return progress_; }
    // The main window's tables in place of the module's own; null gives the own one back.
    void UseAddressObjects(addresses::TFldObj* names, addresses::TAddrFrmtObj* formats) {
        // Each argument falls back by itself: names with null formats gives the caller's names and
        // the host's own formats. The host's tables stay loaded all the while, so going back needs
        // no reading. Ownership of the passed objects stays with the caller.
        module_->SetFieldNames(names != nullptr ? names : &fieldNames_);
        module_->SetAddressFormats(formats != nullptr ? formats : &formats_);
    }

    // A new program folder has no tables yet: the sample table it starts on is made here,
    // where an installation would have brought one, with its sample addresses.
    void InstallSampleTable() {
        // DataDir must end in a separator, since the name is simply appended: "/home/ann/Data/"
        // gives "/home/ann/Data/SampleLKS.dat". Nothing is made unless that very path is the
        // last-used table, the data folder exists and the file does not, so a user's own table or
        // an existing sample is left alone.
        const std::string sample = globals_.DataDir + "SampleLKS.dat";
        std::error_code error;
        if (globals_.AddressFileName != sample ||
            !std::filesystem::is_directory(globals_.DataDir) ||
            std::filesystem::exists(platform::ResolveFileCase(sample), error))
            return;
        // Creation has its own engine session; the addresses are added only after that call has
        // returned.
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, sample);
        });
        addresses::SeedSampleTable(sample, globals_.LocDataDir);
    }
    addresses::tAddDbi& Dbi() { return module_->AddDbi(); }
    AddressTableDisplay* display = nullptr;
    AddressGridColumns* grid = nullptr;
    // True only while OpenLastDatabase(true) runs the module's own opening; ShiftHeld reads it.
    bool newBlank = false;

    platform::Dialogs& Dialogs() override { return dialogs_; }
    // Answers from the flag, not from the keyboard: this is how a caller's newBlank request
    // reaches the module.
    bool ShiftHeld() const override { return newBlank; }
    void ShowWarning(std::string_view text) override {
        if (display != nullptr) display->ShowWarning(std::string(text));
    }
    void HideWarning() override {
        if (display != nullptr) display->HideWarning();
    }
    // Qt keeps override cursors on a stack, so each call with true needs its own call with false.
    // After on, on, off the wait cursor still shows.
    void SetHourglass(bool on) override {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // Timers and other events that are not user input still run in here, so their handlers can
    // meet the table in the middle of an operation.
    void ProcessPendingMessages() override {
        // The windows paint; what the user does waits until the work is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::string AskDatabaseFileName() override {
        return display != nullptr ? display->AskDatabaseFileName() : std::string();
    }
    void OfferClearReadOnly(const std::string& file) override {
        shell::OfferClearReadOnly(dialogs_, QString::fromStdString(file));
    }
    void WriteAddressFileSetting() override { SetIniAddressFile(settings_, globals_); }
    std::string BaseTitle() const override {
        return display != nullptr ? display->BaseTitle() : std::string();
    }
    void ShowCaption(const std::string& caption) override {
        if (display != nullptr) display->ShowCaption(caption);
    }
    void ShowRecordCount(const std::string& text) override {
        if (display != nullptr) display->ShowRecordCount(text);
    }
    void SelectAlphaTab(char letter) override {
        if (display != nullptr) display->SelectAlphaTab(letter);
    }
    void SaveAddressGridLayout(const std::filesystem::path& file) override {
        if (grid != nullptr) grid->SaveLayoutToFile(file);
    }
    void LoadAddressGridLayout(const std::filesystem::path& file) override {
        // With no grid there is no layout to switch, and the file is not touched.
        if (grid == nullptr) return;
        try {
            grid->SwitchLayoutFile(file);
        } catch (const std::exception&) {
            // A damaged layout leaves the columns as they are.
        }
    }
    void ReloadGridCaptions() override {
        if (grid != nullptr) grid->ReloadCaptions();
    }
    void SetClipboardText(const std::string& text) override {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    }

  private:
    Globals& globals_;
    const SettingsFile& settings_;
    platform::Dialogs& dialogs_;
    // Handed to the module's globals beside the program's own values, as Globals is not its
    // source.
    bool alphaTabActive_ = true;
    // This and fieldNames_ stand before module_, so they are destroyed after it; the module holds
    // pointers to them.
    addresses::TAddrFrmtObj formats_;
    addresses::TFldObj fieldNames_;
    std::unique_ptr<addresses::TDBIDM> module_;
    PanelWalkProgress progress_{*this};
};

AddressTableDataModule::AddressTableDataModule(Globals& globals, const SettingsFile& settings,
                                               platform::Dialogs& dialogs)
    : host_(std::make_unique<Host>(globals, settings, dialogs)) {}

// Defined here, where Host is a complete type: the unique_ptr could not delete it from the header,
// which only declares the class.
AddressTableDataModule::~AddressTableDataModule() = default;

addresses::TDBIDM& AddressTableDataModule::Module() {
    return host_->Module();
}

// Each call builds a new object, but over the module's one pair of tables and the host's one busy
// state and progress, so operations from separate calls still concern the same open table.
addresses::TableOperations AddressTableDataModule::TableOps() {
    addresses::TDBIDM& module = host_->Module();
    return addresses::TableOperations({module.tblAddress(), module.tblSpare(), host_->Dialogs(),
                                       host_->Progress(), host_->BulkState(),
                                       host_->Module().Globals().ProgramDir});
}

addresses::AddressTableContext AddressTableDataModule::TableContext() {
    addresses::TDBIDM& module = host_->Module();
    return {module.tblAddress(), module.tblSpare(),  host_->Dialogs(),
            host_->Progress(),   host_->BulkState(), module.Globals().ProgramDir};
}

// The pointer is not owned. Null is allowed, as the host tests it before each use, and must be set
// before the display is destroyed.
void AddressTableDataModule::SetDisplay(AddressTableDisplay* display) {
    host_->display = display;
}

void AddressTableDataModule::SetAddressGrid(AddressGridColumns* grid) {
    host_->grid = grid;
}

// A null wrapper is passed on as a null table, which the host takes as the request for its own
// one; either can be null without the other.
void AddressTableDataModule::UseAddressObjects(FieldNameTable* names, AddressFormatList* formats) {
    host_->UseAddressObjects(names != nullptr ? names->Names() : nullptr,
                             formats != nullptr ? formats->Formats() : nullptr);
}

dataset::TDataSource* AddressTableDataModule::AddressSource() {
    return &host_->Module().srcAdd();
}

namespace {

// A table of the first version (".DTA", or dBase ".dbf"), which only a conversion opens.
bool IsVersion1Table(const std::string& file) {
    // Only the last extension counts, in any case: "LIST.DTA" gives ".dta" and is version 1, while
    // "list.dta.bak" gives ".bak" and "SampleLKS.dat" gives ".dat", which are not.
    std::string extension = std::filesystem::path(file).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".dta" || extension == ".dbf";
}

}  // namespace

void AddressTableDataModule::OpenLastDatabase(bool newBlank) {
    host_->InstallSampleTable();
    // A reference, so assigning to it below changes the module's globals themselves.
    std::string& lastUsed = host_->Module().Globals().AddressFileName;
    std::error_code error;
    if (!newBlank && IsVersion1Table(lastUsed) &&
        std::filesystem::exists(platform::ResolveFileCase(lastUsed), error)) {
        // The engine cannot read it: a blank table stands in until the Database tab offers the
        // conversion, and the version-1 table stays the last-used one.
        const std::string version1 = lastUsed;
        standIn_ = host_->Dbi().GetBlankTableName();
        host_->Dbi().NewAddressTable(standIn_);
        // Put back from the copy, as making the new table may have changed the name behind the
        // reference. With the old name saved, the next start takes this branch again until the
        // table is converted.
        lastUsed = version1;
        host_->WriteAddressFileSetting();
        return;
    }
    host_->newBlank = newBlank;
    // Resets the flag even when opening throws; otherwise ShiftHeld would go on answering true for
    // later work.
    const platform::Finally reset([this] { host_->newBlank = false; });
    host_->Module().OpenLastDatabase();
}

std::vector<std::string> AddressTableDataModule::GetAddressLines() {
    return host_->Dbi().GetAddressLines();
}

// A closed table counts as 0 records instead of being asked.
int AddressTableDataModule::RecordCount() {
    tabledb::TLksTable& table = host_->Module().tblAddress();
    return table.Active() ? table.RecordCount() : 0;
}

bool AddressTableDataModule::IsFiltered() {
    return host_->Module().tblAddress().Filtered();
}

void AddressTableDataModule::Refresh() {
    addresses::TDBIDM& module = host_->Module();
    tabledb::TLksTable& table = module.tblAddress();
    if (!table.Active()) return;
    table.Refresh();
    // A table opened while the module was busy (a new, an empty or a stand-in table) has not
    // scrolled since: its title and row count are shown here.
    module.tblAddressAfterScroll(table);
}

void AddressTableDataModule::SortByLastName() {
    host_->Dbi().SelectIndexIfPresent("LAST");
}

void AddressTableDataModule::DisableControls() {
    host_->Dbi().DisableControls();
}
void AddressTableDataModule::SaveConfigRecord() {
    host_->Dbi().SaveConfigRecord();
}
void AddressTableDataModule::DeleteTempIndexes() {
    host_->Module().DeleteTempIndexes();
}
void AddressTableDataModule::FlushBuffers() {
    host_->Dbi().FlushBuffers();
}
void AddressTableDataModule::EnableControls() {
    host_->Dbi().EnableControls();
}
void AddressTableDataModule::CloseTable() {
    host_->Dbi().CloseTable();
}

// A converted table becomes the open address table.
std::string AddressTableDataModule::OpenConverted(const std::filesystem::path& converted) {
    if (converted.empty()) return {};
    host_->Dbi().OpenAddressTable(converted.string(), false);
    if (!standIn_.empty()) {
        addresses::DeleteTableFiles(standIn_);
        // Cleared so that a later conversion does not try to delete the same files again.
        standIn_.clear();
    }
    return converted.string();
}

std::string AddressTableDataModule::ConvertV1Table(const std::string& file) {
    addresses::V1TableConverter converter(
        {host_->Dialogs(), host_->Progress(), host_->BulkState()});
    tabledb::TLksTable target;
    target.SetAutoDisplayLabels(false);
    target.CopyOnAppend = false;
    const std::filesystem::path converted = converter.ConvertV1Table(file, target);
    // Closed before OpenConverted opens the same table through the module, so that two table
    // objects do not hold it at once.
    target.Close();
    return OpenConverted(converted);
}

std::string AddressTableDataModule::ConvertDbfTable(const std::string& file) {
    // Declared outside the block so that the path outlives the conversion object, which is closed
    // and destroyed before the result is opened.
    std::filesystem::path converted;
    {
        addresses::TDM_dbfConvert conversion(
            {host_->Dialogs(), host_->Progress(), host_->BulkState()});
        converted = conversion.ConvertDbf(file);
        conversion.tblLks().Close();
    }
    return OpenConverted(converted);
}

}  // namespace lks::shell

#pragma once

// A data module on a scratch program folder, with a host that records what the module shows
// and answers its prompts from a script.

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lks::addresses::testing {

struct RecordingHost final : TAddressModuleHost {
    platform::ScriptedDialogs dialogs;
    bool shift = false;
    std::deque<std::string> openPrompts;  // what the open-table prompt answers, in turn
    std::vector<std::string> warnings;
    int hourglass = 0;
    int paints = 0;
    int settingWrites = 0;
    std::string caption;
    std::string recordCount;
    std::vector<std::string> labelAddress;
    std::vector<char> alphaTabs;
    bool alphaActiveWhileSelecting = true;
    const bool* alphaTabActive = nullptr;
    std::vector<std::filesystem::path> gridSaves, gridLoads;
    int captionReloads = 0;
    std::string clipboard;

    platform::Dialogs& Dialogs() override { return dialogs; }
    bool ShiftHeld() const override { return shift; }
    void ShowWarning(std::string_view text) override { warnings.emplace_back(text); }
    void SetHourglass(bool on) override { hourglass += on ? 1 : -1; }
    std::function<void()> onPaint;
    void ProcessPendingMessages() override {
        ++paints;
        if (onPaint) onPaint();
    }
    std::string AskDatabaseFileName() override;
    std::function<void(const std::string&)> onClearReadOnly;
    void OfferClearReadOnly(const std::string& file) override {
        if (onClearReadOnly) onClearReadOnly(file);
    }
    void WriteAddressFileSetting() override { ++settingWrites; }
    std::string BaseTitle() const override { return " Larkspur "; }
    void ShowCaption(const std::string& text) override { caption = text; }
    void ShowRecordCount(const std::string& text) override { recordCount = text; }
    void ShowLabelLayoutAddress(const std::vector<std::string>& lines) override {
        labelAddress = lines;
    }
    void SelectAlphaTab(char letter) override;
    void SaveAddressGridLayout(const std::filesystem::path& file) override;
    void LoadAddressGridLayout(const std::filesystem::path& file) override {
        gridLoads.push_back(file);
    }
    void ReloadGridCaptions() override { ++captionReloads; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
};

using Row = std::map<std::string, std::string>;

class ModuleFixture {
  public:
    ModuleFixture();
    ~ModuleFixture();

    std::string ProgramDir, DataDir, ConfigDir, AddressFileName;
    bool DatabaseMode = true;
    std::vector<std::string> CurrentAddress;
    bool QuickFilterActive = false;
    bool AlphaTabActive = true;
    bool CommaAfterCity = false, PeriodAfterInitial = false, PrintBlankAddressLines = false;

    RecordingHost host;
    TAddrFrmtObj formats;
    TFldObj fieldNames;
    std::unique_ptr<TDBIDM> module;

    TDBIDM& Module() { return *module; }
    tAddDbi& Dbi() { return module->AddDbi(); }
    tabledb::TLksTable& Table() { return module->tblAddress(); }

    // A full file name in the program folder.
    std::string File(const std::string& name) const { return ProgramDir + name; }
    // Creates an address table holding the rows (field name to text).
    void MakeTable(const std::string& file, const std::vector<Row>& rows);
    // The LAST texts of every record of a closed table, in natural order.
    std::vector<std::string> LastNames(const std::string& file);
    // What another copy of the program sharing the folder leaves in a table it closes while
    // this copy has it open: the configuration record, with `tag` in TAG.
    static void AddConfigRecordAsAnotherCopy(const std::string& file, const std::string& tag = {});
    // The values of one field of the open address table from the first record.
    std::vector<std::string> Column(std::string_view field);

  private:
    lks::testing::ScratchFolder folder_;
    // The default session outlives the fixture: its private folder is put back.
    std::string previousPrivateDir_;
};

}  // namespace lks::addresses::testing

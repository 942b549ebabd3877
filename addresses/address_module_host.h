#pragma once

// What the address-table data module needs of the program around it: the globals it reads
// and writes, and the main window's displays, prompts and settings. The shell supplies both;
// tests supply their own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

// The program's globals that the module reads and writes, bound to where the program keeps
// them. Folders end with "/".
struct TAddressGlobals {
    std::string& ProgramDir;
    std::string& DataDir;
    std::string& ConfigDir;
    // The full name of the open address table (ADDRESS FILE "Address File Name").
    std::string& AddressFileName;
    // True while the address table supplies the current address.
    const bool& DatabaseMode;
    std::vector<std::string>& CurrentAddress;
    const bool& QuickFilterActive;
    // While false the alphabet tab set ignores one change of its tab.
    bool& AlphaTabActive;
    const bool& CommaAfterCity;
    const bool& PeriodAfterInitial;
    const bool& PrintBlankAddressLines;
};

class TAddressModuleHost {
  public:
    virtual ~TAddressModuleHost() = default;

    virtual platform::Dialogs& Dialogs() = 0;
    virtual bool ShiftHeld() const { return false; }

    // The main window's warning panel, shown with the text, and taken away again.
    virtual void ShowWarning(std::string_view /*text*/) {}
    virtual void HideWarning() {}
    // The hourglass cursor; calls nest.
    virtual void SetHourglass(bool /*on*/) {}
    // Lets the windows paint during long work. User input waits until the work is done, so
    // no command can start while a bulk operation runs.
    virtual void ProcessPendingMessages() {}

    // The main window's open-table prompt: the chosen file, empty when cancelled.
    virtual std::string AskDatabaseFileName() { return {}; }
    // Offers to make a read-only file writable.
    virtual void OfferClearReadOnly(const std::string& /*file*/) {}
    // Writes ADDRESS FILE "Data Directory" and "Address File Name" to the settings file.
    virtual void WriteAddressFileSetting() {}

    // The after-scroll displays: the main window's base title and caption, its record-count
    // label, the label layout window's address memo (when that window exists) and the
    // alphabet tab whose caption is the character (none when no tab has it).
    virtual std::string BaseTitle() const { return {}; }
    virtual void ShowCaption(const std::string& /*caption*/) {}
    virtual void ShowRecordCount(const std::string& /*text*/) {}
    virtual void ShowLabelLayoutAddress(const std::vector<std::string>& /*lines*/) {}
    virtual void SelectAlphaTab(char /*letter*/) {}

    // The main window's address grid: its layout saved to a file, loaded from a file (which
    // becomes the current layout file), and its captions taken from the field names again.
    virtual void SaveAddressGridLayout(const std::filesystem::path& /*file*/) {}
    virtual void LoadAddressGridLayout(const std::filesystem::path& /*file*/) {}
    virtual void ReloadGridCaptions() {}

    virtual void SetClipboardText(const std::string& /*text*/) {}
};

// The hourglass cursor while it lives.
class HourglassScope {
  public:
    explicit HourglassScope(TAddressModuleHost& host) : host_(host) { host_.SetHourglass(true); }
    ~HourglassScope() { host_.SetHourglass(false); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;

  private:
    TAddressModuleHost& host_;
};

}  // namespace lks::addresses

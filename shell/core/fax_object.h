#pragma once

#include "shell/core/settings_records.h"

namespace lks::shell {

class SettingsFile;

// The fax user data and dialling settings (section "FAX DATA"), one object made by the main
// window at start-up and freed at shut-down. The fax subsystem supplies the real one.
class FaxObject {
  public:
    virtual ~FaxObject() = default;
    // Built-in values (port 0, 3 attempts, 60 s wait, no sender, no cover page, the editor's
    // document sent), then section "FAX DATA" of the settings file.
    virtual void ResetSettings(const SettingsFile& settings) = 0;
    virtual const FaxDataRecord& Data() const = 0;
};

// The fax settings alone, read from the settings file; all the shell needs until the fax
// subsystem lands.
class FaxSettingsObject final : public FaxObject {
  public:
    void ResetSettings(const SettingsFile& settings) override;
    const FaxDataRecord& Data() const override { return data_; }

  private:
    FaxDataRecord data_;
};

}  // namespace lks::shell

#pragma once

#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/dialog_settings.h"

namespace lks::shell {

// The dialogs' settings taken from the program's globals and written to the settings file.
class GlobalDialogSettings : public DialogSettings {
  public:
    GlobalDialogSettings(Globals& globals, const SettingsFile& file)
        : globals_(globals), file_(file) {}

    SchemeColors Colors() const override;
    bool WarnForTextOverflow() const override { return globals_.WarnTextOverflow; }
    void SetWarnForTextOverflow(bool warn) override;
    void SetShowDatabaseSamplePopup(bool show) override;

  private:
    Globals& globals_;
    const SettingsFile& file_;
};

}  // namespace lks::shell

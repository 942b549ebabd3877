#pragma once

#include "shell/scheme_colors.h"

namespace lks::shell {

// The settings the shell's dialogs read and write.
class DialogSettings {
  public:
    virtual ~DialogSettings() = default;
    virtual SchemeColors Colors() const = 0;
    virtual bool WarnForTextOverflow() const = 0;
    // Stores and writes "Warn for Text Overflow" at once.
    virtual void SetWarnForTextOverflow(bool warn) = 0;
    // Stores and writes "Show Database Sample Popup " at once.
    virtual void SetShowDatabaseSamplePopup(bool show) = 0;
};

}  // namespace lks::shell

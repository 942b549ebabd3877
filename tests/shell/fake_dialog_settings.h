/*
 * Stands in for DialogSettings in tests: a test fills the public fields that the getters return,
 * then looks at the optionals, which stay empty until the matching setter has run.
 */
#pragma once

#include <optional>

#include "shell/dialog_settings.h"

namespace lks::shell::testing {

// Dialog settings held in memory; the writes are recorded.
class FakeDialogSettings : public DialogSettings {
  public:
    SchemeColors colors;
    bool warnForTextOverflow = true;
    std::optional<bool> writtenWarn;
    std::optional<bool> writtenShowPopup;

    SchemeColors Colors() const override { return colors; }
    bool WarnForTextOverflow() const override { return warnForTextOverflow; }
    void SetWarnForTextOverflow(bool warn) override {
        // Later reads through the getter see the written value too.
        warnForTextOverflow = warn;
        writtenWarn = warn;
    }
    void SetShowDatabaseSamplePopup(bool show) override { writtenShowPopup = show; }
};

}  // namespace lks::shell::testing

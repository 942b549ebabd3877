#pragma once

// The labels subsystem's objects as the main window's services: the stored label kinds and
// the return-address store.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "labels/label_kinds.h"
#include "labels/return_addresses.h"
#include "shell/core/envelope_label_services.h"
#include "shell/core/envelope_objects.h"
#include "shell/core/standard_envelope_label_services.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class SettingsFile;
struct Globals;

// The label kinds of LABUSA.CFG or LABMETR.CFG in the configuration folder, by the unit
// setting in force when they are loaded; the envelope sizes are the standard ones.
class LabelKindServices final : public EnvelopeLabelServices {
  public:
    // The kinds follow the unit setting: every window that loads or saves them, from whichever
    // tab, reads and writes the file of the units in force.
    LabelKindServices(const Globals& globals, platform::Dialogs& dialogs);

    EnvelopeSize EnvelopeSizeOf(int number) const override {
        return envelopes_.EnvelopeSizeOf(number);
    }
    void EnsureLabelKindsLoaded() override;
    LabelKind LabelKindOf(int kind) const override;
    void ShowEnvelopeFeedForm() override {
        if (feedForm_) feedForm_();
    }
    // What shows the feed-method form (the Envelopes tab's page).
    void SetEnvelopeFeedForm(std::function<void()> show) { feedForm_ = std::move(show); }

    labels::LabelKindTable& Kinds() { return kinds_; }

  private:
    StandardEnvelopeLabelServices envelopes_;
    labels::LabelKindTable kinds_;
    std::function<void()> feedForm_;
};

// RETURN.DTA in the program folder; the sample entry becomes the default return address.
class ReturnAddressObjects final : public ReturnAddressStore {
  public:
    ReturnAddressObjects(const std::string& programDir, Globals& globals,
                         const SettingsFile& settings, platform::Dialogs& dialogs);

    bool IsEmpty() override { return operations_.IsEmpty(); }
    void CreateSampleEntry() override;
    void GetLines(const std::string& description, std::vector<std::string>& lines) override {
        operations_.GetLines(description, lines);
    }

    labels::tRT& Operations() { return operations_; }

  private:
    Globals& globals_;
    const SettingsFile& settings_;
    labels::TDMReturn store_;
    labels::tRT operations_{store_};
};

}  // namespace lks::shell

#pragma once

#include "shell/core/envelope_label_services.h"

namespace lks::shell {

// The built-in envelope sizes and label sheets, until the labels and envelopes subsystem
// supplies the stored ones: the business, personal, catalog and card envelopes and the eight
// mail-label sheets at their standard sizes.
class StandardEnvelopeLabelServices final : public EnvelopeLabelServices {
  public:
    EnvelopeSize EnvelopeSizeOf(int number) const override;
    void EnsureLabelKindsLoaded() override {}
    LabelKind LabelKindOf(int kind) const override;
    void ShowEnvelopeFeedForm() override {}
};

}  // namespace lks::shell

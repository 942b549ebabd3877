/*
 * Answers envelope and label queries from arrays a test can change, and counts the loads and feed
 * form requests.
 */
#pragma once

#include <array>

#include "shell/core/envelope_label_services.h"

namespace lks::shell {

// Envelope types and label kinds held in memory, for tests.
class FakeEnvelopeLabelServices final : public EnvelopeLabelServices {
  public:
    std::array<EnvelopeSize, 4> envelopes{
        {{9.5f, 4.125f}, {6.5f, 3.625f}, {12, 9}, {5.75f, 4.375f}}};
    std::array<LabelKind, kStoredKinds> kinds{};
    int loads = 0;
    int feedFormShown = 0;

    // Envelope numbers start at 1, so 1 gives the 9.5 by 4.125 entry; 0 or 5 makes at() throw.
    EnvelopeSize EnvelopeSizeOf(int number) const override { return envelopes.at(number - 1); }
    void EnsureLabelKindsLoaded() override { ++loads; }
    LabelKind LabelKindOf(int kind) const override { return kinds.at(kind); }
    void ShowEnvelopeFeedForm() override { ++feedFormShown; }
};

}  // namespace lks::shell

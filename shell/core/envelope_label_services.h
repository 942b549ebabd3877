#pragma once

namespace lks::shell {

// What the shell's shared routines use of the labels and envelopes subsystem: the stored
// envelope types and label kinds, and the envelope feed-method dialog.
class EnvelopeLabelServices {
  public:
    struct EnvelopeSize {
        float width = 0;  // inches
        float height = 0;
    };
    struct LabelKind {
        int columns = 0;
        int rows = 0;
        float labelWidth = 0;  // inches
        float labelHeight = 0;
    };

    // Kinds 0 to 7 are the eight stored sheet kinds, in this order.
    enum : int {
        kKind5267 = 0,
        kKind5160,
        kKind5161,
        kKind5162,
        kKind5197,
        kKind5163,
        kKind5164Portrait,
        kKind5164Landscape,
        kStoredKinds
    };

    virtual ~EnvelopeLabelServices() = default;

    // The size of stored envelope type 1 to 4.
    virtual EnvelopeSize EnvelopeSizeOf(int number) const = 0;
    // Loads the stored label kinds once per run (again after the units change).
    virtual void EnsureLabelKindsLoaded() = 0;
    virtual LabelKind LabelKindOf(int kind) const = 0;
    // Shows the envelope feed-method dialog modally.
    virtual void ShowEnvelopeFeedForm() = 0;
};

}  // namespace lks::shell

/*
 * Answers size and layout queries from fixed tables in inches, giving a default-constructed result
 * for a number outside the table.
 */
#include "shell/core/standard_envelope_label_services.h"

#include <array>

namespace lks::shell {

EnvelopeLabelServices::EnvelopeSize StandardEnvelopeLabelServices::EnvelopeSizeOf(
    int number) const {
    static constexpr std::array<EnvelopeSize, 4> kSizes{
        {{9.5f, 4.125f}, {6.5f, 3.625f}, {12, 9}, {5.75f, 4.375f}}};
    // Envelope numbers start at 1: number 1 reads entry 0, 9.5 by 4.125, while 0 and 5 are out of
    // range.
    return number >= 1 && number <= 4 ? kSizes[number - 1] : EnvelopeSize{};
}

EnvelopeLabelServices::LabelKind StandardEnvelopeLabelServices::LabelKindOf(int kind) const {
    // Columns, rows, label width and height in inches.
    static constexpr std::array<LabelKind, kStoredKinds> kKinds{{
        {4, 20, 1.75f, 0.5f},
        {3, 10, 2.625f, 1.0f},
        {2, 10, 4.0f, 1.0f},
        {2, 7, 4.0f, 1.333f},
        {2, 6, 4.0f, 1.5f},
        {2, 5, 4.0f, 2.0f},
        {2, 3, 4.0f, 3.333f},
        {3, 2, 3.333f, 4.0f},
    }};
    // Label kinds start at 0, unlike envelope numbers: kind 1 is 3 columns by 10 rows.
    return kind >= 0 && kind < kStoredKinds ? kKinds[kind] : LabelKind{};
}

}  // namespace lks::shell

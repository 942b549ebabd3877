#pragma once

#include <cstdint>

namespace lks::richtext {
class TTextHeader;
}

namespace lks::letters {

// The letter's page as the settings keep it (section "PAPER MARGINS"): lengths in twips, a US
// letter page with 1.2-inch margins by default; units 0 inches, 1 centimetres.
struct PageSettingsRecord {
    std::int32_t PageWidth = 12240;
    std::int32_t PageHeight = 15840;
    std::int32_t TopMargin = 1728;
    std::int32_t BottomMargin = 1728;
    std::int32_t LeftMargin = 1728;
    std::int32_t RightMargin = 1728;
    std::int32_t FirstIndent = 0;
    std::int32_t LeftIndent = 0;
    std::int32_t RightIndent = 0;
    std::uint8_t MeasurementUnits = 0;
};

// Gives a document the record's paper size and margins.
void ApplyPageSize(richtext::TTextHeader& header, const PageSettingsRecord& page);

}  // namespace lks::letters

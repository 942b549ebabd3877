/*
 * Lays out one sheet of labels as a flat list of positions counted from 0, computed from a kind's
 * record, and tracks which of them are in use and with what text. BuildLabelGrid has to run first,
 * since the other methods work on the list it makes and a new build drops earlier assignments.
 * PrintOrigin then turns a position's inches into twips.
 */
#include "labels/office_label_sheet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

namespace lks::labels {

void OfficeLabelSheet::BuildLabelGrid(const OfficeLabelRecord& record) {
    positions_.clear();
    // Multiplied as long long, because the product of two 32-bit numbers could overflow before the
    // limit is tested.
    const long long count = static_cast<long long>(record.rows) * record.columns;
    if (record.rows < 1 || record.columns < 1 || count > kMaxPositions)
        throw std::runtime_error(kTooManyLabels);
    positions_.reserve(static_cast<std::size_t>(count));
    for (int row = 1; row <= record.rows; ++row)
        for (int column = 1; column <= record.columns; ++column)
            positions_.push_back({record.LabelX(column),
                                  record.LabelY(row),
                                  record.width,
                                  record.height,
                                  false,
                                  {}});
    // A label 2.75 inches wide gives 8.25, so 8 characters.
    captionLength_ = static_cast<int>(std::lround(record.width * 3));
}

const OfficeLabelPosition& OfficeLabelSheet::Position(int position) const {
    assert(Contains(position));
    return positions_.at(static_cast<std::size_t>(position));
}

void OfficeLabelSheet::Assign(int position, std::string text) {
    assert(Contains(position));
    OfficeLabelPosition& at = positions_.at(static_cast<std::size_t>(position));
    at.inUse = true;
    at.text = std::move(text);
}

// Only the mark is cleared; the text stays with the position until the next Assign or build.
void OfficeLabelSheet::Free(int position) {
    assert(Contains(position));
    positions_.at(static_cast<std::size_t>(position)).inUse = false;
}

void OfficeLabelSheet::FreeAll() {
    for (OfficeLabelPosition& position : positions_) position.inUse = false;
}

bool OfficeLabelSheet::AnyInUse() const {
    return std::ranges::any_of(positions_, &OfficeLabelPosition::inUse);
}

TwipsPoint OfficeLabelSheet::PrintOrigin(int position, float offsetX, float offsetY) const {
    const OfficeLabelPosition& at = Position(position);
    // At 1440 twips to the inch, x 0.125 with an offset of 0.25 gives (0.125 - 0.25 + 0.12) * 1440
    // = -7.2, so -7: the result can be negative.
    return {static_cast<int>(std::lround((at.x - offsetX + kPrintInset) * 1440.0)),
            static_cast<int>(std::lround((at.y - offsetY) * 1440.0))};
}

}  // namespace lks::labels

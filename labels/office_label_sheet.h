#pragma once

// The positions of one office-label sheet: where each label lies, whether it is to be printed
// and the rich text (as RTF) assigned to it; and where a position's text lands on the printer.

#include <string>
#include <vector>

#include "labels/office_labels.h"

namespace lks::labels {

// One label position of the sheet (TLblObj): inches from the sheet's top-left corner.
struct OfficeLabelPosition {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool inUse = false;
    // The editor's document assigned to the position, as RTF; empty for none.
    std::string text;
};

// Twips from the printable area's corner: where the top-left of a label's first line is drawn.
struct TwipsPoint {
    int x = 0;
    int y = 0;
};

class OfficeLabelSheet {
  public:
    static constexpr int kMaxPositions = 80;
    static constexpr const char* kTooManyLabels = "Labels are limited to 80 labels per sheet.";
    // The distance of the text from a label's left edge, inches.
    static constexpr float kPrintInset = 0.12f;

    // The positions of the record's sheet in row order (row 1 columns 1..n, then row 2 ...),
    // none in use. Throws std::runtime_error with kTooManyLabels when the sheet has no positions
    // or more than 80.
    void BuildLabelGrid(const OfficeLabelRecord& record);

    int FirstPosition() const { return 0; }
    int LastPosition() const { return static_cast<int>(positions_.size()) - 1; }
    int Count() const { return static_cast<int>(positions_.size()); }
    bool Contains(int position) const { return position >= 0 && position < Count(); }
    // Characters of a map panel's caption: the label width in inches x 3, rounded.
    int CaptionLength() const { return captionLength_; }

    const OfficeLabelPosition& Position(int position) const;
    // Marks the position in use with the text.
    void Assign(int position, std::string text);
    void Free(int position);
    void FreeAll();
    bool AnyInUse() const;

    // Where the text of a position is drawn, in twips from the printable area: the label's
    // corner moved in by the inset, less the printing offset (inches).
    TwipsPoint PrintOrigin(int position, float offsetX, float offsetY) const;

  private:
    std::vector<OfficeLabelPosition> positions_;
    int captionLength_ = 0;
};

}  // namespace lks::labels

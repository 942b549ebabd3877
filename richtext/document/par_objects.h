#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace lks::richtext {

// An object hanging on a paragraph. A paragraph owns a chain of them (ParObjects).
class TParObject {
  public:
    virtual ~TParObject();
    std::unique_ptr<TParObject> Next;

  protected:
    TParObject() = default;
};

// Layout values of the paragraph (its rectangle and positions, layout units), owned by the
// layout.
class TParRectObject : public TParObject {
  public:
    std::array<int32_t, 7> LayoutValues{};
};

// Cell data: makes its paragraph a cell of a table row. Width and left edge are 255ths of
// the table width.
class TParObjectTable : public TParRectObject {
  public:
    uint8_t CellWidth = 0;
    uint8_t CellLeft = 0;
    uint8_t CellLock = 0;  // 240 and above: the cell takes no more input
    std::string CellName;
    std::string CellCommand;
    int32_t CellFormat = 0;
    int32_t TableId = 0;  // key of the table in the text's table list
};

// A merge-band marker of a paragraph flagged as band start or end. The model defines only
// the interface; GetBandText supplies the text the writers put into the band marker.
class TParBandObject : public TParObject {
  public:
    virtual void BandOp0() = 0;
    virtual void GetBandText(std::string& text) = 0;
    virtual void BandOp2() = 0;
    // Draws the band's decoration into area (canvas units), the left margin beside the band's
    // line; the canvas font is the band's size, in black. A band without one draws nothing.
    virtual void PaintDecoration(platform::Canvas& canvas, const platform::PixelRect& area);
};

}  // namespace lks::richtext

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/canvas.h"
#include "richtext/document/border.h"

namespace lks::richtext {

// An object hanging on a paragraph. A paragraph owns a chain of them (ParObjects).
class TParObject {
  public:
    virtual ~TParObject();

    const std::unique_ptr<TParObject>& Next() const { return next_; }
    std::unique_ptr<TParObject>& Next() { return next_; }
    void SetNext(std::unique_ptr<TParObject> value) { next_ = std::move(value); }

  protected:
    TParObject() = default;

  private:
    std::unique_ptr<TParObject> next_;  // owning link to the following object
};

// Layout values of the paragraph (its rectangle and positions, layout units), owned by the
// layout.
class TParRectObject : public TParObject {
  public:
    const std::array<int32_t, 7>& LayoutValues() const { return layoutValues_; }
    std::array<int32_t, 7>& LayoutValues() { return layoutValues_; }

  private:
    std::array<int32_t, 7> layoutValues_{};
};

// Cell data: makes its paragraph a cell of a table row. Width and left edge are 255ths of
// the table width.
class TParObjectTable : public TParRectObject {
  public:
    uint8_t CellWidth() const { return cellWidth_; }
    void SetCellWidth(uint8_t value) { cellWidth_ = value; }
    uint8_t CellLeft() const { return cellLeft_; }
    void SetCellLeft(uint8_t value) { cellLeft_ = value; }
    uint8_t CellLock() const { return cellLock_; }
    void SetCellLock(uint8_t value) { cellLock_ = value; }
    const std::string& CellName() const;
    void SetCellName(std::string value);
    const std::string& CellCommand() const;
    void SetCellCommand(std::string value);
    // The name and the command text to be added to piece by piece (the reader's).
    std::string& EditCellName() { return Texts().Name; }
    std::string& EditCellCommand() { return Texts().Command; }
    int32_t CellFormat() const { return cellFormat_; }
    void SetCellFormat(int32_t value) { cellFormat_ = value; }
    int32_t TableId() const { return tableId_; }
    void SetTableId(int32_t value) { tableId_ = value; }
    // The border of the cell's paragraph itself, inside the cell's own (the paragraph's
    // Border is the cell's); none in most cells.
    const TBorder& OwnBorder() const;
    void SetOwnBorder(const TBorder& value);

  private:
    // A cell's name and command are rare, and a document may hold hundreds of thousands of
    // cells: they take a record of their own only where a cell has them.
    struct CellTexts {
        std::string Name;
        std::string Command;
        TBorder OwnBorder;
    };
    CellTexts& Texts();

    uint8_t cellWidth_ = 0;
    uint8_t cellLeft_ = 0;
    uint8_t cellLock_ = 0;  // 240 and above: the cell takes no more input
    std::unique_ptr<CellTexts> texts_;
    int32_t cellFormat_ = 0;
    int32_t tableId_ = 0;  // key of the table in the text's table list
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

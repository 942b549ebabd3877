/*
 * Declares the drawn shape object and the pen and brush values that describe its look. Callers
 * change it through the setters, Paint draws from the stored fields, and the two protected
 * overrides carry those fields to and from named properties.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/color.h"
#include "richtext/document/rt_object.h"

namespace lks::richtext {

// The numeric values are stored by WriteProperties, so reordering changes the meaning of saved
// objects. psClear has to stay last, as ReadProperty takes it for the upper limit.
enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum class TBrushStyle : uint8_t { bsSolid, bsClear };

// The outline of a shape; a width of 0 draws the thinnest line.
struct ShapePen {
    platform::Color Color = platform::colors::kBlack;
    int32_t Width = 1;  // pixels
    TPenStyle Style = TPenStyle::psSolid;
    friend bool operator==(const ShapePen&, const ShapePen&) = default;
};

// The inside of a shape.
struct ShapeBrush {
    platform::Color Color = platform::colors::kWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const ShapeBrush&, const ShapeBrush&) = default;
};

// Stored by number as well, with stCircle as the upper limit when reading.
enum class TShapeType : uint8_t {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle,
};

// A drawn shape with an optional caption centred in it.
class TRtOShape : public TRtObject {
  public:
    std::string ClassName() const override { return "TRtOShape"; }

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    const ShapePen& Pen() const { return pen_; }
    void SetPen(const ShapePen& pen);
    const ShapeBrush& Brush() const { return brush_; }
    void SetBrush(const ShapeBrush& brush);
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }

    void Paint() override;

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;

  private:
    void PaintCaption(const platform::PixelRect& figure);

    ShapePen pen_;
    ShapeBrush brush_;
    std::string caption_;
    // Has to match the value WriteProperties omits, or a saved shape without the property would
    // read back as another kind.
    TShapeType shape_ = TShapeType::stRectangle;
};

}  // namespace lks::richtext

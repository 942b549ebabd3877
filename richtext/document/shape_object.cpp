/*
 * Paints a shape object with its caption and stores it as named properties. Paint fits the figure
 * into the object's rectangle, draws it with the current brush and pen, then hands the same figure
 * to PaintCaption, so the caption is centred on what was drawn rather than on the rectangle.
 * WriteProperties and ReadProperty form a pair whose names, integer codes and omitted defaults
 * must agree.
 */
#include "richtext/document/shape_object.h"

#include <algorithm>
#include <optional>

namespace lks::richtext {
namespace {

constexpr std::string_view kEllipsis = "...";
constexpr int32_t kMaxPenWidth = 1000;

// The text cut at the end, one character at a time, with an ellipsis, until it fits width.
std::string FittedCaption(const platform::Canvas& canvas, const std::string& text, int width) {
    if (canvas.TextWidth(text) <= width) return text;
    std::string cut = text;
    // Measures the cut together with the ellipsis. If nothing fits, cut ends up empty and the bare
    // ellipsis is returned even when it is wider than width; the clip in PaintCaption covers that
    // case.
    while (!cut.empty()) {
        cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();  // a whole UTF-8 sequence at a time
        if (canvas.TextWidth(cut + std::string(kEllipsis)) <= width) break;
    }
    return cut + std::string(kEllipsis);
}

}  // namespace

void TRtOShape::SetShape(TShapeType shape) {
    if (shape == shape_) return;
    shape_ = shape;
    Changed();
}

void TRtOShape::SetPen(const ShapePen& pen) {
    pen_ = pen;
    Changed();
}

void TRtOShape::SetBrush(const ShapeBrush& brush) {
    brush_ = brush;
    Changed();
}

void TRtOShape::Paint() {
    PreparePaint();
    platform::Canvas* canvas = PaintCanvas();
    if (canvas == nullptr) return;
    const platform::PixelRect& r = PaintRect();
    if (!Transparent()) canvas->FillRect(r, Color());

    // Half the pen width is left free at the left and top to make room for a thick outline. For a
    // 100 by 50 rectangle at 0, 0 and a width of 4, x and y become 2, w 97 and h 47.
    const int p = std::max(pen_.Width, 0);
    int x = r.left + p / 2;
    int y = r.top + p / 2;
    int w = r.right - r.left - p + 1;
    int h = r.bottom - r.top - p + 1;
    // Without this step a width of 0 would give a figure one pixel larger than r; with it the
    // figure equals r, just as for a width of 1.
    if (p == 0) {
        --w;
        --h;
    }
    // The shorter side also sets the corner size of the rounded kinds. The example's 97 by 47
    // figure at 2, 2 becomes, for a square kind, 47 by 47 at 27, 2.
    const int s = std::min(w, h);
    if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stRoundSquare ||
        shape_ == TShapeType::stCircle) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = s;
        h = s;
    }
    const platform::PixelRect figure{x, y, x + w, y + h};
    const std::optional<platform::Color> fill =
        brush_.Style == TBrushStyle::bsSolid ? std::optional(brush_.Color) : std::nullopt;
    const bool outline = pen_.Style != TPenStyle::psClear;
    // The outline calls below take no pen, so colour and width have to be set before them.
    canvas->SetPen(pen_.Color, p);
    switch (shape_) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare:
            if (fill) canvas->FillRect(figure, *fill);
            if (outline) canvas->FrameRect(figure);
            break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare:
            canvas->RoundRect(figure, s / 4, s / 4, fill, outline);
            break;
        case TShapeType::stEllipse:
        case TShapeType::stCircle:
            canvas->Ellipse(figure, fill, outline);
            break;
    }
    if (!caption_.empty()) PaintCaption(figure);
}

// Relies on Paint having found a canvas, so the pointer is not checked again.
void TRtOShape::PaintCaption(const platform::PixelRect& figure) {
    platform::Canvas& canvas = *PaintCanvas();
    // Must come before the measuring below: inset, fitting and centring all depend on the font in
    // force.
    canvas.SetFont(Font(), FontColor());
    const int inset = canvas.TextWidth("A") / 2;
    const platform::PixelRect box{figure.left + inset, figure.top, figure.right - inset,
                                  figure.bottom};
    if (box.Width() <= 0 || box.Height() <= 0) return;
    const std::string text = FittedCaption(canvas, caption_, box.Width());
    const int x = box.left + (box.Width() - canvas.TextWidth(text)) / 2;
    const int y = box.top + (box.Height() - canvas.LineMetrics().Height) / 2;
    canvas.PushClip(box);
    canvas.TextOut(x, y, text);
    canvas.PopClip();
}

void TRtOShape::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    // An inherited colour or the window colour is not written.
    if (!ParentColor() && Color() != platform::colors::kWindow)
        writer.Integer("Color", static_cast<int32_t>(Color().value()));
    writer.Integer("Brush.Color", static_cast<int32_t>(brush_.Color.value()));
    writer.Integer("Brush.Style", static_cast<int32_t>(brush_.Style));
    writer.Integer("Pen.Color", static_cast<int32_t>(pen_.Color.value()));
    writer.Integer("Pen.Width", pen_.Width);
    writer.Integer("Pen.Style", static_cast<int32_t>(pen_.Style));
    writer.String("Caption", caption_);
    // The rectangle is left out because a new object already starts as one.
    if (shape_ != TShapeType::stRectangle) writer.Integer("Shape", static_cast<int32_t>(shape_));
}

bool TRtOShape::ReadProperty(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    // Converting back to uint32_t restores the bits of a colour that was written as a negative
    // int32_t.
    const auto color = [&p] { return platform::Color(static_cast<uint32_t>(p.Integer)); };
    if (p.Kind == Type::String && p.Name == "Caption") {
        caption_ = p.String;
        return true;
    }
    if (p.Kind != Type::Integer) return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
    if (p.Name == "Brush.Color") {
        brush_.Color = color();
    } else if (p.Name == "Brush.Style") {
        brush_.Style = p.Integer == 1 ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    } else if (p.Name == "Pen.Color") {
        pen_.Color = color();
    } else if (p.Name == "Pen.Width") {
        pen_.Width = std::clamp(p.Integer, 0, kMaxPenWidth);
    } else if (p.Name == "Pen.Style") {
        // A code outside the enum keeps the present style, yet the property still counts as read.
        // Shape below behaves the same way.
        if (p.Integer >= 0 && p.Integer <= static_cast<int32_t>(TPenStyle::psClear))
            pen_.Style = static_cast<TPenStyle>(p.Integer);
    } else if (p.Name == "Shape") {
        if (p.Integer >= 0 && p.Integer <= static_cast<int32_t>(TShapeType::stCircle))
            shape_ = static_cast<TShapeType>(p.Integer);
    } else {
        return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
    }
    return true;
}

}  // namespace lks::richtext
